/*
 * Creates one engine object in the current scene, builds the node's children onto it and later
 * takes both down again. The object reference is set before the children run, because a child such
 * as a script node asks its parent for the object to go on. Destruction clears it.
 */
#include "contentfile/EngineObjectNode.h"

#include "engine/Scene.h"

namespace qv {

EngineObjectNode::EngineObjectNode(std::string name, std::uint32_t referenceID)
    : EngineNodeBase(std::move(name), QCFResourceType::OBJECT, referenceID) {}

void EngineObjectNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*, const ResponsePtr&,
                                   PostInstallActions& postInstallActions, bool optimizedLoad) {
    engine::Scene* scene = engine::Scene::Current();
    if (!scene) Fail("no scene to create the object in");
    sceneObject_ = scene->CreateObject(name_);
    // Inactive before any child runs, so that components added by the children do not awake until
    // their fields are filled.
    sceneObject_->SetActive(false);
    DeserializeChildren(dataBlocks, nullptr, postInstallActions, optimizedLoad);
}

engine::Transform* EngineObjectNode::GetTransform() const {
    if (EngineNodeBase* t = GetChildNodeByType(QCFResourceType::TRANSFORM)) return t->GetTransform();
    return transform_.Get();
}

void EngineObjectNode::Destroy(bool editorMode) {
    EngineNodeBase::Destroy(editorMode);
    // An object already destroyed from outside (with its parent, say) reads as null here.
    if (engine::Object* object = sceneObject_.Get()) {
        engine::Scene& scene = object->GetScene();
        if (editorMode) {
            scene.DestroyImmediate(object);
        } else {
            scene.Destroy(object);
        }
    }
    sceneObject_ = nullptr;
}

} // namespace qv
