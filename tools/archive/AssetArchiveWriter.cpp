/*
 * Collects named assets in memory and lays them out as one archive: header, table, asset bytes
 * and, if a primary asset was set, a trailer. Assets are checked as they are added; Build then
 * only reads the collected state, so it can be called repeatedly, and Save writes its result to
 * disk. Numbers are written lowest byte first, except the archive size in the header.
 */
#include "tools/archive/AssetArchiveWriter.h"

#include "engine/AssetArchive.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qv::tools {

namespace {

// Appends the lowest width bytes of value, lowest first: 0x0102 with width 2 becomes 02 01. Higher
// bits are dropped without notice, and width must not exceed 8, the size of the value.
void Put(AssetArchiveWriter::Bytes& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(AssetArchiveWriter::Bytes& out, const std::string& text) {
    // The length has two bytes, so a text may hold at most 65535. Build passes only names and
    // types, which AddAsset has measured against kMaxNameLength.
    Put(out, text.size(), 2);
    out.insert(out.end(), text.begin(), text.end());
}

std::uint32_t Crc(const AssetArchiveWriter::Bytes& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // zlib takes the length as a uInt, which can be narrower than size_t, so large assets are
        // fed in pieces of at most 1 GiB. The running value makes the result the same as for one
        // pass.
        const std::size_t n = std::min<std::size_t>(bytes.size() - done, 1u << 30);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace

// Every check comes before the push_back, so a rejected asset leaves the writer as it was. The
// search for a repeated name is linear in the number of assets.
AssetArchiveWriter& AssetArchiveWriter::AddAsset(const std::string& name, const std::string& type, Bytes bytes) {
    if (name.empty()) throw std::invalid_argument("asset name is empty");
    if (name.size() > engine::AssetArchive::kMaxNameLength) throw std::invalid_argument("asset name is too long: " + name);
    if (type.size() > engine::AssetArchive::kMaxNameLength) throw std::invalid_argument("asset type is too long: " + name);
    if (name.find('\0') != std::string::npos) throw std::invalid_argument("asset name holds a NUL");
    for (const Entry& e : assets_) {
        if (e.name == name) throw std::invalid_argument("asset name appears twice: " + name);
    }
    assets_.push_back({name, type, std::move(bytes)});
    return *this;
}

AssetArchiveWriter& AssetArchiveWriter::AddText(const std::string& name, const std::string& type, std::string_view text) {
    return AddAsset(name, type, Bytes(text.begin(), text.end()));
}

AssetArchiveWriter& AssetArchiveWriter::AddFile(const std::string& name, const std::string& type,
                                                const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    // The parentheses around the first argument keep this from being parsed as a function
    // declaration.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error ends the iteration just like the end of the file does; without this check a
    // partly read file would be added as if complete.
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return AddAsset(name, type, std::move(bytes));
}

AssetArchiveWriter& AssetArchiveWriter::SetPrimaryAsset(std::string primaryAssetPath, std::uint16_t trailerVersion) {
    // The trailer ends the path with a NUL, so one inside it would cut the path short for a
    // reader.
    if (primaryAssetPath.find('\0') != std::string::npos) throw std::invalid_argument("primary asset path holds a NUL");
    // This flag and not the path decides whether a trailer is written, so an empty path still
    // gives one. A second call replaces the first.
    hasTrailer_ = true;
    primaryAssetPath_ = std::move(primaryAssetPath);
    trailerVersion_ = trailerVersion;
    return *this;
}

AssetArchiveWriter::Bytes AssetArchiveWriter::Trailer(const Bytes& archive, const std::string& primaryAssetPath,
                                                     std::uint16_t trailerVersion) {
    Bytes out{'M', 'E', 'T', 'A'};
    Put(out, trailerVersion, 2);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The length is checked because exactly 16 bytes are copied below. For the path
    // "assets/golden.prefab" the trailer has 4 + 2 + 16 + 20 + 1 = 43 bytes.
    if (EVP_Digest(archive.data(), archive.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16) {
        throw std::runtime_error("cannot digest the archive");
    }
    out.insert(out.end(), digest, digest + 16);
    out.insert(out.end(), primaryAssetPath.begin(), primaryAssetPath.end());
    out.push_back(0);
    return out;
}

AssetArchiveWriter::Bytes AssetArchiveWriter::Build() const {
    Bytes table;
    std::uint64_t offset = 0;
    for (const Entry& e : assets_) {
        PutText(table, e.name);
        PutText(table, e.type);
        // Offsets count from the first asset byte, not from the start of the archive: assets of 10
        // and 5 bytes get 0 and 10. After the loop, offset is 15, the total that goes into the
        // archive size.
        Put(table, offset, 8);
        Put(table, e.bytes.size(), 8);
        Put(table, Crc(e.bytes), 4);
        offset += e.bytes.size();
    }
    using engine::AssetArchive;
    Bytes out(std::begin(AssetArchive::kMagic), std::end(AssetArchive::kMagic));
    Put(out, AssetArchive::kVersion, 2);
    Put(out, 0, 2);
    out.insert(out.end(), std::begin(AssetArchive::kMakerText), std::end(AssetArchive::kMakerText));
    out.insert(out.end(), std::begin(AssetArchive::kRevisionText), std::end(AssetArchive::kRevisionText));
    // kHeaderSize must equal the number of bytes written before the table, so a change to the
    // header fields here needs the constant changed with it. The trailer is not counted.
    const std::uint64_t archiveSize = AssetArchive::kHeaderSize + table.size() + offset;
    // Highest byte first, unlike Put: a size of 0x0102 ends in 01 02 after six zero bytes.
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(archiveSize >> shift));
    Put(out, assets_.size(), 4);
    Put(out, table.size(), 8);
    out.insert(out.end(), table.begin(), table.end());
    for (const Entry& e : assets_) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    if (hasTrailer_) {
        // The digest covers all that is in out so far, so nothing may be added or altered between
        // this call and the append.
        const Bytes trailer = Trailer(out, primaryAssetPath_, trailerVersion_);
        out.insert(out.end(), trailer.begin(), trailer.end());
    }
    return out;
}

void AssetArchiveWriter::Save(const std::filesystem::path& path) const {
    // Built before the disk is touched, so a failure in Build leaves no file behind.
    const Bytes bytes = Build();
    // A bare file name has an empty parent path, which is no directory to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        // The inner block closes the stream before the rename. If opening or writing throws, the
        // rename is not reached and an existing target keeps its content.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + temp.string());
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, path);
}

} // namespace qv::tools
