// JPEG files: a picture decodes or is refused with a reason, within the largest side allowed,
// opaque, with the bytes its size needs; it encodes to a JPEG that decodes to the same size.
#include "fuzz/FuzzSupport.h"

#include "engine/Image.h"
#include "engine/JpegCodec.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.mallocMb = 1100});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto image = engine::JpegCodec::Decode({data, size}, &error);
    if (!image) {
        qvfuzz::Check(!error.empty(), "a JPEG was refused without a reason");
        return 0;
    }
    qvfuzz::Check(image->Width() > 0 && image->Height() > 0 && image->Width() <= engine::Image::MaxDecodedSide &&
                      image->Height() <= engine::Image::MaxDecodedSide,
                  "a decoded JPEG is outside the sizes allowed");
    const auto& pixels = image->Pixels();
    qvfuzz::Check(pixels.size() == static_cast<std::size_t>(image->Width()) * image->Height(),
                  "a decoded JPEG has the wrong number of bytes");
    for (const auto& pixel : pixels) qvfuzz::Check(pixel.a == 255, "a decoded JPEG is not opaque");
    if (static_cast<std::size_t>(image->Width()) * image->Height() > 2048u * 2048u) return 0;
    const auto encoded = engine::JpegCodec::Encode(*image, 90);
    auto again = engine::JpegCodec::Decode(encoded, &error);
    qvfuzz::Check(again && again->Width() == image->Width() && again->Height() == image->Height(),
                  "a JPEG we wrote does not decode to the same size: " + error);
    return 0;
}
