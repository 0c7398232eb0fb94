#pragma once
// Placement of a scene object: local position, rotation and scale relative to its parent, and the
// ordered children. World values are computed from the parent chain on each call (no caches, so
// reading transforms from several threads at once is safe).
#include "engine/Matrix4x4.h"
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;
class Scene;

enum class Space { World, Self };

class Transform {
public:
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Object& GetObject() const { return *object_; }
    const std::string& Name() const;

    Transform* Parent() const { return parent_; }
    // Moves this object under parent (nullptr: a scene root), as the last child. With
    // worldPositionStays the world placement is kept, otherwise the local values are.
    // A parent inside this object's own subtree is refused.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    std::size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    const std::vector<Transform*>& Children() const { return children_; }
    // Position among the parent's children (or among the scene roots).
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    Transform* Root();
    // True when t is this transform or one of its ancestors.
    bool IsChildOf(const Transform* t) const;
    // "a/b/c": a path of direct-child names, exact; nullptr when a step is missing.
    Transform* Find(std::string_view path) const;

    const Vector3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
    const Quaternion& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = q; }
    const Vector3& LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { localRotation_ = Quaternion::Euler(degrees); }

    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    // Product of the local scales up the chain (exact without rotated non-uniform scales).
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    void SetForward(const Vector3& forward) { SetRotation(Quaternion::LookRotation(forward)); }

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

    // Points: scale, rotation and translation. Directions: rotation only. Vectors: scale and rotation.
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Rotation().Inverse() * d; }
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    // Turns so that forward points at target; nothing happens when target is at the position.
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::Up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::Up()) { LookAt(target.Position(), worldUp); }
    void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
    void Rotate(const Vector3& axis, float angleDegrees, Space space = Space::Self);
    // Self: along this transform's axes (unscaled).
    void Translate(const Vector3& v, Space space = Space::Self);

private:
    friend class Object;
    friend class Scene;
    explicit Transform(Object& object) : object_(&object) {}
    std::vector<Transform*>& Siblings() const;
    void Detach();

    Object* object_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_ = Vector3::Zero();
    Quaternion localRotation_ = Quaternion::Identity();
    Vector3 localScale_ = Vector3::One();
};

} // namespace engine
