#pragma once
// A record brought to life in the running scene: the engine objects built from its content file
// and the audio sources the film drives. Shared by reference count; whoever holds the count
// (the content database) calls Destroy when it reaches 0. Main thread only.
#include "content/AudioMetaData.h"
#include "content/AudioSourceContainer.h"
#include "content/ContentTypes.h"
#include "content/MusicContent.h"
#include "contentfile/EngineNodeBase.h"
#include "engine/Ref.h"

#include <memory>
#include <utility>
#include <vector>

namespace qv {

class ContentInstance {
public:
    // Instance becomes the root node's engine object.
    ContentInstance(NodePtr rootNode, ResourceType type);
    explicit ContentInstance(ResourceType type);
    virtual ~ContentInstance() = default;
    ContentInstance(const ContentInstance&) = delete;
    ContentInstance& operator=(const ContentInstance&) = delete;

    int ReferenceCount = 1;
    NodePtr RootNode;
    // Weak handles: a parent destroyed outside the content tree takes these with it.
    engine::Ref<engine::Object> Instance;
    ResourceType Type;

    void Setup() { ReferenceCount = 1; }
    void IncrementReferenceCount() { ++ReferenceCount; }
    void DecrementReferenceCount() { --ReferenceCount; }

    // The root node's tree is active in the scene; false without a root node.
    virtual bool IsActive() const;
    virtual void SetActive(bool active);
    virtual AudioSourceContainer* GetAudioSource() const { return nullptr; }
    virtual float GetHeightValue() const { return 1.0f; }
    virtual float GetFeetHeight() const { return 0.0f; }
    // Destroys the root node's tree.
    virtual void Destroy();
};

class MusicInstance : public ContentInstance {
public:
    using Containers = std::vector<std::pair<MusicClipType, std::unique_ptr<AudioSourceContainer>>>;

    explicit MusicInstance(ResourceType type);
    MusicInstance(NodePtr rootNode, ResourceType type, const MusicAudioTable& audioData);

    engine::Ref<engine::Object> audioSourceObject;
    Containers audioSources;

    using ContentInstance::GetAudioSource;
    virtual AudioSourceContainer* GetAudioSource(MusicClipType clipType) const;
    void Destroy() override;
};

// The "Music Stops" cue: no tree, no sources.
class CustomMusicInstance : public MusicInstance {
public:
    explicit CustomMusicInstance(ResourceType type) : MusicInstance(type) {}

    AudioSourceContainer* GetAudioSource(MusicClipType) const override { return nullptr; }
    void Destroy() override {}
};

class SoundInstance : public ContentInstance {
public:
    SoundInstance(NodePtr rootNode, ResourceType type, std::shared_ptr<AudioMetaData> audioData);

    std::unique_ptr<AudioSourceContainer> audioSource;
    engine::Ref<engine::Object> audioSourceObject;

    AudioSourceContainer* GetAudioSource() const override { return audioSource.get(); }
    void Destroy() override;
};

} // namespace qv
