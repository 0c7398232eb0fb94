#pragma once
// Makes the idle commands a scene plays on its actors. The character animation subsystem provides
// the implementation (it builds the facial clip from the actor's face player).
#include "staging/IAnimationCommand.h"

#include <string>

namespace engine {
class Object;
}

namespace qv {

class IIdleCommandFactory {
public:
    virtual ~IIdleCommandFactory() = default;
    // The scene idle `action` in `stance` on the actor, with the "idle"/"neutral" facial clip of the
    // stance, starting `offset` (0 to 1) into the idle; null when the actor cannot play one.
    virtual AnimationCommandPtr CreateSceneIdle(engine::Object& actorObject, const std::string& action,
                                                const std::string& stance, float offset) = 0;

    static IIdleCommandFactory* Current();
    static void Provide(IIdleCommandFactory* factory);
};

} // namespace qv
