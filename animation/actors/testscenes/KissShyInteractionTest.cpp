/*
 * Creates a KissShyInteraction on a child object and drives its parts directly instead of calling
 * its Setup and SetProgress. Setup measures the pair and lets the jump part decide between bending
 * and jumping, and SetProgress reads that decision on every call. Without the controller or an
 * animator Setup returns early, before the mouth is looked up.
 */
#include "animation/actors/testscenes/KissShyInteractionTest.h"

#include "engine/Log.h"
#include "engine/Scene.h"

#include <string>

namespace qv {

void KissShyInteractionTest::Author(const engine::Json& s) {
    auto* made = GetScene().CreateObject("KissShy", &GetTransform())->AddComponent<KissShyInteraction>();
    static_cast<BaseInteractionController*>(made)->ApplyTemplate(s);
    kiss = made;
}

void KissShyInteractionTest::Init() {
    BindAnimator();
    if (auto* k = kiss.Get()) k->Init();
}

void KissShyInteractionTest::Setup(engine::Object* partnerObject) {
    KissShyInteraction* k = kiss.Get();
    engine::Animator* a = animator.Get();
    if (!k || !a) return;
    Measure(partnerObject);
    if (auto* slide = k->slide.Get()) slide->Setup(partnerObject);
    mouth = PartnerNamed("mouth");
    if (auto* b = k->bend.Get()) b->SetBendValue(v);
    const engine::Transform* parent = GetTransform().Parent();
    engine::Log::Info(std::to_string(v) + " " + (parent ? parent->Name() : std::string()));
    k->jump.Decide(*a, v, h, mouth.Get());
}

void KissShyInteractionTest::SetProgress(float t) {
    KissShyInteraction* k = kiss.Get();
    if (!k) return;
    if (isActor)
        if (auto* slide = k->slide.Get()) slide->SetProgress(t);
    Place(k->head.Get() ? k->head.Get()->source.Get() : nullptr, mouth.Get());
    // The two flags are tested separately, so nothing here makes one exclude the other.
    if (k->jump.shouldBend)
        if (auto* b = k->bend.Get()) b->SetProgress(k->bendCurve.Evaluate(t));
    if (k->jump.shouldJump) k->jump.SetProgress(t);
}

void KissShyInteractionTest::CleanUp() {
    if (KissShyInteraction* k = kiss.Get()) k->CleanUp();
}

} // namespace qv
