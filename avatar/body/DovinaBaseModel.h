#pragma once
// One avatar's handle on its body: the shared model (counted per user) and the mesh its body
// renderer shows, the shared mesh itself with a body-mask texture, else its own copy.
#include "avatar/body/DovinaSharedBaseModel.h"

#include "engine/Ref.h"
#include "engine/Transform.h"

#include <map>
#include <memory>

namespace qv {

class IDovinaModifierContextOwner;

class DovinaBaseModel {
public:
    using SharedBaseModel = DovinaSharedBaseModel;

    // Null when the shared model cannot be had.
    static std::unique_ptr<DovinaBaseModel> Create(bool useBodyMaskTexture, const DovinaAssetRequest::Result& requestResult,
                                                   std::string* error = nullptr);
    static std::int32_t UseCount(const DovinaSharedBaseModel* shared);

    DovinaBaseModel(std::shared_ptr<DovinaSharedBaseModel> shared, bool useBodyMaskTexture);
    DovinaBaseModel(const DovinaBaseModel&) = delete;
    DovinaBaseModel& operator=(const DovinaBaseModel&) = delete;
    ~DovinaBaseModel();

    // Once; the last user of a shared model with a key disposes it.
    void Dispose();

    const std::string& Key() const { return sharedBaseModel->key; }
    const std::vector<std::string>& BlendShapeNames() const { return sharedBaseModel->blendShapeNames; }
    const DovinaSharedBaseModel::IndexMap& FacialBlendShapeIndexes() const { return sharedBaseModel->facialBlendShapeIndexes; }
    const DovinaSharedBaseModel::IndexMap& DeformationBlendShapeIndexes() const { return sharedBaseModel->deformationBlendShapeIndexes; }
    const DovinaSharedBaseModel::IndexMap& AllBlendShapeIndexes() const { return sharedBaseModel->allBlendShapeIndexes; }
    const std::vector<std::vector<std::uint32_t>>& OriginalTriangles() const { return sharedBaseModel->originalTriangles; }

    std::shared_ptr<engine::Mesh> mesh;
    // The shared model's bone expressions found on this avatar's bones (ResolveExpressions).
    std::vector<std::pair<DovinaExpression, engine::Ref<engine::Transform>>> expressions;
    std::shared_ptr<DovinaSharedBaseModel> sharedBaseModel;

    void ResolveExpressions(IDovinaModifierContextOwner& context);

private:
    bool disposed_ = false;
};

} // namespace qv
