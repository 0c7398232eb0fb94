/*
 * Keeps one live post-processing volume per catalogue name and hands the same one to its callers.
 * GetInstanceAtLoad must run first: it fills the trackers from the directory asset, makes the
 * parent object and offers the volumes through IPostProcessingVolumeSource. GetVolume then builds
 * an instance on request, ClearAllVolumeInstances destroys the instances but keeps the names, and
 * Unload drops everything. The state is static, while its references to scene objects can go
 * empty.
 */
#include "render/PostProcessingController.h"

#include "render/PreviewRenderer.h"

#include "host/startup/ShaderService.h"
#include "staging/IPostProcessingVolumeSource.h"

#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/PostProcessVolume.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Shader.h"

#include <stdexcept>

namespace qv {
namespace {

// Adapts the static GetVolume to the interface, which needs an object to call.
class ControllerVolumeSource : public IPostProcessingVolumeSource {
public:
    engine::PostProcessVolume* GetVolume(const std::string& name) override {
        return PostProcessingController::GetVolume(name);
    }
};

// Provide gets this object's address, so it needs static lifetime.
ControllerVolumeSource volumeSource;

} // namespace

void PostProcessingController::GetInstanceAtLoad() {
    if (!volumeDirectory) {
        volumeTrackers.clear();
        std::optional<engine::Json> asset = engine::Resources::LoadJson(DIRECTORY_PATH);
        if (!asset) {
            // volumeDirectory stays empty here, so the next call tries the asset again; this call
            // makes no parent and offers no source.
            engine::Log::Error("No volume directory with path PostProcessing/VolumeDirectory in Resources.");
            return;
        }
        volumeDirectory = PostProcessingDirectory::FromJson(*asset);
    }
    for (const NamedPostProcessVolume& entry : volumeDirectory->NamedVolumes()) {
        // try_emplace leaves an existing tracker and its live instance alone, so loading again
        // keeps the volumes in use. A name met twice passes only when both volumes are equal.
        auto [it, added] = volumeTrackers.try_emplace(entry.Name, VolumeInstanceTracker{entry.Volume, nullptr});
        if (!added && it->second.source != entry.Volume) {
            throw std::runtime_error("Two volumes named " + entry.Name + " in the volume directory");
        }
    }
    if (!postProcessingParent) {
        engine::Scene* scene = engine::Scene::Current();
        if (!scene) throw std::runtime_error("No scene for the post-processing volumes");
        postProcessingParent = scene->CreateObject("PostProcessing");
    }
    IPostProcessingVolumeSource::Provide(&volumeSource);
}

engine::PostProcessVolume* PostProcessingController::GetVolume(const std::string& name) {
    auto it = volumeTrackers.find(name);
    if (it == volumeTrackers.end()) return nullptr;
    VolumeInstanceTracker& tracker = it->second;
    // Also true when an earlier instance has been destroyed; the volume is then built again from
    // the stored source.
    if (!tracker.instance) {
        engine::Object* parent = postProcessingParent.Get();
        if (!parent) return nullptr;
        engine::Object* object = parent->GetScene().CreateObject(name, &parent->GetTransform());
        auto* volume = object->AddComponent<engine::PostProcessVolume>();
        volume->LoadProfile(tracker.source);
        // Volumes start as authored; their users switch them on.
        if (auto enabled = tracker.source.find("enabled"); enabled != tracker.source.end() && enabled->is_boolean()) {
            volume->SetEnabled(enabled->get<bool>());
        }
        tracker.instance = volume;
    }
    return tracker.instance.Get();
}

void PostProcessingController::ClearAllVolumeInstances() {
    for (auto& [name, tracker] : volumeTrackers) {
        // An instance that is already gone is skipped, and the tracker stays so that GetVolume can
        // make a new one.
        if (engine::PostProcessVolume* volume = tracker.instance.Get()) {
            volume->GetScene().DestroyImmediate(&volume->GetObject());
        }
        tracker.instance = nullptr;
    }
}

void PostProcessingController::Unload() {
    // Must come before the trackers are cleared, since they hold the references by which the
    // instances are found.
    ClearAllVolumeInstances();
    volumeTrackers.clear();
    volumeDirectory.reset();
    if (engine::Object* parent = postProcessingParent.Get()) parent->GetScene().DestroyImmediate(parent);
    postProcessingParent = nullptr;
    // A source that someone else has provided since then is left in place.
    if (IPostProcessingVolumeSource::Current() == &volumeSource) IPostProcessingVolumeSource::Provide(nullptr);
}

std::unique_ptr<engine::Material> PostProcessingController::GetQuorvanePPMaterial() {
    ShaderLibrary* library = ShaderService::ShaderLibraryService();
    ShaderLibrary::ShaderPack* pack = library ? library->GetShader("PreviewBlit") : nullptr;
    if (!pack) throw std::runtime_error("No PreviewBlit shader pack for the post-render material");
    auto material = std::make_unique<engine::Material>(pack->ShaderProgram);
    pack->Apply(material.get(), nullptr);
    material->SetName("QuorvanePostRender");
    // The pack is applied first and its shader then swapped for the global post-render one; the
    // keywords are set after the swap.
    material->SetShader(engine::Shader::Find(PreviewRenderer::GLOBAL_POST_RENDER_SHADER));
    material->EnableKeyword("FXAA_OFF");
    material->DisableKeyword("FXAA_ON");
    for (const char* effect : {"Vignette", "BlackAndWhite", "Sepia", "Bloom", "Sevents", "Blur", "Fade", "FadeP", "FadeBl"}) {
        material->DisableKeyword(std::string(effect) + "_ON");
        material->EnableKeyword(std::string(effect) + "_OFF");
    }
    material->SetFloat("_Fade", 1.0f);
    return material;
}

} // namespace qv
