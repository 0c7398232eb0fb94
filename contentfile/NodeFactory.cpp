#include "contentfile/NodeFactory.h"

#include "contentfile/EngineAudioNode.h"
#include "contentfile/EngineClassNode.h"
#include "contentfile/EngineGradientNode.h"
#include "contentfile/EngineGridClusterNode.h"
#include "contentfile/EngineObjectNode.h"
#include "contentfile/EnginePointerCollectionNode.h"
#include "contentfile/EnginePrimitiveNode.h"
#include "contentfile/EngineRootNode.h"
#include "contentfile/EngineScriptNode.h"
#include "contentfile/EngineTransformNode.h"
#include "contentfile/EngineWeightNode.h"
#include "engine/Log.h"

namespace qv {

NodePtr NodeFactory::CreateNodeImplementation(const std::string& name, QCFResourceType kind,
                                              std::uint32_t referenceID) const {
    if (auto it = customCreators_.find(kind); it != customCreators_.end() && it->second) {
        return it->second(name, kind, referenceID);
    }
    using K = QCFResourceType;
    switch (kind) {
        case K::OBJECT: return std::make_unique<EngineObjectNode>(name, referenceID);
        case K::ROOT: return std::make_unique<EngineRootNode>(name, kind, referenceID);
        case K::SCRIPT: return std::make_unique<EngineScriptNode>(name, kind, referenceID);
        case K::TRANSFORM: return std::make_unique<EngineTransformNode>(name, kind, referenceID);
        case K::TRANSFORMPOINTER: return std::make_unique<EngineTransformPointerNode>(name, kind, referenceID);
        case K::PRIMITIVE: return std::make_unique<EnginePrimitiveNode>(name, kind, referenceID);
        case K::CLASS: return std::make_unique<EngineClassNode>(name, kind, referenceID);
        case K::COLLECTION: return std::make_unique<EngineCollectionNode>(name, kind, referenceID);
        case K::POINTERCOLLECTION: return std::make_unique<EnginePointerCollectionNode>(name, kind, referenceID);
        case K::GRADIENT: return std::make_unique<EngineGradientNode>(name, kind, referenceID);
        case K::WEIGHTS: return std::make_unique<EngineWeightNode>(name, kind, referenceID);
        case K::GRIDCLUSTER: return std::make_unique<EngineGridClusterNode>(name, kind, referenceID);
        case K::AUDIO: return std::make_unique<EngineAudioNode>(name, kind, referenceID);
        case K::MESH:
        case K::SKINNEDMESH:
        case K::ANIMATOR:
        case K::AVATARREFERENCE:
        case K::ANIMATION:
        case K::MATERIAL:
        case K::MATERIALPOINTER:
        case K::TEXTURE:
        case K::LIGHT:
        case K::LIGHTPROBES:
        case K::INTERNALBUNDLE:
        case K::CAMERA:
        case K::COLLIDER:
        case K::ANIMATIONCLIP:
        case K::ANIMATIONCLIPREFERENCE:
            return std::make_unique<EngineUnsupportedNode>(name, kind, referenceID);
        default: return nullptr;
    }
}

EngineUnsupportedNode::EngineUnsupportedNode(std::string name, QCFResourceType kind, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), kind, referenceID) {}

void EngineUnsupportedNode::Deserialize(const QCFDataBlocks&, EngineNodeBase*, const ResponsePtr&, PostInstallActions&,
                                        bool) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    engine::Log::Warning("Content node " + ToString(resourceType_) + " #" + std::to_string(referenceID_) +
                         " is not supported yet; skipped with its subtree");
}

} // namespace qv
