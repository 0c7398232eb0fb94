// Extra values packed in a worn item's sprite: the texture bytes read or are refused with a
// reason; values read write a stream that reads back to the same values.
#include "fuzz/FuzzSupport.h"

#include "avatar/files/DovinaExtraValue.h"
#include "engine/Texture.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::DovinaExtraValue::SerializedValue value;
    try {
        value = qv::DovinaExtraValue::Parse({data, size});
    } catch (const qv::DovinaExtraValue::FormatError& error) {
        qvfuzz::Check(error.what()[0] != '\0', "extra values were refused without a reason");
        return 0;
    }
    const auto texture = qv::DovinaExtraValue::EncodeToSprite(qv::DovinaExtraValue::Serialize(value));
    auto again = qv::DovinaExtraValue::Parse(texture->GetRawTextureData());
    // NaN never equals itself; compare the bytes the values write instead.
    qvfuzz::Check(qv::DovinaExtraValue::Serialize(again) == qv::DovinaExtraValue::Serialize(value), "extra values do not read back the same");
    return 0;
}
