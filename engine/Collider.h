#pragma once
// Colliders: shapes on scene objects that ray casts (Physics) can hit. Only enabled colliders of
// active objects take part. Shapes are given in the object's local space and follow its
// transform, scale included.
#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Ray.h"
#include "engine/Vector3.h"

#include <vector>

namespace engine {

class Collider;
class Mesh;
class Transform;

struct RaycastHit {
    Vector3 point;
    // World-space surface normal at the point, unit length.
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;

    Transform* GetTransform() const;
};

class Collider : public Component {
public:
    ~Collider() override;

    // World-space box around the shape.
    virtual Bounds GetBounds() const = 0;
    // The first point where the ray enters the shape within maxDistance. A ray that starts
    // inside the shape does not hit it.
    virtual bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const = 0;

    void OnEnable() override;
    void OnDisable() override;

    // The colliders taking part, in the order they were enabled.
    static const std::vector<Collider*>& EnabledColliders();
};

class BoxCollider : public Collider {
public:
    // The box of a mesh's bounds, in the mesh's (the object's) space.
    void FitTo(const Bounds& localBounds) {
        center_ = localBounds.center;
        size_ = localBounds.Size();
    }
    const Vector3& Center() const { return center_; }
    void SetCenter(const Vector3& center) { center_ = center; }
    const Vector3& Size() const { return size_; }
    void SetSize(const Vector3& size) { size_ = size; }

    Bounds GetBounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;

private:
    Vector3 center_ = Vector3::Zero();
    Vector3 size_ = Vector3::One();
};

class SphereCollider : public Collider {
public:
    const Vector3& Center() const { return center_; }
    void SetCenter(const Vector3& center) { center_ = center; }
    float Radius() const { return radius_; }
    void SetRadius(float radius) { radius_ = radius; }

    // The radius scales with the largest axis of the world scale.
    float WorldRadius() const;
    Vector3 WorldCenter() const;
    Bounds GetBounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;

private:
    Vector3 center_ = Vector3::Zero();
    float radius_ = 0.5f;
};

// The triangles of a mesh; both faces are hit. The mesh is not owned; without one nothing is hit.
class MeshCollider : public Collider {
public:
    const Mesh* SharedMesh() const { return mesh_; }
    void SetSharedMesh(const Mesh* mesh) { mesh_ = mesh; }

    Bounds GetBounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;

private:
    const Mesh* mesh_ = nullptr;
};

} // namespace engine
