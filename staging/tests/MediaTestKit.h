/*
 * Lets a test play music, sounds and text plates without a content store or an audio device. A
 * test files a recipe under an id with one of the Add methods. When an instruction asks the
 * content service for that id, FakeCatalogue runs the recipe and shares the instance by reference
 * count. Each frame steps the engine loop first and then pulls the matching samples from the mixer
 * into lastMix, whose level shows what can be heard. The catalogue, the audio holders and the
 * plate all live in the scene, so tear-down has to follow a fixed order.
 */
#pragma once
// A manuscript world with the music, sound and text-plate kinds, a catalogue of made-up pieces
// and sounds (constant clips on real audio sources), the mixer pulled by hand one frame of
// samples per frame, and the shared text-plate object.
#include "manuscript/tests/TimelineTestKit.h"

#include "staging/MediaInstructionKinds.h"
#include "staging/TextPlateService.h"

#include "content/AudioSourceContainer.h"
#include "content/ContentInstance.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/EmptyCatalogue.h"

#include "engine/AudioClip.h"
#include "engine/AudioListener.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// The clips and the mixer share this rate, so the length of a clip and the samples pulled per
// frame count in the same unit.
constexpr int MIX_RATE = 44100;

inline engine::AudioClipPtr ConstantClip(const std::string& name, float seconds, float value = 0.25f) {
    // The cast drops a part frame: 0.5 s gives 22050 frames. One value is stored per frame, so the
    // clip is mono.
    const int frames = static_cast<int>(seconds * MIX_RATE);
    return engine::AudioClip::CreateWithData(name, 1, MIX_RATE, std::vector<float>(static_cast<std::size_t>(frames), value));
}

// One bar of one beat per second: a part of `musicalSeconds` bars.
inline std::shared_ptr<AudioMetaData> PartSettings(float musicalSeconds, float volume) {
    auto meta = std::make_shared<AudioMetaData>();
    meta->Volume = volume;
    meta->Pitch = 1.0f;
    meta->Priority = 128.0f;
    meta->BeatsPerMinute = 60.0f;
    meta->BeatsPerBar = 1.0f;
    meta->Bars = musicalSeconds;
    return meta;
}

// Recipes, shared instances and plain data records, all keyed by id. The catalogue owns the
// instances and records and hands out raw pointers to them.
class FakeCatalogue : public EmptyCatalogue<ContentBase> {
public:
    using Maker = std::function<std::unique_ptr<ContentInstance>()>;
    FakeCatalogue() : EmptyCatalogue<ContentBase>("FakeCatalogue") {}

    std::map<std::string, Maker> makers;
    std::map<std::string, std::unique_ptr<ContentInstance>> live;
    // Counts each request that finds a recipe, also one that is answered with an instance already
    // live.
    int instantiations = 0;

    // An id found only here counts as contained and has data, but a request to instantiate it gets
    // null.
    std::map<std::string, std::unique_ptr<ContentBase>> records;

    bool ContainsContent(const std::string& id) const override { return makers.count(id) > 0 || records.count(id) > 0; }
    ContentBase* GetContentData(const std::string& id) const override {
        auto it = records.find(id);
        return it == records.end() ? nullptr : it->second.get();
    }
    // The callback runs before this method returns, with null for an id that has no recipe.
    void InstantiateContent(ManuscriptLoadState*, const std::string& id, InstanceCallback onComplete) override {
        auto maker = makers.find(id);
        if (maker == makers.end()) {
            onComplete(nullptr);
            return;
        }
        ++instantiations;
        // This is a reference to the map's own slot. A new id gets an empty slot, which the recipe
        // then fills; a later request finds it full and only raises the count.
        std::unique_ptr<ContentInstance>& instance = live[id];
        if (instance) {
            instance->IncrementReferenceCount();
        } else {
            instance = maker->second();
        }
        onComplete(instance.get());
    }
    // Every successful request needs one call here. Unknown ids and empty slots are ignored, and
    // the instance is destroyed before the erase because the map owns it.
    void UnloadContentInstance(const std::string& id) override {
        auto it = live.find(id);
        if (it == live.end() || !it->second) return;
        it->second->DecrementReferenceCount();
        if (it->second->ReferenceCount <= 0) {
            it->second->Destroy();
            live.erase(it);
        }
    }
};

class MediaWorld : public TimelineWorld {
protected:
    void SetUp() override {
        TimelineWorld::SetUp();
        MediaInstructionKinds::Register(kinds);
        // The listener's volume and pause are static, so a value left by an earlier test would
        // change the levels measured here.
        engine::AudioListener::SetVolume(1.0f);
        engine::AudioListener::SetPause(false);
        // With manual output the mixer only advances when Frame renders from it, so sound time and
        // film time stay in step.
        ASSERT_TRUE(engine::AudioMixer::Start({MIX_RATE, 512, 64, engine::AudioOutput::Manual}));
        catalogue = scene.CreateObject("Catalogue")->AddComponent<FakeCatalogue>();
        ContentServiceProvider::ProvideContentService(catalogue);
        cameraObject = scene.CreateObject("PreviewCamera");
        TextPlateService::ProvideTextPlateService(TextPlateService::CreateTextPlateObject(scene, &cameraObject->GetTransform()));
    }
    void TearDown() override {
        // The services let go first, so nothing can ask for content or a plate that is being taken
        // down.
        ContentServiceProvider::ProvideContentService(nullptr);
        TextPlateService::ProvideTextPlateService(nullptr);
        // Instances still live hold pointers to objects in the scene, and the catalogue is itself
        // a component there. They must go before DestroyAll.
        for (auto& [id, instance] : catalogue->live) {
            if (instance) instance->Destroy();
        }
        catalogue->live.clear();
        scene.DestroyAll();
        engine::AudioMixer::Shutdown();
        TimelineWorld::TearDown();
    }

    // A piece with an optional intro and a loop whose musical length may be shorter than its clip.
    void AddMusic(const std::string& id, float introSeconds, float loopSeconds, float loopClipSeconds, float volume) {
        // The recipe runs later, when the piece is requested, so its values are captured by copy.
        // Only the world is captured by pointer, for its scene.
        catalogue->makers[id] = [this, id, introSeconds, loopSeconds, loopClipSeconds, volume] {
            auto music = std::make_unique<MusicInstance>(ResourceType::Music);
            engine::Object* holder = scene.CreateObject(id);
            music->audioSourceObject = holder;
            if (introSeconds > 0.0f) {
                music->audioSources.emplace_back(
                    MusicClipType::Intro, std::make_unique<AudioSourceContainer>(holder, nullptr, nullptr, PartSettings(introSeconds, volume),
                                                                                 ConstantClip(id + ".intro", introSeconds), false));
            }
            // The settings carry the musical length and the clip its own. With loopSeconds 2 and
            // loopClipSeconds 3, the part is two bars long and its clip runs one second beyond
            // them.
            music->audioSources.emplace_back(
                MusicClipType::Loop, std::make_unique<AudioSourceContainer>(holder, nullptr, nullptr, PartSettings(loopSeconds, volume),
                                                                            ConstantClip(id + ".loop", loopClipSeconds), false));
            return music;
        };
    }
    // A cue with no sources that ends the music before it.
    void AddStopCue(const std::string& id) {
        catalogue->makers[id] = [] { return std::make_unique<CustomMusicInstance>(ResourceType::Music); };
    }
    void AddSound(const std::string& id, float seconds, float volume) {
        catalogue->makers[id] = [this, id, seconds, volume] {
            auto sound = std::make_unique<SoundInstance>(nullptr, ResourceType::Sound, nullptr);
            engine::Object* holder = scene.CreateObject(id);
            sound->audioSourceObject = holder;
            auto settings = PartSettings(seconds, volume);
            // Every made-up sound names this animation, so tests can look for it with whichever
            // sound they add.
            settings->Animation = "laugh";
            sound->audioSource = std::make_unique<AudioSourceContainer>(holder, nullptr, nullptr, settings,
                                                                        ConstantClip(id, seconds), false);
            return sound;
        };
    }

    // A frame of the loop and the frame's samples of the mixer.
    void Frame(int frames = 1) {
        // At a step of 1/30 s this is 1470 samples. The buffer is twice that, for the left and
        // right values.
        const int samples = static_cast<int>(stepper.Delta() * MIX_RATE);
        lastMix.assign(static_cast<std::size_t>(samples) * 2, 0.0f);
        for (int i = 0; i < frames; ++i) {
            // The loop steps before the mixer is pulled, so a source started in this frame can
            // already be heard in its samples.
            stepper.Step(1);
            engine::AudioMixer::Render(lastMix.data(), samples);
        }
    }
    // The mean level of the last frame's mix, both sides.
    float MixLevel() const {
        // Absolute values keep the two halves of a wave from cancelling out. Before the first
        // Frame the buffer is empty and the level is 0.
        double sum = 0.0;
        for (float v : lastMix) sum += std::abs(v);
        return lastMix.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(lastMix.size()));
    }
    std::vector<float> lastMix;
    // Frames until the clock reaches ms (at most limit frames).
    void FramesUntil(int ms, int limit = 2000) {
        // Running into the limit raises no failure, so a test that depends on the time has to
        // check what it reached.
        for (int i = 0; i < limit && RenderTime::GetCurrentTimeMS() < ms; ++i) Frame();
    }

    static engine::Json Music(const std::string& name, const std::string& piece) {
        // Each call passes a new Guid, so two entries for the same piece still differ.
        engine::Json entry = Entry("music", name, 0, engine::Guid::NewGuid().ToString('D'));
        entry["parameters"]["music"] = {{"id", piece}};
        entry["parameters"]["isRecorded"] = false;
        entry["parameters"]["playRecording"] = false;
        return entry;
    }
    static engine::Json Sound(const std::string& name, const std::string& id) {
        engine::Json entry = Entry("sound", name, 0, engine::Guid::NewGuid().ToString('D'));
        entry["parameters"]["sound"] = {{"id", id}};
        entry["parameters"]["isRecorded"] = false;
        entry["parameters"]["playRecording"] = false;
        return entry;
    }
    static engine::Json Plate(const std::string& name, const std::string& text) {
        engine::Json entry = Entry("textPlate", name, 0);
        entry["parameters"]["text"] = text;
        return entry;
    }
    int StartOf(const std::string& name) const {
        // The journal writes a start as name, '@' and time: "start:a@1200" gives 1200. Only the
        // first start counts and -1 means none. The name must not contain '@', because the time is
        // read after the first one.
        const std::vector<std::string> starts = journal.With("start:" + name + "@");
        return starts.empty() ? -1 : std::stoi(starts.front().substr(starts.front().find('@') + 1));
    }
    template <class T>
    T* At(Manuscript* m, int index) {
        PlayableContainerPtr cell = m->GetPlayableContainerAtIndex(index);
        // Null stands both for no cell and for an instruction of another type, so check the result
        // before using it.
        return cell ? dynamic_cast<T*>(cell->instruction.Get()) : nullptr;
    }

    // Owned by the scene through its object, and not valid after DestroyAll.
    FakeCatalogue* catalogue = nullptr;
    engine::Object* cameraObject = nullptr;
};

} // namespace qv::test
