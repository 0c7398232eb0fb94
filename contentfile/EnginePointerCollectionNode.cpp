/*
 * Fills an array field with references to other nodes, in two phases. Deserialize only remembers
 * the parent and queues an action. When that action runs, Install reads the metadata, looks the
 * listed ids up in the tree, makes the array and lets the children fill it. The finished array
 * then goes through the response into the owner's field.
 */
#include "contentfile/EnginePointerCollectionNode.h"

#include "contentfile/ContentNodeError.h"
#include "contentfile/EngineClassNode.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/TypeRegistry.h"
#include "engine/Log.h"

namespace qv {

EnginePointerCollectionNode::EnginePointerCollectionNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::POINTERCOLLECTION, referenceID) {}

void EnginePointerCollectionNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode,
                                              const ResponsePtr& resourceResponse,
                                              PostInstallActions& postInstallActions, bool optimizedLoad) {
    if (isDeserialized_) return;
    // Set before the record check, so a second call can never queue a second action.
    isDeserialized_ = true;
    if (!GetRecord(dataBlocks)) return;
    keptParent_ = parentNode;
    // The action keeps its own copy of the block list (shared blocks) and the parent's context.
    postInstallActions.push_back([this, blocks = dataBlocks, resourceResponse, &postInstallActions,
                                  optimizedLoad](EngineNodeBase&) {
        Install(blocks, resourceResponse, postInstallActions, optimizedLoad);
    });
}

void EnginePointerCollectionNode::Install(const QCFDataBlocks& dataBlocks, const ResponsePtr& resourceResponse,
                                          PostInstallActions& postInstallActions, bool optimizedLoad) {
    const auto record = GetRecord(dataBlocks);
    if (!record || !record->GetMetaData()) return;
    const auto data = ProtocolBufferSerializer::DeserializeCollectionData(*record->GetMetaData());
    if (!data) return;

    auto referenced = std::make_shared<ResourceResponse::ReferencedNodes>();
    if (data->itemIDs) {
        // Each id starts as a key with a null node, and PopulateReferencedNodes fills in those it
        // meets; an id found nowhere keeps its null. The ids 7, 9, 7 fail at the third, because
        // emplace refuses a key that is already there.
        for (std::uint32_t id : *data->itemIDs) {
            if (!referenced->emplace(id, nullptr).second) Fail("item id " + std::to_string(id) + " is listed twice");
        }
    }
    PopulateReferencedNodes(*referenced, TopOf(keptParent_ ? keptParent_ : this));

    const std::string typeName = data->typeName.value_or("");
    const RegisteredType* type = TypeRegistry::Shared().Find(data->assemblyType, typeName);
    if (!type) {
        engine::Log::Warning("Content names the unknown element type " + typeName + "; pointer collection skipped");
        return;
    }
    ArrayPtr array;
    try {
        array = EngineCollectionNode::MakeArray(type, data->count, children_.size());
    } catch (const ContentNodeError& e) {
        Fail(e.what());
    }
    // The children write through one shared deserializer, and the callback advances its index so
    // that successive children land in successive slots.
    auto deserializer = std::make_shared<FieldDeserializer>(array);
    auto context = ResourceResponse::ForFields(deserializer);
    context->SetReferencedNodes(referenced);
    DeserializeChildren(dataBlocks, context, postInstallActions, optimizedLoad,
                        [&deserializer] { deserializer->IncrementIndex(); });
    // The false is the array-item flag: the array goes into the named field, not into a slot of
    // another array.
    StoreValue(resourceResponse, false, data->fieldName.value_or(""), array);
}

void EnginePointerCollectionNode::PopulateReferencedNodes(ResourceResponse::ReferencedNodes& referencedNodes,
                                                          EngineNodeBase* node) {
    if (!node) return;
    // Depth first with an explicit stack. Children are pushed in reverse, so the first child is
    // popped first and nodes are met in tree order, which is what lets a later duplicate id win.
    // For a node with children 1 and 2, the push order is 2, 1, and all that is reached below 1 is
    // visited before 2. The start node is matched whatever its kind.
    std::vector<EngineNodeBase*> stack{node};
    while (!stack.empty()) {
        EngineNodeBase* n = stack.back();
        stack.pop_back();
        if (auto it = referencedNodes.find(n->GetReferenceID()); it != referencedNodes.end()) it->second = n;
        const auto& children = n->ChildNodes();
        for (auto c = children.rbegin(); c != children.rend(); ++c) {
            const QCFResourceType kind = (*c)->GetResourceType();
            if (kind == QCFResourceType::OBJECT || kind == QCFResourceType::ROOT ||
                kind == QCFResourceType::TRANSFORM) {
                stack.push_back(c->get());
            }
        }
    }
}

} // namespace qv
