/*
 * Supplies the surroundings in which an instruction can be set up without real content or
 * animation. RecordCatalogue and NotingAnimations register themselves as the services in use when
 * constructed, so they have to exist before the instruction looks anything up and stay alive while
 * it runs. StageTree builds the manuscript around the instruction. Afterwards a test reads what
 * was asked for from the lists and counters of NotingAnimations.
 */
#pragma once
// What the dialogue and action tests share: a manuscript tree with a scene at index 0 and the
// instruction under test after it, a catalogue of content records, and a character animation that
// notes what it was asked to make and hands out commands that only remember their state.
#include "StageScene.h"

#include "staging/AnimationManager.h"
#include "staging/IActorAnimations.h"

#include "content/ContentBase.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/EmptyCatalogue.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/PlayableContainer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class RecordCatalogue : public EmptyCatalogue<ContentBase> {
public:
    RecordCatalogue() : EmptyCatalogue("RecordCatalogue") { ContentServiceProvider::ProvideContentService(this); }
    ~RecordCatalogue() override {
        // Withdraws only if this catalogue is still the one provided, so destroying an older one
        // does not remove its successor.
        if (ContentServiceProvider::ContentDatabase() == this) ContentServiceProvider::ProvideContentService(nullptr);
    }
    bool ContainsContent(const std::string& id) const override { return records.count(id) != 0; }
    // The catalogue keeps ownership, so the pointer is valid until the record is replaced or
    // erased. An unknown id gives null.
    ContentBase* GetContentData(const std::string& id) const override {
        auto it = records.find(id);
        return it == records.end() ? nullptr : it->second.get();
    }
    std::map<std::string, std::unique_ptr<ContentBase>> records;
};

class NamedCommand : public IAnimationCommand {
public:
    explicit NamedCommand(std::string state) : state_(std::move(state)) {}
    const std::string& State() const override { return state_; }
    bool DoTransition() const override { return false; }
    void EnableTransition(bool) override {}
    // Keeps the flag of the latest call, so preparing a command again overwrites it.
    void Prepare(ActorInfo&, const MetaInfoItem*, bool moved) override { cameraMoved = moved; }
    void SetLookatOnFacialAnimation(const LookatCommandPtr&) override {}
    // The co_return makes this a coroutine that finishes without doing any work, so a caller can
    // run it like a real animation.
    engine::Routine Execute(std::shared_ptr<ActorInfo>, const MetaInfoItem*) override { co_return; }
    engine::Routine SetPreview(std::shared_ptr<ActorInfo>, const MetaInfoItem*) override { co_return; }
    bool cameraMoved = false;

private:
    std::string state_;
};

class NotingAnimations : public IActorAnimations {
public:
    // The Make methods fill this by position, so the order of the fields has to match their lists.
    struct Made {
        std::string kind, actionID, stance;
        float offset = 0.0f;
        bool mirror = false;
        InteractionAnimationType role = InteractionAnimationType::Null;
        engine::Object* performer = nullptr;
        engine::Object* partner = nullptr;
        int durationMS = 0;
        bool hasClip = false;
    };
    NotingAnimations() { IActorAnimations::Provide(this); }
    ~NotingAnimations() override { IActorAnimations::Provide(nullptr); }

    FacialClipPtr ConstructFacialClip(ActorData& actor, const std::string& type, const std::string& actionID,
                                      const std::string&, InteractionAnimationType role) override {
        // Notes one call as text, actor, type, action and the number of the role joined by colons,
        // so a test can compare the whole request as a string.
        clips.push_back(actor.ActorID + ":" + type + ":" + actionID + ":" + std::to_string(static_cast<int>(role)));
        auto marker = std::make_shared<int>(static_cast<int>(clips.size()));
        // The pointer shares ownership of the int but is typed as a clip. It is good for null
        // checks and for telling clips apart; it must not be dereferenced as a clip, because no
        // such object exists behind it.
        return FacialClipPtr(marker, reinterpret_cast<FacialAnimationClip*>(marker.get()));
    }
    void AddChannels(const FacialClipPtr&, const std::vector<std::shared_ptr<IAnimationChannel>>& channels) override {
        addedChannels += static_cast<int>(channels.size());
    }
    void MirrorClip(const FacialClipPtr&, const engine::Vector3&) override { ++mirroredClips; }
    AnimationCommandPtr MakeIdleCommand(const std::string& id, const std::string& stance, const FacialClipPtr& clip,
                                        float offset, bool) override {
        return Note({"idle", id, stance, offset, false, InteractionAnimationType::Null, nullptr, nullptr, 0, clip != nullptr});
    }
    AnimationCommandPtr MakeDialogueCommand(const std::string& id, const std::string& stance, const FacialClipPtr& clip,
                                            float offset) override {
        return Note({"dialogue", id, stance, offset, false, InteractionAnimationType::Null, nullptr, nullptr, 0,
                     clip != nullptr});
    }
    AnimationCommandPtr MakeInteractionCommand(const std::string& id, const std::string& stance, const FacialClipPtr& clip,
                                               float offset, bool mirror, InteractionAnimationType role,
                                               engine::Object* performer, engine::Object* partner,
                                               int durationMS) override {
        return Note({"interaction", id, stance, offset, mirror, role, performer, partner, durationMS, clip != nullptr});
    }
    LookatCommandPtr MakeLookatCommand(int behaviour, ActorData* actor, ActorData* target, const engine::Transform*,
                                       const engine::Transform*, int ms) override {
        // Behaviour 2 for actor A without a target over 300 ms is noted as "2:A>-:300"; the dash
        // stands for a null actor or target.
        gazes.push_back(std::to_string(behaviour) + ":" + (actor ? actor->ActorID : "-") + ">" +
                        (target ? target->ActorID : "-") + ":" + std::to_string(ms));
        // No look-at command is made, so code under test has to cope with null here.
        return nullptr;
    }

    std::vector<Made> made;
    std::vector<std::shared_ptr<NamedCommand>> commands;
    std::vector<std::string> clips;
    std::vector<std::string> gazes;
    int addedChannels = 0;
    int mirroredClips = 0;

private:
    AnimationCommandPtr Note(Made m) {
        // The request and its command are added together, so made[i] describes commands[i]. The
        // clips list grows on its own and does not share these indices.
        made.push_back(m);
        commands.push_back(std::make_shared<NamedCommand>(m.kind + ":" + m.actionID));
        return commands.back();
    }
};

// A tree of a scene at index 0 followed by the given instructions, each in its own track.
class StageTree {
public:
    explicit StageTree(engine::Scene& scene) : tree(InstructionTrack::CreateManuscriptTree("m")) {
        object = scene.CreateObject("manuscript");
        stage = object->AddComponent<StageScene>();
        // Parameters are set before they are initialized, and both happen before the scene joins
        // the tree.
        stage->SetParameters(std::make_shared<engine::Json>(engine::Json{{"ms", 2000}}));
        stage->InitializeParameters();
        // Has to be the first Add, as this is what gives the scene index 0.
        Add(TrackType::Scene, stage);
    }
    void Add(TrackType type, InstructionBase* instruction) {
        // The count before adding is the next free index: 0 for the scene, 1 for the first
        // instruction a test adds. The instruction and the tree are given the same number so that
        // they agree on its place.
        const int index = tree->GetNumberOfContainersInTrack();
        instruction->SetIndex(index);
        tree->AddContainerToHieratchy(type, index, std::make_shared<PlayableContainer>(instruction, type), nullptr);
    }
    InstructionTrack* Track(TrackType type) { return InstructionTrack::FindTrackOfType(type, tree.get()); }

    std::unique_ptr<InstructionTrack> tree;
    engine::Object* object = nullptr;
    StageScene* stage = nullptr;
};

} // namespace qv::test
