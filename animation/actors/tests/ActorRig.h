#pragma once
// A small actor for the character-animation tests: an animator with the actor layers (0 and 1
// body, 3 and 4 gaze, 5 and 6 additive, 7 walking legs), the application's face joints under a
// head, a face mesh with mouth blend shapes, and the face, gaze and additive components. The body
// clips put Hips.x at a value that tells which state plays; the talk clip also holds the jaw open
// by 30 degrees, so tests can see the face player win over the animator.
#include "animation/AnimationUtilities.h"
#include "animation/actors/AdditiveAnimation.h"
#include "animation/actors/FacialAnimation.h"
#include "animation/actors/LookAtAnimation.h"

#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "manuscript/RenderTime.h"

#include <memory>
#include <string>
#include <vector>

namespace qv::test {

inline const std::string TALK = AnimationUtilities::BuildStateInfo(AnimationType::Dialogue, "talk", "StandingNormal",
                                                                   InteractionAnimationType::Null, false);
inline const std::string LISTEN = AnimationUtilities::BuildStateInfo(AnimationType::Dialogue, "nod", "StandingNormal",
                                                                     InteractionAnimationType::Null, false);
inline const std::string SETTLE = AnimationUtilities::BuildStateInfo(AnimationType::Dialogue, "settle", "StandingNormal",
                                                                     InteractionAnimationType::Null, false);
inline const std::string REST = AnimationUtilities::BuildStateInfo(AnimationType::Idle, "rest", "StandingNormal",
                                                                   InteractionAnimationType::Null, false);
inline const std::string HUG_ACTOR = AnimationUtilities::BuildStateInfo(
    AnimationType::Interaction, "hug", "StandingNormal", InteractionAnimationType::Actor, false);
inline const std::string HUG_TARGET = AnimationUtilities::BuildStateInfo(
    AnimationType::Interaction, "hug", "StandingNormal", InteractionAnimationType::Target, true);

inline const std::vector<std::string> MOUTH_SHAPES = {"head.Corner_In", "I",           "Lip_LowerUp",
                                                      "Lip_LowerDown",  "Lip_UpperUp", "Lip_UpperDown"};

inline std::shared_ptr<engine::AnimatorController> ActorController() {
    using engine::Json;
    auto clip = [](const char* name, float hips, bool loop) {
        return Json{{"name", name}, {"length", 2}, {"loop", loop},
                    {"curves", {{{"path", "Hips"}, {"property", "localPosition.x"}, {"keys", {{0, hips}}}}}}};
    };
    Json talk = clip("talk", 2, true);
    // The jaw 30 degrees about x: (sin 15, cos 15).
    talk["curves"].push_back({{"path", "Head/Mid_Head_Jnt_03"}, {"property", "localRotation.x"}, {"keys", {{0, 0.25881904}}}});
    talk["curves"].push_back({{"path", "Head/Mid_Head_Jnt_03"}, {"property", "localRotation.w"}, {"keys", {{0, 0.96592583}}}});
    auto state = [](const std::string& name, const char* clipName) { return Json{{"name", name}, {"clip", clipName}}; };
    // The dialogue state leaves for the settle state by its exit time.
    Json talkState = state(TALK, "talk");
    talkState["transitions"] = {{{"to", SETTLE}, {"hasExitTime", true}, {"exitTime", 0.5}, {"duration", 0.25}}};
    Json body = Json::array({state("EmptyState", "still"), state("walking", "walk"), talkState, state(LISTEN, "nod"),
                             state(SETTLE, "settle"), state(REST, "rest"), state(HUG_ACTOR, "hug"),
                             state(HUG_TARGET, "hug")});
    Json layers = Json::array();
    const char* names[] = {"Body", "Upper", "Spare", "GazeA", "GazeB", "AddA", "AddB", "Legs"};
    for (int i = 0; i < 8; ++i) {
        Json layer = {{"name", names[i]}, {"weight", i == 0 ? 1.0 : 0.0}, {"defaultState", "EmptyState"}};
        if (i <= 1) {
            layer["states"] = body;
        } else if (i == 3) {
            layer["states"] = {state("EmptyState", "still"), state("LookHorizontal", "look")};
        } else if (i == 4) {
            layer["states"] = {state("EmptyState", "still"), state("LookVertical", "look")};
        } else if (i == 5 || i == 6) {
            layer["states"] = {state("EmptyState", "still"), state("breathe", "breathe")};
        } else if (i == 7) {
            layer["states"] = {state("EmptyState", "still"), state("walking", "walk")};
        } else {
            layer["states"] = {state("EmptyState", "still")};
        }
        layers.push_back(layer);
    }
    Json json = {{"name", "actor"},
                 {"parameters", {{{"name", "LookHorizontalWeight"}, {"type", "float"}},
                                 {{"name", "LookVerticalWeight"}, {"type", "float"}}}},
                 {"clips", {clip("still", 0, true), clip("walk", 1, true), talk, clip("nod", 3, true),
                            clip("settle", 4, true), clip("rest", 5, true), clip("hug", 6, false),
                            clip("look", 0, true), clip("breathe", 0, true)}},
                 {"layers", layers}};
    return engine::AnimatorController::FromJson(json);
}

// One actor of the application's own kind, at a place and turned by yaw degrees (0 faces +z).
struct ActorRig {
    engine::Object* root = nullptr;
    engine::Transform* hips = nullptr;
    engine::Transform* jaw = nullptr;
    engine::Transform* leftEye = nullptr;
    engine::SkinnedMeshRenderer* faceMesh = nullptr;
    engine::Animator* animator = nullptr;
    FacialAnimation* face = nullptr;
    LookAtAnimation* gaze = nullptr;
    std::unique_ptr<engine::Mesh> mesh;

    ActorRig(engine::Scene& scene, const std::string& name, engine::Vector3 position, float yaw) {
        root = scene.CreateObject(name);
        root->GetTransform().SetPosition(position);
        root->GetTransform().SetRotation(engine::Quaternion::Euler(0, yaw, 0));
        hips = &scene.CreateObject("Hips", &root->GetTransform())->GetTransform();
        engine::Transform* head = &scene.CreateObject("Head", &root->GetTransform())->GetTransform();
        jaw = &scene.CreateObject("Mid_Head_Jnt_03", head)->GetTransform();
        leftEye = &scene.CreateObject("L_Eyeball_Jnt_00", head)->GetTransform();
        scene.CreateObject("R_Eyeball_Jnt_00", head);
        // A rest pose that is not the identity, so a channel that loses it shows.
        jaw->SetLocalRotation(engine::Quaternion::Euler(0, 0, 10));

        mesh = std::make_unique<engine::Mesh>("Face");
        mesh->SetVertices({{0, 0, 0}});
        for (const std::string& shape : MOUTH_SHAPES) mesh->AddBlendShapeFrame(shape, 100.0f, {{0, 1, 0}});
        mesh->AddBlendShapeFrame("BaseHead", 100.0f, {{0, 0, 0}});
        engine::Object* faceObject = scene.CreateObject("Face", &root->GetTransform());
        faceMesh = faceObject->AddComponent<engine::SkinnedMeshRenderer>();
        faceMesh->SetSharedMesh(mesh.get());

        animator = root->AddComponent<engine::Animator>();
        animator->SetController(ActorController());
        gaze = root->AddComponent<LookAtAnimation>();
        face = root->AddComponent<FacialAnimation>();
        face->SetTargetMesh(faceMesh, QCDCharacterType::Quorvane);
    }

    float Shape(const std::string& name) const {
        for (int i = 0; i < mesh->BlendShapeCount(); ++i) {
            if (mesh->GetBlendShapeName(i) == name) return faceMesh->GetBlendShapeWeight(i);
        }
        return -1.0f;
    }
    float HipsX() const { return hips->LocalPosition().x; }
    bool InState(int layer, const std::string& state) const {
        return animator->GetCurrentAnimatorStateInfo(layer).IsName(state);
    }
};

// Frames of the loop with the playback clock advanced by the same step, as a playing film has it.
class Stage {
public:
    explicit Stage(engine::Scene& scene, int frameMS = 33) : loop(scene), stepper(loop, frameMS / 1000.0f), frameMS(frameMS) {}

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            RenderTime::SetCurrentTimeMS(RenderTime::GetCurrentTimeMS() + frameMS);
            stepper.Step();
        }
    }

    engine::Loop loop;
    engine::FrameStepper stepper;
    int frameMS;
};

} // namespace qv::test
