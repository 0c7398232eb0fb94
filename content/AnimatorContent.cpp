/*
 * Loads an animator controller from an asset archive and hands it on as a live instance. The
 * archive is fetched over frames under the eye of the manuscript's state; its first asset is then
 * parsed into a controller. On success archive and controller pass together to the instance,
 * otherwise the archive is unloaded and the callback receives null.
 */
#include "content/AnimatorContent.h"

#include "content/AnimatorInstance.h"
#include "content/ContentLoadCommand.h"
#include "engine/Log.h"
#include "content/ManuscriptLoadState.h"
#include "engine/JsonParse.h"

namespace qv {
namespace {

// Without a state there is nothing to follow, so such a load is not aborted.
bool Inactive(const ManuscriptLoadState* state) {
    if (!state) return false;
    return state->state == ManuscriptLoadingState::ManuscriptInactive ||
           state->state == ManuscriptLoadingState::ManuscriptUnloading ||
           state->state == ManuscriptLoadingState::ManuscriptUnloaded;
}

} // namespace

AnimatorContent::AnimatorContent(std::string id, FileHandlePtr file, ContentLocation loadLocation)
    : ContentBase(std::move(file), loadLocation) {
    ID = std::move(id);
    Type = ResourceType::Animator;
}

// The incoming record is not consulted: where the stored one was loaded from decides alone.
VersionResult AnimatorContent::CompareVersions(const ContentBase&) const {
    return LoadLocation == ContentLocation::DocumentsPath ? VersionResult::DeleteExistingContent
                                                          : VersionResult::KeepExistingContent;
}

void AnimatorContent::DeleteBundle() { engine::Log::Info("deleted animator: " + ID); }

engine::Routine AnimatorContent::CreateContentInstance(ManuscriptLoadState* state, InstanceCallback callback) {
    AsynchLoadHandler loader;
    engine::Routine loading = loader.Load(FilePath);
    while (loading.Step()) {
        // Requests the abort but stays in the loop, so the loader reaches its own end before its
        // archive is looked at.
        if (Inactive(state)) loader.GetContext().SetState(LoadHandlerState::Abort);
        co_await engine::NextFrame{};
    }
    ContentInstancePtr instance;
    engine::AssetArchivePtr archive = loader.Bundle();
    if (archive) {
        const std::vector<std::string> names = archive->GetAllAssetNames();
        std::shared_ptr<engine::AnimatorController> controller;
        if (names.empty()) {
            engine::Log::Error("Animator archive " + archive->Name() + " holds no asset");
        } else {
            // Text that is missing, unparsable or refused by FromJson ends as a null controller,
            // so these cases share the unloading below.
            controller = archive->LoadObject<engine::AnimatorController>(
                names.front(), [&](const engine::ArchiveAsset&) -> std::shared_ptr<engine::AnimatorController> {
                    const std::optional<std::string> text = archive->LoadText(names.front());
                    if (!text) return nullptr;
                    const engine::Json json = engine::ParseJson(*text, false);
                    if (json.is_discarded()) return nullptr;
                    try {
                        return engine::AnimatorController::FromJson(json);
                    } catch (const std::exception& e) {
                        engine::Log::Error(std::string("Animator controller does not load: ") + e.what());
                        return nullptr;
                    }
                });
        }
        if (controller) {
            instance = std::make_unique<AnimatorInstance>(archive, controller, ResourceType::Animator);
        } else {
            // No instance takes over the archive on this path, so it has to be unloaded here.
            archive->Unload(true);
        }
    }
    if (callback) callback(std::move(instance));
}

} // namespace qv
