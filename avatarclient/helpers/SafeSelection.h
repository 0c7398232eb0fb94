#pragma once
// The selection of the engine's editor, read by debug drawing. The program never runs inside an
// editor, so every property is null.
namespace engine {
class Object;
class Transform;
}

namespace qv {

class SafeSelection {
public:
    static engine::Object* activeSceneObject() { return nullptr; }
    static engine::Object* activeObject() { return nullptr; }
    static engine::Transform* activeTransform() { return nullptr; }
};

} // namespace qv
