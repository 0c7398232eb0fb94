/*
 * Finds the scene that governs an index on the main track and plays selection previews on its
 * actors. At resolves the scene, PreviewSelection hands the governing instruction to the selected
 * one, and PreviewOnActiveActors passes the commands it has made to the animation manager.
 */
#include "staging/ISceneInForce.h"

#include "staging/ActorData.h"
#include "staging/AnimationManager.h"

#include "animation/AnimationUtilities.h"
#include "engine/Object.h"

#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionTrack.h"

namespace qv {

ISceneInForce* ISceneInForce::At(InstructionTrack* mainTrack, std::int32_t index, InstructionBase** instruction) {
    if (instruction) *instruction = nullptr;
    if (!mainTrack) return nullptr;
    InstructionBase* scene = InstructionTrack::FindParentInstruction(mainTrack, index);
    if (!scene || !scene->IsValid(mainTrack)) return nullptr;
    // Set before the cast, so a valid parent that is no scene still reaches the caller here while
    // the answer is null.
    if (instruction) *instruction = scene;
    return dynamic_cast<ISceneInForce*>(scene);
}

void ISceneInForce::PreviewOnActiveActors(const std::function<AnimationCommandPtr(ActorData&)>& makeCommand,
                                          const MetaInfoItem* meta) {
    AnimationManager* manager = AnimationManager::Instance();
    if (!manager) return;
    for (ActorData* actor : ActorsOnStage()) {
        engine::Object* object = actor ? actor->ActorObject.Get() : nullptr;
        if (!object || !object->ActiveInHierarchy()) continue;
        if (AnimationCommandPtr command = makeCommand(*actor)) manager->PlayPreview(actor->ActorID, command, meta);
    }
}

void ISceneInForce::PreviewSelection(InstructionBase& instruction, InstructionTrack* parentTrack, SelectionLayer layer) {
    if (!parentTrack || layer != SelectionLayer::Front) return;
    // A track that has no main track is taken to be the main track itself.
    InstructionTrack* main = parentTrack->MainTrack() ? parentTrack->MainTrack() : parentTrack;
    instruction.SetAnimationPreview(InstructionTrack::FindParentInstruction(main, instruction.Index()),
                                    AnimationUtilities::CalculatePreviewTime(instruction.AnimationMetaData().get()));
}

} // namespace qv
