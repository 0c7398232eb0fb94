/*
 * Takes one controller through Init, a rig build, Setup and a SetProgress call per late update,
 * and does nothing when no controller is found.
 */
#include "animation/actors/testscenes/InteractionControllerTester.h"

#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/testscenes/InteractionTestScene.h"

#include "engine/Animator.h"

namespace qv {

void InteractionControllerTester::Awake() {
    if (!controller.Get()) controller = GetComponentInChildren<BaseInteractionController>(true);
    BaseInteractionController* c = controller.Get();
    if (!c) return;
    c->Init();
    // A controller that is not of the rigged kind still gets the builder built, just with no layer
    // added.
    auto* rigged = dynamic_cast<BaseRigInteractionController*>(c);
    InteractionTestScene::RebuildRig(*c, rigged ? rigged->Rig() : nullptr);
}

void InteractionControllerTester::Start() {
    if (BaseInteractionController* c = controller.Get()) c->Setup(other.Get());
}

void InteractionControllerTester::LateUpdate() {
    if (BaseInteractionController* c = controller.Get()) {
        c->SetProgress(InteractionTestScene::GetAnimTime(c->GetComponentInParent<engine::Animator>()));
    }
}

} // namespace qv
