#pragma once
// The built-in scene: a furnished living room with its lights, light probes, walkable grid, camera,
// the locations for two and three actors and an extra, and its ambience sound.
#include <string>

#include "engine/Json.h"
#include "tools/qcf/QcfWriter.h"

namespace qv::tools {

struct AmbienceClip {
    std::string name;
    int frames = 0;
    Bytes ogg;
};

engine::Json RoomSceneMeta(const std::string& id);
Bytes RoomSceneFile(const std::string& id, const AmbienceClip& ambience);

} // namespace qv::tools
