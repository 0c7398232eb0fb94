#pragma once
// The two built-in characters on one stage for the test-scene components: both loaded from the
// packed assets, holding their arms forward in a one-second looping clip, Mira facing Tomas.
#include "animation/actors/BuiltinActorDecorator.h"
#include "animation/actors/testscenes/InteractionTestScene.h"
#include "content/ActorContent.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/RigBuilder.h"
#include "engine/TwoBoneIKConstraint.h"
#include "host/files/InternalFileHandle.h"
#include "tools/builtin_content/BuiltinContent.h"
#include "tools/builtin_content/tests/BuiltinActorsFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace qv::test {

using engine::Vector3;

// The templates' rise, hold and fall.
inline engine::Json Hill() { return engine::Json::parse("[[0, 0], [0.2, 1], [0.8, 1], [1, 0]]"); }
inline float HillAt(float t) { return t < 0.2f ? t / 0.2f : t > 0.8f ? (1.0f - t) / 0.2f : 1.0f; }

class BuiltinPair : public BuiltinActorsFixture {
public:
    // Mira at the origin facing +z, Tomas `apart` in front of her facing her; heights by scale.
    void Stand(float miraScale, float tomasScale, float apart) {
        for (Performer* p : {&mira, &tomas}) {
            p->animator->SetController(clip);
            p->object->GetTransform().SetLocalScale(Vector3::One() * (p == &mira ? miraScale : tomasScale));
        }
        mira.object->GetTransform().SetPosition({0, 0, 0});
        mira.object->GetTransform().SetRotation(engine::Quaternion::Euler(0, 0, 0));
        tomas.object->GetTransform().SetPosition({0, 0, apart});
        tomas.object->GetTransform().SetRotation(engine::Quaternion::Euler(0, 180, 0));
        Frames(2);
    }

    // A test-scene component on `on`'s object, its partner the other one, woken once `configure`
    // has set its fields, as a scene's components are.
    template <class C, class F> C* Put(Performer& on, F&& configure) {
        engine::Object* holder = scene.CreateObject("TestScene", &on.object->GetTransform());
        holder->SetActive(false);
        C* c = holder->AddComponent<C>();
        if constexpr (requires { c->other; }) c->other = (&on == &mira ? tomas : mira).object;
        configure(*c);
        holder->SetActive(true);
        return c;
    }

    // Takes a component's holder off the stage, and the rigs with it: the bones they drove go back
    // to their animated values first, as nothing else would give those back.
    void Remove(engine::Component* c) {
        if (auto* scenePart = dynamic_cast<BaseInteractionController*>(c)) scenePart->CleanUp();
        for (Performer* p : {&mira, &tomas}) {
            if (auto* builder = p->object->GetComponent<engine::RigBuilder>()) {
                for (engine::RigLayer& layer : builder->Layers()) layer.active = false;
                builder->Clear();
            }
        }
        scene.DestroyImmediate(&c->GetObject());
    }

    float AnimTime(const Performer& p) const { return InteractionTestScene::GetAnimTime(p.animator); }

    // Whether a two-bone IK at full weight brings its tip to `goal`, or as near as the limb's length
    // allows when the goal is out of reach.
    static ::testing::AssertionResult Reaches(const engine::TwoBoneIKConstraint& ik, const Vector3& goal) {
        const engine::Transform *root = ik.root.Get(), *mid = ik.mid.Get(), *tip = ik.tip.Get();
        if (!root || !mid || !tip) return ::testing::AssertionFailure() << ik.GetObject().Name() << " is not bound";
        const float length = Vector3::Distance(root->Position(), mid->Position()) + Vector3::Distance(mid->Position(), tip->Position());
        const float gap = Vector3::Distance(root->Position(), goal);
        const float miss = Vector3::Distance(tip->Position(), goal);
        const float want = gap < length - 0.01f ? 0.0f : gap - length;
        if (std::fabs(miss - want) < 0.01f) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << ik.GetObject().Name() << " misses by " << miss << " (limb " << length << ", gap " << gap << ")";
    }

};

} // namespace qv::test
