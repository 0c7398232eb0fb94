/*
 * Maps three document type names to factories, each adding the matching instruction component to
 * the object it is given. The component comes back as its base class pointer, so callers need not
 * know the concrete kinds.
 */
#include "staging/MediaInstructionKinds.h"

#include "staging/MusicInstruction.h"
#include "staging/SoundInstruction.h"
#include "staging/TextPlateInstruction.h"

#include "manuscript/InstructionKindRegistry.h"

#include "engine/Object.h"

namespace qv {

void MediaInstructionKinds::Register(InstructionKindRegistry& registry) {
    registry.Register("music", [](engine::Object& o) -> InstructionBase* { return o.AddComponent<MusicInstruction>(); });
    registry.Register("sound", [](engine::Object& o) -> InstructionBase* { return o.AddComponent<SoundInstruction>(); });
    registry.Register("textPlate", [](engine::Object& o) -> InstructionBase* { return o.AddComponent<TextPlateInstruction>(); });
}

} // namespace qv
