#pragma once
// Dresses a built-in actor's object as the catalogue instantiates it: the gaze player, the face
// player bound to the head mesh as one of the application's own characters, and the permanent
// additive animation its content names. Installed as the catalogue's actor decorator.
namespace engine {
class Object;
class SkinnedMeshRenderer;
} // namespace engine

namespace qv {

class AdditiveAnimationMeta;

class BuiltinActorDecorator {
public:
    static void Decorate(engine::Object& actor, engine::SkinnedMeshRenderer* faceMesh, const AdditiveAnimationMeta* additive);
};

} // namespace qv
