/*
 * Finds the trailer behind an asset archive by walking the archive's header to its stated size,
 * then checks the tag, reads the fields and compares the MD5. Each length is tested before the
 * bytes are touched, so short or foreign input ends as none.
 */
#include "avatarclient/bundles/DovinaAssetBundleMetadata.h"

#include "engine/AssetArchive.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace qv {

std::span<const std::uint8_t, 8> DovinaAssetBundleMetadata::signature() {
    static_assert(sizeof engine::AssetArchive::kMagic == 8);
    return std::span<const std::uint8_t, 8>(reinterpret_cast<const std::uint8_t*>(engine::AssetArchive::kMagic), 8);
}

std::optional<std::string> DovinaAssetBundleMetadata::ReadString(std::span<const std::uint8_t> bytes, std::size_t& offset) {
    if (offset >= bytes.size()) return std::nullopt;
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto nul = std::find(begin, bytes.end(), std::uint8_t{0});
    if (nul == bytes.end()) return std::nullopt;
    std::string text(begin, nul);
    offset += text.size() + 1;
    return text;
}

std::optional<DovinaAssetBundleMetadata> DovinaAssetBundleMetadata::Parse(std::span<const std::uint8_t> bytes) {
    const auto sig = signature();
    if (bytes.size() < sig.size() || !std::equal(sig.begin(), sig.end(), bytes.begin())) return std::nullopt;
    // Skips the 8 signature bytes and 4 more, then two NUL-terminated strings whose text isn't
    // needed, to reach the size.
    std::size_t offset = 12;
    if (!ReadString(bytes, offset) || !ReadString(bytes, offset)) return std::nullopt;
    if (bytes.size() - offset < 8) return std::nullopt;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < 8; ++i) n = (n << 8) | bytes[offset + i];
    // Keeps the subtraction below from wrapping round. An archive that fills the whole input has
    // no trailer.
    if (n >= bytes.size()) return std::nullopt;
    const auto end = static_cast<std::size_t>(n);
    // The fixed part is 4 tag bytes, 2 of version and 16 of MD5.
    if (bytes.size() - end < 22) return std::nullopt;
    if (std::memcmp(bytes.data() + end, metadataSignature, sizeof metadataSignature) != 0) return std::nullopt;

    DovinaAssetBundleMetadata metadata;
    // Low byte first: bytes 1 and 2 give 513.
    metadata.version = bytes[end + 4] + 256 * bytes[end + 5];
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(end + 6), 16, metadata.md5.begin());
    std::size_t pathAt = end + 22;
    metadata.primaryAssetPath = ReadString(bytes, pathAt);

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    metadata.digestMatches = EVP_Digest(bytes.data(), end, digest, &length, EVP_md5(), nullptr) == 1 && length == 16 &&
                             std::equal(metadata.md5.begin(), metadata.md5.end(), digest);
    return metadata;
}

} // namespace qv
