#pragma once
// The built-in animation content: the animator controllers of the characters and of the extras with
// their clips, the animation metadata database and the facial animation records, each as the asset
// archive its catalogue command reads.
#include "engine/Json.h"
#include "tools/qcf/QcfWriter.h"

namespace qv::tools {

// The controller JSON: the actor layers (0 and 1 body, 3 and 4 gaze, 5 and 6 additive, 7 walking
// legs) with the idle, dialogue, listen, walk and interaction states of the built-in animations.
engine::Json CharacterControllerJson(const std::string& name);
engine::Json AnimationMetaLists();
engine::Json FacialAnimationLists();

Bytes ControllerArchive(const std::string& name);
Bytes AnimationMetaArchive();
Bytes FacialAnimationArchive();

} // namespace qv::tools
