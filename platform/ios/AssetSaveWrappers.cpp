/*
 * Keeps one waiting completion for each asset id and passes the native answer to it. The save and
 * share calls all just register; their paths, texts and names go unused. An answer uses up its
 * entry, so one registration hears at most one answer.
 */
#include "platform/ios/AssetSaveWrappers.h"

#include "engine/Log.h"
#include "viewkit/LogText.h"

namespace qv {

void AssetSaveWrappers::Register(const std::string& assetID, Completion callback) {
    // emplace does nothing when the key exists, so without this erase the earlier completion would
    // stay and the new one would be lost.
    callbacks.erase(assetID);
    callbacks.emplace(assetID, std::move(callback));
}

void AssetSaveWrappers::ShareText(const std::string& assetID, const std::string&, const std::string&, Completion callback) {
    Register(assetID, std::move(callback));
}
void AssetSaveWrappers::SaveImage(const std::string& assetID, const std::string&, Completion callback) {
    Register(assetID, std::move(callback));
}
void AssetSaveWrappers::ShareImage(const std::string& assetID, const std::string&, Completion callback) {
    Register(assetID, std::move(callback));
}
void AssetSaveWrappers::SaveVideo(const std::string& assetID, const std::string&, const std::string&, Completion callback) {
    Register(assetID, std::move(callback));
}
void AssetSaveWrappers::ShareVideo(const std::string& assetID, const std::string&, Completion callback) {
    Register(assetID, std::move(callback));
}

void AssetSaveWrappers::AssetSavedCallback(const std::string& assetID, const std::string& jsonData, bool status) {
    const auto it = callbacks.find(assetID);
    if (it == callbacks.end()) {
        engine::Log::Warning("AssetSaveWrappers: no completion waits for asset " + viewkit::LogText(assetID, 200));
        return;
    }
    engine::Log::Info("AssetSaveWrappers: asset " + viewkit::LogText(assetID, 200) + (status ? " saved" : " not saved"));
    // Taken out and erased before the call, so the completion may register the same id again or
    // clear the table while it runs.
    const Completion completion = std::move(it->second);
    callbacks.erase(it);
    if (completion) completion(status ? FileHandlerStatus::Success : FileHandlerStatus::Failure, jsonData);
}

} // namespace qv
