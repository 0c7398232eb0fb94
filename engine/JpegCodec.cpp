#include "engine/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace engine {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void Quiet(j_common_ptr, int) {}

} // namespace

bool JpegCodec::IsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

namespace {

// Data that runs out before the picture does is an error here, not a grey picture: a few bytes
// must not be able to claim a large one.
void FailOnEarlyEnd(j_common_ptr info, int level) {
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) OnError(info);
}

// libjpeg's own whole-picture buffers (progressive files) beyond this are refused: it has no
// backing store here, so the read ends with an error instead of allocating.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

} // namespace

std::optional<Image> JpegCodec::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    if (!IsJpeg(bytes)) {
        if (error) *error = "not a JPEG file";
        return std::nullopt;
    }
    jpeg_decompress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = FailOnEarlyEnd;
    // Only plain data lives across the jump: the pixels are held through a pointer.
    std::vector<Color32>* const pixels = new std::vector<Color32>();
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        delete pixels;
        if (error) *error = err.message;
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Checked before anything is sized by the claim: the decoder's own buffers come next.
    if (info.image_width == 0 || info.image_height == 0 ||
        info.image_width > static_cast<JDIMENSION>(Image::MaxDecodedSide) ||
        info.image_height > static_cast<JDIMENSION>(Image::MaxDecodedSide)) {
        std::snprintf(err.message, sizeof err.message, "JPEG size out of range (%u x %u)",
                      static_cast<unsigned>(info.image_width), static_cast<unsigned>(info.image_height));
        jpeg_destroy_decompress(&info);
        delete pixels;
        if (error) *error = err.message;
        return std::nullopt;
    }
    info.out_color_space = JCS_EXT_RGBA;  // opaque RGBA, the layout of Color32
    jpeg_start_decompress(&info);
    const std::size_t w = info.output_width, h = info.output_height;
    // Grown with the rows decoded, so memory follows the data rather than the header's claim.
    while (info.output_scanline < info.output_height) {
        const std::size_t at = static_cast<std::size_t>(info.output_scanline) * w;
        if (pixels->capacity() < at + w) pixels->reserve(std::min(h * w, std::max(at + w, 2 * pixels->capacity())));
        pixels->resize(at + w);
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels->data() + at);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // JPEG rows run top first; images bottom first.
    for (std::size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels->begin() + static_cast<std::ptrdiff_t>(top * w),
                         pixels->begin() + static_cast<std::ptrdiff_t>((top + 1) * w),
                         pixels->begin() + static_cast<std::ptrdiff_t>(bottom * w));
    }
    std::optional<Image> result(std::in_place, static_cast<int>(w), static_cast<int>(h), std::move(*pixels));
    delete pixels;
    return result;
}

std::vector<std::uint8_t> JpegCodec::Encode(const Image& image, int quality) {
    if (image.Empty()) return {};
    jpeg_compress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = Quiet;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<std::uint8_t>* row = new std::vector<std::uint8_t>(static_cast<std::size_t>(image.Width()) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out);
        delete row;
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(image.Width());
    info.image_height = static_cast<JDIMENSION>(image.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const Color32* src = image.Row(image.Height() - 1 - static_cast<int>(info.next_scanline));
        for (int x = 0; x < image.Width(); ++x) {
            (*row)[static_cast<std::size_t>(x) * 3] = src[x].r;
            (*row)[static_cast<std::size_t>(x) * 3 + 1] = src[x].g;
            (*row)[static_cast<std::size_t>(x) * 3 + 2] = src[x].b;
        }
        JSAMPROW p = row->data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> result(out, out + outSize);
    std::free(out);
    delete row;
    return result;
}

} // namespace engine
