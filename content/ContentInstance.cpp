/*
 * Ties a content file's node tree to the engine objects that play its audio. The base constructor
 * takes the root node and its engine object; the music and sound constructors then create an extra
 * audio object, read the clips from the meta component and wrap the chosen ones in containers.
 * Those two stop early when a piece is missing, so an instance may have no sources. Their Destroy
 * goes backwards: containers, audio object, node tree.
 */
#include "content/ContentInstance.h"

#include "content/ContentMeta.h"
#include "engine/Scene.h"

#include <string>

namespace qv {
namespace {

// The instance's audio object, in the scene of its content (the running scene without one).
engine::Object* CreateAudioObject(const EngineNodeBase& root, engine::Object* instance) {
    engine::Scene* scene = instance ? &instance->GetScene() : engine::Scene::Current();
    // Without a scene the result is null, and the constructors below then make no containers.
    return scene ? scene->CreateObject(std::to_string(root.GetReferenceID())) : nullptr;
}

void DestroyObject(engine::Ref<engine::Object>& object) {
    // The handle is weak, so an object that is already gone is skipped. Clearing the handle makes
    // a second call do nothing.
    if (engine::Object* live = object.Get()) live->GetScene().Destroy(live);
    object = nullptr;
}

template <class Meta>
Meta* MetaOn(engine::Object* instance) {
    return instance && !instance->IsDestroyed() ? instance->GetComponent<Meta>() : nullptr;
}

} // namespace

ContentInstance::ContentInstance(NodePtr rootNode, ResourceType type) : RootNode(std::move(rootNode)), Type(type) {
    // A null root is accepted: Instance is then null, IsActive gives false, and SetActive and
    // Destroy do nothing.
    Instance = RootNode ? RootNode->GetSceneObject() : nullptr;
}

ContentInstance::ContentInstance(ResourceType type) : Type(type) {}

bool ContentInstance::IsActive() const { return RootNode && RootNode->IsActive(); }

void ContentInstance::SetActive(bool active) {
    if (RootNode) RootNode->SetActive(active);
}

void ContentInstance::Destroy() {
    if (RootNode) RootNode->Destroy(false);
}

MusicInstance::MusicInstance(ResourceType type) : ContentInstance(type) {}

MusicInstance::MusicInstance(NodePtr rootNode, ResourceType type, const MusicAudioTable& audioData)
    : ContentInstance(std::move(rootNode), type) {
    if (!RootNode) return;
    audioSourceObject = CreateAudioObject(*RootNode, Instance.Get());
    MusicMeta* meta = MetaOn<MusicMeta>(Instance.Get());
    if (!meta || !audioSourceObject) return;
    const auto& clips = meta->AudioClips;
    auto make = [&](const std::shared_ptr<AudioMetaData>& settings, const engine::AudioClipPtr& clip) {
        // The clip must not be null; both branches below test it before calling make.
        EngineNodeBase* node = EngineNodeBase::FindNodeWithObject(RootNode.get(), clip.get());
        return std::make_unique<AudioSourceContainer>(audioSourceObject.Get(), meta, node, settings, clip, false);
    };
    if (clips.size() > 1) {
        for (const auto& [clipType, settings] : audioData) {
            for (const engine::AudioClipPtr& clip : clips) {
                // With several clips the name links a clip to its table entry. An entry without a
                // clip name matches nothing.
                if (!clip || !settings->ClipName || clip->Name() != *settings->ClipName) continue;
                // The entry's flags choose the role, not its key: Intro wins when both are set,
                // and an entry with neither gets no container.
                if (settings->Intro) {
                    audioSources.emplace_back(MusicClipType::Intro, make(settings, clip));
                } else if (settings->Loop) {
                    audioSources.emplace_back(MusicClipType::Loop, make(settings, clip));
                }
            }
        }
    } else if (clips.size() == 1 && clips.front()) {
        // A lone clip is taken as the loop whatever its name, but only if the table has a Loop
        // entry to supply the settings.
        if (auto loop = audioData.Find(MusicClipType::Loop)) {
            audioSources.emplace_back(MusicClipType::Loop, make(loop, clips.front()));
        }
    }
}

AudioSourceContainer* MusicInstance::GetAudioSource(MusicClipType clipType) const {
    // A later container for the same type replaces an earlier one, as storing by key would.
    AudioSourceContainer* found = nullptr;
    for (const auto& [type, container] : audioSources) {
        if (type == clipType) found = container.get();
    }
    return found;
}

void MusicInstance::Destroy() {
    // The containers were built on the audio object, so they are destroyed before it.
    for (auto& [type, container] : audioSources) {
        if (container) container->Destroy();
    }
    DestroyObject(audioSourceObject);
    ContentInstance::Destroy();
}

SoundInstance::SoundInstance(NodePtr rootNode, ResourceType type, std::shared_ptr<AudioMetaData> audioData)
    : ContentInstance(std::move(rootNode), type) {
    if (!RootNode) return;
    audioSourceObject = CreateAudioObject(*RootNode, Instance.Get());
    SoundMeta* meta = MetaOn<SoundMeta>(Instance.Get());
    // A file without clips gets no source rather than an index past the end.
    if (!meta || !audioSourceObject || meta->AudioClips.empty() || !meta->AudioClips.front()) return;
    // Only the first clip is used; further ones are ignored.
    const engine::AudioClipPtr& clip = meta->AudioClips.front();
    EngineNodeBase* node = EngineNodeBase::FindNodeWithObject(RootNode.get(), clip.get());
    audioSource = std::make_unique<AudioSourceContainer>(audioSourceObject.Get(), meta, node, std::move(audioData), clip, false);
}

void SoundInstance::Destroy() {
    if (audioSource) audioSource->Destroy();
    DestroyObject(audioSourceObject);
    ContentInstance::Destroy();
}

} // namespace qv
