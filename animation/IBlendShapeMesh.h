#pragma once
// The blend-shape weights of a skinned face mesh, as the morph channels drive them. Weights are in
// the engine's 0 to 100 range. The face's renderer provides the implementation.
namespace qv {

class IBlendShapeMesh {
public:
    virtual ~IBlendShapeMesh() = default;
    // False once the mesh's renderer has been destroyed; channels then leave it alone.
    virtual bool Exists() const = 0;
    virtual float GetBlendShapeWeight(int index) const = 0;
    virtual void SetBlendShapeWeight(int index, float weight) = 0;
};

} // namespace qv
