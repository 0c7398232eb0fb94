/*
 * Place builds actors and stores them in the scene, and the overrides then answer the instructions
 * under test from that list and from public fields a test sets directly. Calls that ask the scene
 * to do something are mostly recorded, such as the extra looks, the shown flag with its call count
 * and the recording flag, so that the test can read them afterwards. UpdateActorPositions is
 * different: it moves the actors' engine objects. InitializeParameters has to run before
 * IsDonePlaying can honour the length given in the parameters.
 */
#pragma once
// A scene instruction for the tests of the instructions that play in a scene: it holds the actors
// the test places, the camera rules of a location, the neighbours of its locations and what its
// extras were asked to look at. "ms" of its parameters is its length.
#include "staging/ActorData.h"
#include "staging/DefaultCameraBehaviour.h"
#include "speech/IFacialAnimation.h"
#include "staging/ISceneInForce.h"

#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionKindRegistry.h"

#include "engine/Object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class StageScene : public InstructionBase, public ISceneInForce {
public:
    struct ExtraLook {
        engine::Object* target;
        engine::Vector3 point;
        std::int32_t durationMS;
    };

    // An actor of the application's kind standing at a location.
    ActorData& Place(const std::string& id, const std::string& location, engine::Object* object,
                     const std::string& stance = "StandingNormal") {
        auto data = std::make_unique<ActorData>(engine::Json{{"id", id}}, engine::Json{{"id", location}}, nullptr, object,
                                                QCDCharacterType::Quorvane);
        data->Stance = stance;
        // Without an object these fields stay as the constructor left them. With one, the position
        // is a snapshot: if a test moves the object later, UpdateActorPositions puts it back to
        // the stored Position unless the test changes that too.
        if (object) {
            data->FacialAnim = object->GetComponent<IFacialAnimation>();
            data->Position = object->GetTransform().Position();
            data->Rotation = object->GetTransform().Rotation().EulerAngles();
        }
        actors.push_back(std::move(data));
        return *actors.back();
    }

    // Held by pointer, so the reference from Place and the pointers from GetActor stay valid when
    // later actors make the vector grow.
    std::vector<std::unique_ptr<ActorData>> actors;
    DefaultCameraBehaviour behaviour;
    CameraData cameraMeta{{0.0f, 1.5f, -4.0f}, {0.0f, 0.0f, 0.0f}, 60.0f};
    bool grid = false;
    // Setting this to false makes CameraBehaviour return null as well, so behaviour is then out of
    // reach through the interface.
    bool hasInstance = true;
    bool shown = false;
    int showCalls = 0;
    int lookatBehaviour = 0;
    engine::Transform* lookTarget = nullptr;
    bool recording = false;
    std::map<std::string, std::vector<std::string>> adjacency;
    CameraOptions::LocationList locations;
    std::vector<ExtraLook> extraLooks;

    // ISceneInForce
    ActorData* GetActor(const std::string& id) override {
        for (auto& a : actors) {
            // An empty id matches nobody, even an actor that was placed with an empty id. With
            // repeated ids the first one placed wins.
            if (!id.empty() && a->ActorID == id) return a.get();
        }
        return nullptr;
    }
    std::optional<std::string> GetOppositeCharacterID(const std::string& id) override {
        for (auto& a : actors) {
            // The first actor placed with another id is taken: with a, b and c on stage, both b
            // and c get a. An id that is not on stage also gets a, and a lone actor gets nullopt
            // for its own id.
            if (a->ActorID != id) return a->ActorID;
        }
        return std::nullopt;
    }
    std::size_t ActorCount() const override { return actors.size(); }
    std::vector<ActorData*> ActorsOnStage() const override {
        std::vector<ActorData*> placed;
        for (const auto& a : actors) placed.push_back(a.get());
        return placed;
    }
    void TriggerExtraLookAt(engine::Object* target, const engine::Vector3& point, std::int32_t durationMS) override {
        extraLooks.push_back({target, point, durationMS});
    }
    void UpdateActorPositions() override {
        for (auto& a : actors) {
            // Actors without a live object are skipped. Only the position is written, not the
            // stored Rotation.
            if (engine::Object* o = a->ActorObject.Get()) o->GetTransform().SetPosition(a->Position);
        }
    }
    void OrientCharacters() override {}
    DefaultCameraBehaviour* CameraBehaviour() override { return hasInstance ? &behaviour : nullptr; }
    CameraData SceneCameraMeta() const override { return cameraMeta; }
    bool ShowSceneInstance(bool value) override {
        // Counts each call, also one that repeats the current value. The result is the state
        // before the call: on a new scene, passing true returns false, and passing true again
        // returns true.
        ++showCalls;
        const bool before = shown;
        shown = value;
        return before;
    }
    bool HasSceneInstance() const override { return hasInstance; }
    bool HasWalkableGrid() const override { return grid; }
    CameraOptions::LocationList Locations() const override { return locations; }
    std::optional<std::vector<std::string>> GetAdjacentLocations(const std::string& id) const override {
        auto it = adjacency.find(id);
        // A location without an entry gives nullopt, while one entered with an empty list gives an
        // empty list, so a test can tell unknown from isolated.
        if (it == adjacency.end()) return std::nullopt;
        return it->second;
    }
    int LookatOverrideBehaviour() const override { return lookatBehaviour; }
    engine::Transform* GetTargetToLookAt() const override { return lookTarget; }
    void SetIsVoiceRecording(bool value) override { recording = value; }

    // InstructionBase
    CameraDataList GetDefaultCameraData(InstructionTrack*) override {
        // Computed anew on each call, so a change to cameraMeta shows in the next result;
        // hasInstance plays no part here.
        cachedCameraData = behaviour.CalculateSceneCamera(cameraMeta);
        return cachedCameraData;
    }
    std::shared_ptr<CameraOptions> GetCameraOptions(InstructionTrack*) override { return nullptr; }
    engine::Json GetDefaultCameraAction() override { return {{"type", {{"id", 1}, {"name", "Establishing"}}}}; }
    void InitType() override {
        SetInstructionType("scene");
        SetInstructionLayer(qv::InstructionLayer::Scene);
    }
    void Initialize(InstructionTrack*, ManuscriptLoadState*, IFileWrapper*, AnimatorInstance*, AnimatorInstance*,
                    AnimatorInstance*) override {}
    void InitializeParameters() override {
        InitType();
        const JsonPtr p = Parameters();
        // Missing parameters, or parameters without "ms", give length 0, and then IsDonePlaying(0)
        // is already true. With "ms" 1000 it is false at 999 and true at 1000.
        presentationTimeMS = p && p->is_object() ? p->value("ms", 0) : 0;
    }
    void StartPlaying(InstructionTrack*, std::int32_t, std::int32_t, CameraActionBase*, CameraActionBase*) override {}
    bool IsDonePlaying(std::int32_t played) override { return played >= presentationTimeMS; }
    void SetAnimationPreview(InstructionBase*, float) override {}
    bool IsValid(InstructionTrack*) override { return true; }
    // The co_return makes this body a coroutine; without it the function would have to return a
    // Routine object itself. It leaves the Json untouched.
    engine::Routine CheckMissingContent(engine::Json&) override { co_return; }
};

} // namespace qv::test
