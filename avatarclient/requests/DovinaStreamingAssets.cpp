/*
 * Resolves where the kit's own files live. An installed provider answers both path questions
 * alone; otherwise the stored folder, or the resources' root while none is set, is the base, and
 * only GetAssetPath adds the kit's directory and passes through ToSafePath.
 */
#include "avatarclient/requests/DovinaStreamingAssets.h"

#include "avatarclient/web/PlatformUtility.h"
#include "engine/Resources.h"

namespace qv {
namespace {
// Built on first use, so callers running during static initialisation find it constructed.
std::string& Folder() {
    static std::string folder;
    return folder;
}
} // namespace

std::shared_ptr<DovinaStreamingAssets::IProvider> DovinaStreamingAssets::provider;

std::string DovinaStreamingAssets::StreamingAssetsFolder() {
    return Folder().empty() ? engine::Resources::Root().string() : Folder();
}

void DovinaStreamingAssets::SetStreamingAssetsFolder(std::string folder) { Folder() = std::move(folder); }

std::string DovinaStreamingAssets::GetAssetPath(const std::string& path) {
    if (provider) return provider->GetAssetPath(path);
    return PlatformUtility::ToSafePath(StreamingAssetsFolder() + "/" + DOVINA_STREAMING_ASSET_DIRECTORY + "/" + path);
}

std::string DovinaStreamingAssets::GetStreamingAssetPath() {
    if (provider) return provider->GetStreamingAssetPath();
    return StreamingAssetsFolder();
}

} // namespace qv
