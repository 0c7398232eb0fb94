/*
 * Turns one node record's name, kind and reference id into a typed node that the caller owns. The
 * custom creators held by the factory are looked up first, and a switch over the built-in kinds
 * answers when they have no usable entry. The method is const and works only from its three
 * arguments and that map, so no record data is read here and the new node is not linked to a
 * parent. A null result means that no node class stands for the kind.
 */
#include "contentfile/NodeFactory.h"

#include "contentfile/EngineAnimationClipNode.h"
#include "contentfile/EngineAnimationClipPointerNode.h"
#include "contentfile/EngineAnimationNode.h"
#include "contentfile/EngineAnimatorNode.h"
#include "contentfile/EngineAudioNode.h"
#include "contentfile/EngineAvatarReferenceNode.h"
#include "contentfile/EngineCameraNode.h"
#include "contentfile/EngineClassNode.h"
#include "contentfile/EngineColliderNode.h"
#include "contentfile/EngineGradientNode.h"
#include "contentfile/EngineGridClusterNode.h"
#include "contentfile/EngineInternalBundleNode.h"
#include "contentfile/EngineLightNode.h"
#include "contentfile/EngineLightProbesNode.h"
#include "contentfile/EngineMaterialNode.h"
#include "contentfile/EngineMaterialPointerNode.h"
#include "contentfile/EngineMeshNode.h"
#include "contentfile/EngineObjectNode.h"
#include "contentfile/EnginePointerCollectionNode.h"
#include "contentfile/EnginePrimitiveNode.h"
#include "contentfile/EngineRootNode.h"
#include "contentfile/EngineScriptNode.h"
#include "contentfile/EngineSkinnedMeshNode.h"
#include "contentfile/EngineTextureNode.h"
#include "contentfile/EngineTransformNode.h"
#include "contentfile/EngineWeightNode.h"

namespace qv {

NodePtr NodeFactory::CreateNodeImplementation(const std::string& name, QCFResourceType kind,
                                              std::uint32_t referenceID) const {
    // An entry whose std::function is empty counts as absent and falls through to the switch,
    // since calling it would throw std::bad_function_call. A filled entry has the last word: if it
    // returns null, that null goes to the caller and the built-in class is not tried.
    if (auto it = customCreators_.find(kind); it != customCreators_.end() && it->second) {
        return it->second(name, kind, referenceID);
    }
    using K = QCFResourceType;
    // The whole value is compared, not single bits, so a value that combines two kinds matches no
    // case and ends in the default.
    switch (kind) {
        // The one case that does not pass the kind on: this constructor takes just the name and
        // the id.
        case K::OBJECT: return std::make_unique<EngineObjectNode>(name, referenceID);
        case K::ROOT: return std::make_unique<EngineRootNode>(name, kind, referenceID);
        case K::SCRIPT: return std::make_unique<EngineScriptNode>(name, kind, referenceID);
        case K::TRANSFORM: return std::make_unique<EngineTransformNode>(name, kind, referenceID);
        // No include above is named after this class, so its declaration arrives through another
        // node header; the same holds for EngineCollectionNode. Keep that in mind before removing
        // an include that seems unused.
        case K::TRANSFORMPOINTER: return std::make_unique<EngineTransformPointerNode>(name, kind, referenceID);
        case K::PRIMITIVE: return std::make_unique<EnginePrimitiveNode>(name, kind, referenceID);
        case K::CLASS: return std::make_unique<EngineClassNode>(name, kind, referenceID);
        case K::COLLECTION: return std::make_unique<EngineCollectionNode>(name, kind, referenceID);
        case K::POINTERCOLLECTION: return std::make_unique<EnginePointerCollectionNode>(name, kind, referenceID);
        case K::GRADIENT: return std::make_unique<EngineGradientNode>(name, kind, referenceID);
        case K::WEIGHTS: return std::make_unique<EngineWeightNode>(name, kind, referenceID);
        case K::GRIDCLUSTER: return std::make_unique<EngineGridClusterNode>(name, kind, referenceID);
        case K::AUDIO: return std::make_unique<EngineAudioNode>(name, kind, referenceID);
        case K::MESH: return std::make_unique<EngineMeshNode>(name, kind, referenceID);
        case K::SKINNEDMESH: return std::make_unique<EngineSkinnedMeshNode>(name, kind, referenceID);
        case K::ANIMATOR: return std::make_unique<EngineAnimatorNode>(name, kind, referenceID);
        case K::AVATARREFERENCE: return std::make_unique<EngineAvatarReferenceNode>(name, kind, referenceID);
        case K::ANIMATION: return std::make_unique<EngineAnimationNode>(name, kind, referenceID);
        case K::MATERIAL: return std::make_unique<EngineMaterialNode>(name, kind, referenceID);
        case K::MATERIALPOINTER: return std::make_unique<EngineMaterialPointerNode>(name, kind, referenceID);
        case K::TEXTURE: return std::make_unique<EngineTextureNode>(name, kind, referenceID);
        case K::LIGHT: return std::make_unique<EngineLightNode>(name, kind, referenceID);
        case K::LIGHTPROBES: return std::make_unique<EngineLightProbesNode>(name, kind, referenceID);
        case K::INTERNALBUNDLE: return std::make_unique<EngineInternalBundleNode>(name, kind, referenceID);
        case K::CAMERA: return std::make_unique<EngineCameraNode>(name, kind, referenceID);
        case K::COLLIDER: return std::make_unique<EngineColliderNode>(name, kind, referenceID);
        case K::ANIMATIONCLIP: return std::make_unique<EngineAnimationClipNode>(name, kind, referenceID);
        case K::ANIMATIONCLIPREFERENCE: return std::make_unique<EngineAnimationClipPointerNode>(name, kind, referenceID);
        // Callers must test for null. A new enumerator without a case also lands here, and because
        // of this default the compiler will not warn about the gap.
        default: return nullptr;
    }
}

} // namespace qv
