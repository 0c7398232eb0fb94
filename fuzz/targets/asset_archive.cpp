// Asset archives and the packed-asset index. The first byte picks the parser. An archive that
// loads holds no more bytes than it came in, finds every asset it lists, writes back with the
// project's writer to an archive with the same assets, and unloads completely. An index that
// reads finds every path it holds and nests no deeper than allowed.
#include "fuzz/FuzzSupport.h"

#include "engine/AssetArchive.h"
#include "engine/Json.h"
#include "host/files/CachedAssetsPath.h"
#include "tools/archive/AssetArchiveWriter.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

// Puts each input through one of two checks, picked by the low bit of its first byte: even goes to
// Archive, odd to Index, and neither is handed that byte. Archive carries the rest through load,
// lookup, rewrite, reload and unload. Index parses it as JSON, builds a path tree and gives that
// to VisitIndex, which walks it from the root down. An ordinary refusal ends the run quietly,
// while running out of memory counts as a failure.
void Archive(std::span<const std::uint8_t> bytes) {
    std::string error;
    auto archive = engine::AssetArchive::TryLoadFromMemory(bytes, "fuzz", &error);
    if (!archive) {
        qvfuzz::Check(!error.empty(), "an archive was refused without a reason");
        return;
    }
    const auto names = archive->GetAllAssetNames();
    qvfuzz::Check(names.size() == archive->AssetCount(), "the name list and the count differ");
    std::size_t total = 0;
    qv::tools::AssetArchiveWriter writer;
    for (const auto& name : names) {
        const engine::ArchiveAsset* asset = archive->FindAsset(name);
        qvfuzz::Check(asset != nullptr, "a listed asset is not found");
        // Summed over every listed name, so two assets that claimed the same stretch of input
        // would count twice and could push the total past the input's size.
        total += asset->bytes.size();
        writer.AddAsset(asset->name, asset->type, asset->bytes);
    }
    qvfuzz::Check(total <= bytes.size(), "the assets hold more bytes than the archive");
    const auto rewritten = writer.Build();
    auto again = engine::AssetArchive::TryLoadFromMemory(rewritten, "fuzz-again", &error);
    qvfuzz::Check(again != nullptr, "the rewritten archive does not load: " + error);
    qvfuzz::Check(again->GetAllAssetNames() == names, "the rewritten archive lists other assets");
    for (const auto& name : names) {
        qvfuzz::Check(again->FindAsset(name)->bytes == archive->FindAsset(name)->bytes, "an asset changes when rewritten");
    }
    // Both archives must go before the last check, because the list of loaded archives outlives
    // this call and a leftover would fail a later input.
    archive->Unload(true);
    again->Unload(true);
    qvfuzz::Check(archive->IsUnloaded() && archive->AssetCount() == 0, "an unloaded archive keeps assets");
    qvfuzz::Check(engine::AssetArchive::GetAllLoadedArchives().empty(), "an unloaded archive is still listed");
}

void VisitIndex(const qv::CachedAssetsPath& root, const qv::CachedAssetsPath& node, std::size_t depth) {
    qvfuzz::Check(depth <= qv::CachedAssetsPath::MaxDepth, "an index nests deeper than allowed");
    // The search starts at the root and not at the node, so each path must be reachable from the
    // top.
    qvfuzz::Check(root.FindAssetPath(node.CurrentPath) != nullptr, "a path of the index is not found");
    for (const auto& child : node.Children) {
        qvfuzz::Check(child && child->Parent == &node, "a child of the index has another parent");
        VisitIndex(root, *child, depth + 1);
    }
}

void Index(std::span<const std::uint8_t> bytes) {
    engine::Json json;
    try {
        json = engine::Json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
    } catch (const engine::Json::exception&) {
        return;
    }
    std::unique_ptr<qv::CachedAssetsPath> root;
    try {
        root = qv::CachedAssetsPath::FromJson(json);
    } catch (const std::bad_alloc&) {
        // bad_alloc is also a std::exception, so it is caught first and passed on; otherwise the
        // next handler would take it for a refused index.
        throw;
    } catch (const std::exception&) {
        return;
    }
    // The root counts as depth 1, so a grandchild is checked at depth 3.
    if (root) VisitIndex(*root, *root, 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> body(data + 1, size - 1);
    try {
        if (data[0] & 1) {
            Index(body);
        } else {
            Archive(body);
        }
    } catch (const std::bad_alloc&) {
        qvfuzz::Fail("allocation failed: a size or count was not bounded");
    }
    return 0;
}
