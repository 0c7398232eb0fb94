#pragma once
// Holds every blend shape of an avatar at weight 0: one clip for the process (a key of 0 at time
// 0 for each shape of the body renderer's object), played by a graph on the avatar's animation component.
// The level-of-detail manager attaches it while an avatar's blend shapes are off. Main thread only.
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AnimationClip;
class Animator;
} // namespace engine

namespace qv {

class DovinaBlendShapeMaskGraph;
class DovinaContext;

class DovinaBlendShapeMask {
public:
    // The first call makes the clip from the names (full mesh names); later calls reuse it. Each
    // call makes a new graph on the animation component's object, not yet playing.
    static DovinaBlendShapeMaskGraph* EnsureAnimation(engine::Animator& animator, const std::vector<std::string>& names);
    // Plays the context's graph, made on the first attach.
    static void Attach(DovinaContext& context);
    // Destroys the context's graph; nothing when it has none.
    static void Detach(DovinaContext& context);
    static DovinaBlendShapeMaskGraph* GraphOf(const DovinaContext& context);
    static const engine::AnimationClip* Clip();
};

} // namespace qv
