// Avatar bundles: the trailer after an archive and the archive's header. Bytes either hold no
// trailer or one that lies inside them, and a trailer never changes what the archive loads. A
// bundle made from the bytes loads only when its digest matches, and unloads with its last holder.
#include "fuzz/FuzzSupport.h"

#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/bundles/DovinaAssetBundleMetadata.h"
#include "engine/AssetArchive.h"
#include "tools/archive/AssetArchiveWriter.h"

#include <algorithm>
#include <new>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const auto metadata = qv::DovinaAssetBundleMetadata::Parse(bytes);
        if (metadata) {
            qvfuzz::Check(metadata->version >= 0 && metadata->version <= 0xffff, "a trailer version beyond 16 bits");
            if (metadata->primaryAssetPath) {
                qvfuzz::Check(metadata->primaryAssetPath->size() + 22 < size, "a primary asset path longer than the bytes");
                qvfuzz::Check(metadata->primaryAssetPath->find('\0') == std::string::npos, "a primary asset path holds a NUL");
            }
        }
        std::string error;
        auto archive = engine::AssetArchive::TryLoadFromMemory(bytes, "fuzz", &error);
        qvfuzz::Check(archive != nullptr || !error.empty(), "an archive was refused without a reason");
        if (archive) {
            // The same archive with our own trailer after it loads the same assets.
            const auto names = archive->GetAllAssetNames();
            std::vector<std::uint8_t> trailed(bytes.begin(), bytes.end());
            const auto trailer = qv::tools::AssetArchiveWriter::Trailer({}, names.empty() ? "" : names.front());
            trailed.insert(trailed.end(), trailer.begin(), trailer.end());
            auto again = engine::AssetArchive::TryLoadFromMemory(trailed, "fuzz-trailed", &error);
            qvfuzz::Check(again != nullptr && again->GetAllAssetNames() == names, "a trailer changes what the archive loads");
            again->Unload(true);
            archive->Unload(true);
        }

        auto bundle = qv::AssetBundleRef::LoadFromMemory(bytes);
        qvfuzz::Check(bundle != nullptr, "no reference for the bytes");
        if (bundle->IsLoaded()) {
            qvfuzz::Check(!bundle->metadata || bundle->metadata->digestMatches, "a bundle with a lying digest loaded");
            const std::string primary = bundle->GetAssetPath("");
            qvfuzz::Check(primary.empty() || bundle->AssetBundle->Contains(primary) || (bundle->metadata && bundle->metadata->primaryAssetPath == primary),
                          "the primary asset is neither listed nor named by the trailer");
            bundle->AddRef();
            qvfuzz::Check(bundle->SafeRelease() && !bundle->IsLoaded(), "the last release did not unload the bundle");
        }
        qv::AssetBundleRef::ForgetLoadedBundles();
        qvfuzz::Check(engine::AssetArchive::GetAllLoadedArchives().empty(), "an archive is still loaded");
    } catch (const std::bad_alloc&) {
        qvfuzz::Fail("allocation failed: a size or count was not bounded");
    }
    return 0;
}
