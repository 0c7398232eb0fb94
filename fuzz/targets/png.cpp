// PNG files: a picture decodes or is refused with a reason; a decoded picture has the bytes its
// size needs and encodes to a PNG that decodes to the same pixels.
#include "fuzz/FuzzSupport.h"

#include "engine/Image.h"
#include "engine/PngCodec.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The largest picture allowed decodes to 1 GiB of RGBA.
    qvfuzz::Initialize(argc, argv, {.mallocMb = 1100});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto image = engine::PngCodec::Decode({data, size}, &error);
    if (!image) {
        qvfuzz::Check(!error.empty(), "a PNG was refused without a reason");
        return 0;
    }
    qvfuzz::Check(image->Width() > 0 && image->Height() > 0, "a decoded PNG has no pixels");
    qvfuzz::Check(image->Pixels().size() == static_cast<std::size_t>(image->Width()) * image->Height(),
                  "a decoded PNG has the wrong number of bytes");
    if (static_cast<std::size_t>(image->Width()) * image->Height() > 4096u * 4096u) return 0;
    const auto encoded = engine::PngCodec::Encode(*image);
    auto again = engine::PngCodec::Decode(encoded, &error);
    qvfuzz::Check(again.has_value(), "a PNG we wrote does not decode: " + error);
    qvfuzz::Check(again->Width() == image->Width() && again->Height() == image->Height() &&
                      std::equal(again->Data(), again->Data() + again->Pixels().size() * 4, image->Data()),
                  "a PNG we wrote decodes to other pixels");
    return 0;
}
