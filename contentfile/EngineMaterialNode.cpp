/*
 * Builds one material from a record's message and passes it up to the response. Deserialize first
 * chooses the base, a precreated material or a shader, then sets the plain properties directly.
 * Texture properties take a detour: each becomes a response in a linked chain, which the child
 * nodes answer with their textures. Only after the children are done is the material handed on, so
 * the receiver gets it with those textures already set.
 */
#include "contentfile/EngineMaterialNode.h"

#include <variant>

#include "contentfile/NodeAssets.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Shader.h"
#include "engine/Texture.h"

namespace qv {

EngineMaterialNode::EngineMaterialNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::MATERIAL, referenceID) {}

std::shared_ptr<engine::Material> EngineMaterialNode::GetPrecreatedMaterial(const std::string& name) {
    if (name.empty()) return nullptr;
    return engine::Material::Load("Materials/" + name);
}

void EngineMaterialNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                     const ResponsePtr& resourceResponse, PostInstallActions& postInstallActions,
                                     bool optimizedLoad) {
    if (isDeserialized_) return;
    const auto record = GetRecord(dataBlocks);
    std::optional<SerializedMaterial> message;
    if (record && record->GetMetaData()) message = ProtocolBufferSerializer::DeserializeMaterialData(*record->GetMetaData());
    // A missing record, missing metadata or an undecodable message all continue with an empty
    // message. Both names are then empty, so the material is built on FallbackShader with no
    // properties.
    if (!message) message = SerializedMaterial{};

    const std::string materialName =
        message->MaterialName ? message->MaterialName->CGMaterial.value_or("") : std::string();
    if (auto precreated = GetPrecreatedMaterial(materialName)) {
        // The properties below are written to this copy, so the loaded material keeps its own
        // values.
        material_ = std::make_shared<engine::Material>(*precreated);
        usePrecachedMaterial_ = true;
    } else {
        const std::string shaderName = message->ShaderName ? message->ShaderName->CGShader.value_or("") : std::string();
        engine::Shader* shader = shaderName.empty() ? nullptr : engine::Shader::Find(shaderName);
        // An empty shader name and one that Find does not know end up in the same fallback, with a
        // warning that gives both names.
        if (!shader) {
            engine::Log::Warning(Describe() + ": neither material \"" + materialName + "\" nor shader \"" + shaderName +
                                 "\" exists; drawn with " + FallbackShader);
            shader = engine::Shader::Find(FallbackShader);
        }
        material_ = std::make_shared<engine::Material>(shader);
        material_->SetName(message->DisplayName.value_or(""));
        usePrecachedMaterial_ = false;
    }

    // The texture responses live until the children are done; each sets the property it stands for.
    std::vector<ResponsePtr> textureResponses;
    if (message->MaterialProperties) {
        for (const auto& [propertyName, property] : *message->MaterialProperties) {
            // An entry may have a name but no property; it is skipped, and the material keeps what
            // its base gave it.
            if (!property) continue;
            const std::string& name = propertyName;
            switch (property->PropertyType) {
                case static_cast<std::int32_t>(MaterialPropertyType::FloatType): {
                    // PropertyType picks the case, while the subtype holds the value. When the two
                    // disagree, get_if returns null and zero is written: a FloatType entry holding
                    // a colour sets 0.0f.
                    const auto* v = std::get_if<SerializedMaterialFloatProperty>(&property->subtype);
                    material_->SetFloat(name, v ? v->Val : 0.0f);
                    break;
                }
                case static_cast<std::int32_t>(MaterialPropertyType::VectorType): {
                    const auto* v = std::get_if<SerializedMaterialVectorProperty>(&property->subtype);
                    material_->SetVector(name, v ? engine::Vector4{v->X, v->Y, v->Z, v->W} : engine::Vector4{});
                    break;
                }
                case static_cast<std::int32_t>(MaterialPropertyType::ColorType): {
                    const auto* v = std::get_if<SerializedMaterialColorProperty>(&property->subtype);
                    material_->SetColor(name, v ? engine::Color{v->R, v->G, v->B, v->A} : engine::Color{0, 0, 0, 0});
                    break;
                }
                case static_cast<std::int32_t>(MaterialPropertyType::TextureType): {
                    const auto* v = std::get_if<SerializedMaterialTextureProperty>(&property->subtype);
                    // The handler holds the material weakly, so a response does not keep it alive.
                    // The name is captured by value, because the handler runs after this loop step
                    // has ended.
                    std::weak_ptr<engine::Material> target = material_;
                    auto response = std::make_shared<ResourceResponse>(
                        v ? v->ReferenceID : 0u, [target, name](ResourceResponse& r) {
                            auto material = target.lock();
                            const auto* texture = std::any_cast<std::shared_ptr<engine::Texture2D>>(&r.GetTextureRequest());
                            if (material && texture && *texture) material->SetTexture(name, texture->get());
                        });
                    // Links are raw pointers in both directions; textureResponses owns the
                    // responses. Three textures give r0, r1 and r2, with r0 linked to r1 and r1 to
                    // r2, so the children need only r0 to reach them all.
                    if (!textureResponses.empty()) {
                        textureResponses.back()->SetNextResponse(response.get());
                        response->SetPreviousResponse(textureResponses.back().get());
                    }
                    textureResponses.push_back(std::move(response));
                    break;
                }
                default: break;
            }
        }
    }
    // The children are deserialized only when there is at least one texture property to receive
    // their results.
    if (!textureResponses.empty()) {
        DeserializeChildren(dataBlocks, textureResponses.front(), postInstallActions, optimizedLoad);
    }
    if (resourceResponse) {
        // The response is asked for this node's id; when nothing there takes it, the material
        // stays available through GetMaterial.
        if (ResourceResponse* answer = resourceResponse->CanHandle(referenceID_)) answer->HandleMaterialResponse(material_);
    }
    isDeserialized_ = true;
}

void EngineMaterialNode::Destroy(bool editorMode) {
    // Copies of precreated materials are this node's too: nothing else would ever release them.
    nodeassets::ReleaseAsset(material_, editorMode);
    EngineNodeBase::Destroy(editorMode);
}

} // namespace qv
