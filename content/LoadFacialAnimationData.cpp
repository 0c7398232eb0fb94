/*
 * Steps a load handler once per frame until it finishes, then hands the archive and the current
 * scene to the installed instantiator. The record reported is null on success and failure alike,
 * so problems with the archive show only in the log.
 */
#include "content/LoadFacialAnimationData.h"

#include "engine/Log.h"
#include "engine/Scene.h"

namespace qv {
namespace {
// Shared by all commands and empty until SetInstantiator is called; that has to happen before a
// load finishes, or its archive goes unused.
LoadFacialAnimationData::Instantiator gInstantiator;
} // namespace

void LoadFacialAnimationData::SetInstantiator(Instantiator instantiator) { gInstantiator = std::move(instantiator); }

engine::Routine LoadFacialAnimationData::LoadContent() { return Run(this); }

engine::Routine LoadFacialAnimationData::Run(LoadFacialAnimationData* self) {
    self->IsActive = true;
    // Held by value because the routine suspends below: the file stays alive even if FileHandle is
    // replaced between frames.
    const std::shared_ptr<ContentFile> file = self->FileHandle;
    const std::string id = file ? file->ID : std::string();
    if (!file || !file->FileData || !file->FileData->Exists()) {
        self->Report(id, nullptr, ContentLoadType::FacialAnimation);
        co_return;
    }
    std::shared_ptr<ILoadHandler> handler = self->LoadHandler ? self->LoadHandler : std::make_shared<AsynchLoadHandler>();
    engine::Routine loading = handler->Load(file->FileData);
    while (loading.Step()) co_await engine::NextFrame{};
    engine::AssetArchivePtr archive = handler->Bundle();
    if (archive && archive->AssetCount() > 0) {
        engine::Scene* scene = engine::Scene::Current();
        if (!gInstantiator) {
            engine::Log::Error("No facial animation instantiator is installed; " + file->FileData->FullName() + " is not used");
        } else if (scene) {
            gInstantiator(*scene, *archive);
        }
    } else if (archive) {
        engine::Log::Error("Facial animation archive " + archive->Name() + " holds no asset");
    }
    self->Report(id, nullptr, ContentLoadType::FacialAnimation);
}

} // namespace qv
