#pragma once
// The scene idles on the stage's actors: an idle command with the actor's "idle"/"neutral" facial
// clip of its stance, built by the actor's face player.
#include "staging/IIdleCommandFactory.h"

namespace qv {

class SceneIdleCommandFactory : public IIdleCommandFactory {
public:
    // An actor without a face player gets no facial clip, but still its body idle.
    AnimationCommandPtr CreateSceneIdle(engine::Object& actorObject, const std::string& action, const std::string& stance,
                                        float offset) override;

    static SceneIdleCommandFactory& Shared();
};

} // namespace qv
