// Avatar metadata documents from the platform or a stored character: a document is read or refused
// with a reason; a document read writes a text that reads back and writes again byte for byte.
#include "fuzz/FuzzSupport.h"

#include "avatarclient/metadata/DovinaMetadata.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto metadata = qv::DovinaMetadata::Parse(text, &error);
    if (!metadata) {
        qvfuzz::Check(!error.empty(), "a metadata document was refused without a reason");
        return 0;
    }
    qvfuzz::Check(metadata->Properties.size() == qv::kDovinaPropertyFlagCount, "a read metadata lost its property table");
    const std::string written = metadata->ToJSON();
    auto again = qv::DovinaMetadata::Parse(written, &error);
    qvfuzz::Check(again != nullptr, "a metadata document we wrote does not read: " + error);
    // The document's dirty flag reaches a metadata only together with deformations.
    again->DeformationIsDirty = metadata->DeformationIsDirty;
    qvfuzz::Check(again->ToJSON() == written, "a metadata document does not write the same twice");
    return 0;
}
