#include "engine/PngCodec.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

} // namespace

std::optional<Image> PngCodec::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        SetError(error, std::string("not a PNG: ") + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
        SetError(error, "PNG size out of range");
        png_image_free(&png);
        return std::nullopt;
    }
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    // A negative stride: the buffer starts with the bottom row, as images do.
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png));
    if (!png_image_finish_read(&png, nullptr, image.Row(0), -stride, nullptr)) {
        SetError(error, std::string("broken PNG: ") + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

std::vector<std::uint8_t> PngCodec::Encode(const Image& image) {
    if (image.Empty()) return {};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width());
    png.height = static_cast<png_uint_32>(image.Height());
    png.format = PNG_FORMAT_RGBA;
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png));
    const void* rows = image.Row(0);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows, -stride, nullptr)) return {};
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, rows, -stride, nullptr)) return {};
    out.resize(size);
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
    if (bytes.empty()) {
        SetError(error, "nothing to write");
        return false;
    }
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            SetError(error, "cannot write " + temp.string());
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        SetError(error, "cannot replace " + file.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace engine
