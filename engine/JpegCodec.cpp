#include "engine/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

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

std::optional<Image> JpegCodec::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    if (!IsJpeg(bytes)) {
        if (error) *error = "not a JPEG file";
        return std::nullopt;
    }
    jpeg_decompress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = Quiet;
    // Only plain data lives across the jump: the image is built after the last libjpeg call.
    std::vector<std::uint8_t>* rgb = new std::vector<std::uint8_t>();
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        delete rgb;
        if (error) *error = err.message;
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t w = info.output_width, h = info.output_height;
    rgb->resize(w * h * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb->data() + static_cast<std::size_t>(info.output_scanline) * w * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);

    Image image(static_cast<int>(w), static_cast<int>(h));
    for (std::size_t y = 0; y < h; ++y) {
        // JPEG rows run top first; images bottom first.
        const std::uint8_t* src = rgb->data() + (h - 1 - y) * w * 3;
        Color32* dst = image.Row(static_cast<int>(y));
        for (std::size_t x = 0; x < w; ++x) dst[x] = {src[x * 3], src[x * 3 + 1], src[x * 3 + 2], 255};
    }
    delete rgb;
    return image;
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
