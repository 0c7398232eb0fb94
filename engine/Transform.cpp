/*
 * Computes world placement by recursion over the parent chain, and rewires that chain when an
 * object is reparented. Only local values are stored, so world setters convert their argument into
 * the parent's space first, and moving a parent carries its descendants without touching them. The
 * sibling list is looked up through the parent pointer, so the two must change together and in the
 * right order.
 */
#include "engine/Transform.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <algorithm>

namespace engine {
namespace {

// A zero divisor returns the dividend unchanged, which keeps infinities out of local values when a
// scale axis is 0.
float SafeDivide(float a, float b) { return b == 0.f ? a : a / b; }

Vector3 DivideScale(const Vector3& v, const Vector3& s) {
    return {SafeDivide(v.x, s.x), SafeDivide(v.y, s.y), SafeDivide(v.z, s.z)};
}

} // namespace

const std::string& Transform::Name() const { return object_->Name(); }

std::vector<Transform*>& Transform::Siblings() const {
    return parent_ ? parent_->children_ : object_->scene_->roots_;
}

void Transform::Detach() {
    // Fetched before parent_ is cleared, since afterwards Siblings() would name the scene roots.
    // On return this transform is in neither list until the caller inserts it.
    auto& siblings = Siblings();
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (object_->destroyed_ || parent == parent_) return;
    if (parent) {
        if (parent->object_->scene_ != object_->scene_ || parent->object_->destroyed_) {
            Log::Error("SetParent of '" + Name() + "': parent is destroyed or in another scene");
            return;
        }
        // IsChildOf counts the transform itself, so this also refuses making it its own parent. A
        // cycle would make the upward walks endless.
        if (parent->IsChildOf(this)) {
            Log::Error("SetParent of '" + Name() + "': '" + parent->Name() + "' is in its own subtree");
            return;
        }
    }
    // World values are read while the old chain is still linked; after Detach they would be
    // computed without the old parent.
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    Detach();
    parent_ = parent;
    Siblings().push_back(this);
    if (worldPositionStays) {
        if (parent) {
            // With an unrotated parent at x = 4 and scale 2, a world x of 10 becomes local (10 -
            // 4) / 2 = 3.
            localPosition_ = parent->InverseTransformPoint(position);
            localRotation_ = parent->Rotation().Inverse() * rotation;
            localScale_ = DivideScale(scale, parent->LossyScale());
        } else {
            localPosition_ = position;
            localRotation_ = rotation;
            localScale_ = scale;
        }
    }
    object_->RefreshActive();
}

int Transform::GetSiblingIndex() const {
    const auto& siblings = Siblings();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& siblings = Siblings();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    // Past this check the list holds at least one entry, so last is never below 0 and the clamp
    // range is valid.
    if (it == siblings.end()) return;
    const int last = static_cast<int>(siblings.size()) - 1;
    const int from = static_cast<int>(it - siblings.begin());
    const int to = std::clamp(index, 0, last);
    if (from < to) {
        // Moving A from 0 to 2 in A B C D gives B C A D; the entries between shift down by one.
        std::rotate(siblings.begin() + from, siblings.begin() + from + 1, siblings.begin() + to + 1);
    } else if (to < from) {
        // Moving D from 3 to 1 in A B C D gives A D B C.
        std::rotate(siblings.begin() + to, siblings.begin() + from, siblings.begin() + from + 1);
    }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Siblings().size()) - 1); }

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* t) const {
    for (const Transform* p = this; p; p = p->parent_) {
        if (p == t) return true;
    }
    return false;
}

Transform* Transform::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    const Transform* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        // The npos test is needed because npos + 1 wraps to 0 and would repeat the same step
        // forever. A trailing slash leaves an empty rest, so "a/" finds the same child as "a".
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (const Transform* child : current->children_) {
            // Among children with equal names the first in sibling order wins, and a later failure
            // does not come back to try the others.
            if (child->Name() == step) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

// The local position is already in the parent's space, so this transform's own scale and rotation
// play no part.
Vector3 Transform::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(const Vector3& p) { localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p; }

Quaternion Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(const Quaternion& q) {
    localRotation_ = parent_ ? parent_->Rotation().Inverse() * q : q;
}

Vector3 Transform::LossyScale() const {
    return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

// Applies scale, rotation and translation at this level, then hands the result up. At local x = 1
// with scale 2, a root maps x = 3 to 7.
Vector3 Transform::TransformPoint(const Vector3& p) const {
    const Vector3 q = localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
    return parent_ ? parent_->TransformPoint(q) : q;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // The ancestors are undone first, from the root down, then this level in reverse order: (7 -
    // 1) / 2 = 3.
    const Vector3 q = parent_ ? parent_->InverseTransformPoint(p) : p;
    return DivideScale(localRotation_.Inverse() * (q - localPosition_), localScale_);
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    const Vector3 q = localRotation_ * Vector3::Scale(localScale_, v);
    return parent_ ? parent_->TransformVector(q) : q;
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    const Vector3 q = parent_ ? parent_->InverseTransformVector(v) : v;
    return DivideScale(localRotation_.Inverse() * q, localScale_);
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 direction = target - Position();
    // The limit is on the squared length, so targets closer than 1e-6 units leave the rotation
    // alone.
    if (direction.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space space) {
    const Quaternion q = Quaternion::Euler(eulerDegrees);
    if (space == Space::Self) {
        // Multiplying on the right turns about the transform's own axes; the world case multiplies
        // on the left of the world rotation.
        localRotation_ = localRotation_ * q;
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::Rotate(const Vector3& axis, float angleDegrees, Space space) {
    const Quaternion q = Quaternion::AngleAxis(angleDegrees, axis);
    if (space == Space::Self) {
        localRotation_ = localRotation_ * q;
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::Translate(const Vector3& v, Space space) {
    // The distance is in world units: under a parent of scale 2, moving by 1 changes the local
    // position by 0.5.
    SetPosition(Position() + (space == Space::Self ? TransformDirection(v) : v));
}

} // namespace engine
