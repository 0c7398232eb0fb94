#include "staging/ISceneInForce.h"

#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionTrack.h"

namespace qv {

ISceneInForce* ISceneInForce::At(InstructionTrack* mainTrack, std::int32_t index, InstructionBase** instruction) {
    if (instruction) *instruction = nullptr;
    if (!mainTrack) return nullptr;
    InstructionBase* scene = InstructionTrack::FindParentInstruction(mainTrack, index);
    if (!scene || !scene->IsValid(mainTrack)) return nullptr;
    if (instruction) *instruction = scene;
    return dynamic_cast<ISceneInForce*>(scene);
}

} // namespace qv
