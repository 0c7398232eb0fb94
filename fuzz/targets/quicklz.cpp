// QuickLZ blocks as the creator items' icon layers carry them: a block decodes or is refused,
// never past its stated size or the limit, and what decodes compresses and decodes again to the
// same bytes.
#include "fuzz/FuzzSupport.h"

#include "characters/quicklz/QuickLZ.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.maxLen = 64 * 1024});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLimit = 1u << 20;
    std::vector<std::uint8_t> decoded;
    try {
        decoded = qv::QuickLZ::Decompress({data, size}, kLimit);
    } catch (const qv::QuickLZ::Error&) {
        return 0;
    }
    qvfuzz::Check(decoded.size() == qv::QuickLZ::DecompressedSize({data, size}), "decoded another size than stated");
    qvfuzz::Check(decoded.size() <= kLimit, "decoded above the limit");
    const std::vector<std::uint8_t> again = qv::QuickLZ::Compress(decoded);
    qvfuzz::Check(qv::QuickLZ::Decompress(again, kLimit) == decoded, "our own block does not decode to its input");
    return 0;
}
