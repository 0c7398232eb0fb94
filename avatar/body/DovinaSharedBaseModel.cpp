/*
 * Builds a body's shared model on the first request for it and serves it from one table
 * afterwards. Get derives a key from the request result, returns the stored entry on a hit, and
 * otherwise calls Build; an exception there becomes null plus a message and stores nothing, so the
 * next call tries again. Build works on a clone of the template's mesh and attaches the decoded
 * blend shapes in list order, which is also the numbering the name tables use.
 */
#include "avatar/body/DovinaSharedBaseModel.h"

#include "avatar/files/DovinaBlendShape.h"
#include "avatar/files/DovinaExtraValue.h"
#include "avatar/context/DovinaModifierContext.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatarclient/requests/DovinaSpriteComponent.h"
#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/metadata/DovinaBlendShapeNames.h"
#include "avatarclient/helpers/MeshExtensions.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

#include <algorithm>
#include <stdexcept>

namespace qv {
namespace {

std::map<std::string, std::shared_ptr<DovinaSharedBaseModel>>& DovinaBaseModels() {
    static std::map<std::string, std::shared_ptr<DovinaSharedBaseModel>> table;
    return table;
}

// No result means the built-in body. A result whose object is gone gives null, which Build
// reports; it does not fall back to the built-in body.
engine::Object* TemplateOf(const DovinaAssetRequest::Result& result) {
    return result ? result->LiveObject() : DovinaInitializer::BaseModel();
}

// The first matching sprite whose texture decodes wins; one that does not decode is passed over
// and the search goes on.
std::optional<std::vector<std::uint8_t>> BlendShapeBytes(engine::Object* object) {
    if (object == nullptr) return std::nullopt;
    for (auto* sprite : object->GetComponentsInChildren<DovinaSpriteComponent>(true)) {
        if (sprite->spriteName != "DovinaBlendShape" || !sprite->texture.Get()) continue;
        if (auto bytes = DovinaExtraValue::SpriteToBytes(*sprite->texture.Get())) return bytes;
    }
    return std::nullopt;
}

std::shared_ptr<DovinaSharedBaseModel> Build(const std::string& key, const DovinaAssetRequest::Result& result) {
    auto model = std::make_shared<DovinaSharedBaseModel>();
    model->key = key;
    model->facialBlendShapeIndexes.reserve(DovinaBlendShapeNames::FacialExpressions().size());
    model->deformationBlendShapeIndexes.reserve(DovinaBlendShapeNames::Deformations().size());
    model->allBlendShapeIndexes.reserve(DovinaBlendShapeNames::FacialExpressions().size() + DovinaBlendShapeNames::Deformations().size());
    engine::Object* templateObject = TemplateOf(result);
    if (templateObject == nullptr) throw std::runtime_error("no base model template");
    auto* renderer = templateObject->GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
    if (renderer == nullptr || renderer->SharedMesh() == nullptr) throw std::runtime_error("the base model has no skinned renderer");
    model->modifierExpressions = DovinaModifierContext::GetModifierTransforms(renderer->RootBone(), "expressions");
    // Attaching shapes changes the mesh, so it is done on a copy and the template keeps its own.
    model->mesh = std::shared_ptr<engine::Mesh>(MeshExtensions::Clone(renderer->SharedMesh()));
    model->mesh->SetName("SHARED_MESH");
    for (int i = 0; i < model->mesh->SubMeshCount(); ++i) model->originalTriangles.push_back(model->mesh->GetTriangles(i));

    auto bytes = BlendShapeBytes(templateObject);
    // A body without shapes of its own borrows those of the built-in body.
    if (!bytes) bytes = BlendShapeBytes(DovinaInitializer::BaseModel());
    if (!bytes) throw std::runtime_error("the base model carries no blend shapes");
    const auto items = DovinaBlendShape::BytesToBlendShapeItems(*bytes);
    std::int32_t index = 0;
    // A repeated name ends the build, because one key cannot stand for two indexes.
    auto record = [](DovinaSharedBaseModel::IndexMap& map, const std::string& name, std::int32_t at) {
        if (!map.emplace(name, at).second) throw std::runtime_error("the blend shape " + name + " is there twice");
    };
    for (const auto& item : items) {
        item.AttachBlendShape(*model->mesh);
        model->blendShapeNames.push_back(item.names.Name);
        record(model->allBlendShapeIndexes, item.names.Name, index);
        const auto flag = item.names.BlendShapeNameFlag;
        // One shape may enter several tables, with the same index in each: the third item is 2
        // wherever it appears. The full table is keyed by Name, the other two by BlendShapeName.
        if (item.names.IsFacialExpression || DovinaBlendShapeNames::FacialExtraExpressions().count(flag)) {
            record(model->facialBlendShapeIndexes, item.names.BlendShapeName, index);
        }
        if (DovinaBlendShapeNames::AllDeformations().count(flag)) record(model->deformationBlendShapeIndexes, item.names.BlendShapeName, index);
        ++index;
    }
    model->mesh->UploadMeshData(false);
    return model;
}

} // namespace

std::string DovinaSharedBaseModel::GetKey(const DovinaAssetRequest::Result& result) {
    if (!result) return {};
    if (result->assetBundle && result->assetBundle->IsLoaded()) return result->assetBundle->AssetBundle->Name();
    engine::Object* object = result->LiveObject();
    if (object == nullptr || object == DovinaInitializer::BaseModel()) return {};
    const auto handle = object->Handle();
    // The generation fills the upper 32 bits and the slot the lower: generation 2, slot 5 gives
    // 8589934597. An object of another generation in the same slot so gets another key.
    return std::to_string((static_cast<std::uint64_t>(handle.generation) << 32) | handle.slot);
}

std::shared_ptr<DovinaSharedBaseModel> DovinaSharedBaseModel::Get(const DovinaAssetRequest::Result& result, std::string* error) {
    const std::string key = GetKey(result);
    auto& table = DovinaBaseModels();
    if (auto it = table.find(key); it != table.end()) return it->second;
    try {
        auto model = Build(key, result);
        table[key] = model;
        return model;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

std::size_t DovinaSharedBaseModel::AliveCount() { return DovinaBaseModels().size(); }

void DovinaSharedBaseModel::ForgetAll() { DovinaBaseModels().clear(); }

void DovinaSharedBaseModel::Dispose() {
    mesh.reset();
    auto& table = DovinaBaseModels();
    // The entry goes only if it is this very model, so a newer one under the same key stays.
    // Erasing may drop the last reference, so nothing may touch the members after it.
    if (auto it = table.find(key); it != table.end() && it->second.get() == this) table.erase(it);
}

} // namespace qv
