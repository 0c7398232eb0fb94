/*
 * Converts between PNG data and images, in memory or through files. Load reads a whole file and
 * passes it to Decode, which uses libpng's simplified read interface; Save passes the result of
 * Encode, built on libpng's classic write interface, to the atomic file writer. Images keep their
 * bottom row first and PNG its top row first, so both directions flip the rows.
 */
#include "engine/PngCodec.h"

#include "engine/AtomicFileWriter.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

} // namespace

std::optional<Image> PngCodec::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    png_image png;
    // libpng expects the structure zeroed, with only the version set, before the read begins.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        SetError(error, std::string("not a PNG: ") + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    // Set between the two read calls: the header is known by now, and finishing the read converts
    // any source format to this one.
    png.format = PNG_FORMAT_RGBA;
    // Checked before the image is allocated, so a header claiming a huge size costs no memory and
    // the casts to int below stay in range.
    if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(Image::MaxDecodedSide) ||
        png.height > static_cast<png_uint_32>(Image::MaxDecodedSide)) {
        SetError(error, "PNG size out of range");
        png_image_free(&png);
        return std::nullopt;
    }
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    // A negative stride: the buffer starts with the bottom row, as images do.
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png));
    // In a picture three rows high, the top PNG row lands in Row(2) and the last in Row(0). On
    // success this call releases libpng's own state, so only the failure path frees it.
    if (!png_image_finish_read(&png, nullptr, image.Row(0), -stride, nullptr)) {
        SetError(error, std::string("broken PNG: ") + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

namespace {

// libpng delivers the file in pieces; the io pointer is the output vector that Encode registers.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Needed although it does nothing: given a null flush function, libpng falls back to its default,
// which treats the io pointer as a FILE.
void FlushNothing(png_structp) {}

// One pixel with alpha 254 is enough to have the whole picture written as RGBA.
bool IsOpaque(const Image& image) {
    for (const Color32& c : image.Pixels()) {
        if (c.a != 255) return false;
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> PngCodec::Encode(const Image& image) {
    if (image.Empty()) return {};
    const bool opaque = IsOpaque(image);
    // Top row first, as PNG files keep them.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.Height()));
    for (int y = 0; y < image.Height(); ++y) {
        // With a height of 3, rows 0, 1, 2 point at image rows 2, 1, 0. The const_cast only
        // satisfies libpng's signature; writing reads the pixels.
        rows[static_cast<std::size_t>(y)] =
            reinterpret_cast<png_bytep>(const_cast<Color32*>(image.Row(image.Height() - 1 - y)));
    }
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // Only objects made before this point live across the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendBytes, &FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A picture without transparency is written as RGB: the alpha byte of each pixel is skipped.
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::optional<Image> PngCodec::Load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        SetError(error, "cannot open " + file.string());
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(bytes, error);
}

bool PngCodec::Save(const Image& image, const std::filesystem::path& file, std::string* error) {
    const std::vector<std::uint8_t> bytes = Encode(image);
    // Encode returns nothing both for an empty image and for a libpng failure; either way the
    // target file is not touched.
    if (bytes.empty()) {
        SetError(error, "nothing to write");
        return false;
    }
    return AtomicFileWriter::WriteFile(file, bytes, error);
}

} // namespace engine
