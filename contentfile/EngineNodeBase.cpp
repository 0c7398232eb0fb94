/*
 * Holds the tree mechanics and the helpers the node kinds share. A parent calls
 * DeserializeChildren, which hands each child the data blocks, a response and the list of later
 * actions; the child finds its record by its kind and id, builds its part and may recurse into its
 * own children. Results go back up through the response. Searches and the destructor use explicit
 * stacks, whereas deserialization recurses and is therefore limited in depth. Destroy must run
 * before the nodes are deleted, since the destructor releases no engine objects.
 */
#include "contentfile/EngineNodeBase.h"

#include <stdexcept>

#include "contentfile/ContentNodeError.h"
#include "contentfile/EngineRootNode.h"
#include "contentfile/NodeBytes.h"
#include "contentfile/NodeMetadata.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/TypeRegistry.h"
#include "engine/Log.h"

namespace qv {
namespace {

// Counted per thread, so trees loading on different threads do not use up each other's depth.
thread_local int t_deserializeDepth = 0;

// The destructor lowers the count also when a child throws; otherwise a failed load would shorten
// the limit for the next one on this thread.
struct DepthGuard {
    DepthGuard() { ++t_deserializeDepth; }
    ~DepthGuard() { --t_deserializeDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Pre-order walk without recursion; `visit` returns true to stop.
template <class F>
EngineNodeBase* Walk(EngineNodeBase* current, F&& visit) {
    if (!current) return nullptr;
    std::vector<EngineNodeBase*> stack{current};
    while (!stack.empty()) {
        EngineNodeBase* node = stack.back();
        stack.pop_back();
        if (visit(*node)) return node;
        const auto& children = node->ChildNodes();
        // Pushed in reverse because the stack gives back the last entry first: for children A and
        // B, A is popped first, and its whole subtree is visited before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

} // namespace

EngineNodeBase::EngineNodeBase(std::string name, QCFResourceType resourceType, std::uint32_t referenceID)
    : referenceID_(referenceID), name_(std::move(name)), resourceType_(resourceType) {}

EngineNodeBase::~EngineNodeBase() {
    // Destroying nested unique pointers directly would recurse once per level. Each node's
    // children are moved to this list first, so it is already childless when it is deleted at the
    // end of its loop step.
    std::vector<NodePtr> pending = std::move(children_);
    while (!pending.empty()) {
        NodePtr node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children_) pending.push_back(std::move(child));
        node->children_.clear();
    }
}

void EngineNodeBase::AddChildNode(NodePtr node) {
    if (!node) return;
    // A plain back pointer; ownership runs only from parent to child through children_.
    node->parentNode_ = this;
    children_.push_back(std::move(node));
}

engine::Json EngineNodeBase::GetJSONRepresentation() const {
    engine::Json j = engine::Json::object();
    j["type"] = NodeClassName();
    j["id"] = referenceID_;
    j["internalID"] = referenceID_;
    j["text"] = name_;
    j["parent"] = parentNode_ ? parentNode_->GetReferenceID() : 0u;
    return j;
}

bool EngineNodeBase::IsActive() const {
    const engine::Object* object = GetSceneObject();
    return object && object->ActiveInHierarchy();
}

void EngineNodeBase::SetActive(bool toggle) {
    // A node switched off by ToggleNode keeps its object inactive even for SetActive(true), but
    // its children still receive the original toggle.
    if (engine::Object* object = sceneObject_.Get()) object->SetActive(nodeEnabled_ ? toggle : false);
    for (const auto& child : children_) child->SetActive(toggle);
}

void EngineNodeBase::Destroy(bool editorMode) {
    // Reaches the children only; a kind that made components or assets releases them in its own
    // override.
    for (const auto& child : children_) child->Destroy(editorMode);
}

EngineNodeBase* EngineNodeBase::GetChildNodeByType(QCFResourceType kind) const {
    for (const auto& child : children_) {
        if (child->GetResourceType() == kind) return child.get();
    }
    return nullptr;
}

EngineNodeBase* EngineNodeBase::FindNodeWithName(EngineNodeBase* current, std::string_view name) {
    return Walk(current, [&](EngineNodeBase& n) { return n.GetName() == name; });
}

void EngineNodeBase::FindNodesWithType(EngineNodeBase* current, std::vector<EngineNodeBase*>& foundNodes,
                                       QCFResourceType kind) {
    Walk(current, [&](EngineNodeBase& n) {
        if (n.GetResourceType() == kind) foundNodes.push_back(&n);
        // Returning false keeps the walk going through the whole tree. Matches are appended, so
        // entries already in foundNodes stay.
        return false;
    });
}

EngineNodeBase* EngineNodeBase::FindNodeWithObject(EngineNodeBase* current, const void* obj) {
    // GetObject is null for nodes without an asset, so searching for null would match the first of
    // them.
    if (!obj) return nullptr;
    return Walk(current, [&](EngineNodeBase& n) { return n.GetObject() == obj; });
}

EngineNodeBase* EngineNodeBase::TopOf(EngineNodeBase* node) {
    while (node && node->ParentNode()) node = node->ParentNode();
    return node;
}

void EngineNodeBase::DeserializeChildren(const QCFDataBlocks& dataBlocks, const ResponsePtr& response,
                                         PostInstallActions& postInstallActions, bool optimizedLoad,
                                         const std::function<void()>& afterEach) {
    if (children_.empty()) return;
    DepthGuard guard;  // this node's level: the children are one deeper
    // With a limit of 3, the top node raises the count to 1, its child to 2, and a level 3 node
    // with children reaches 3 and fails. A level 3 leaf passes, because it returned before the
    // guard.
    if (t_deserializeDepth >= MaxDeserializeDepth) {
        Fail("nodes nest deeper than " + std::to_string(MaxDeserializeDepth) + " levels");
    }
    // By index: a child's deserialization must not change this list, but an index survives it if it does.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        children_[i]->Deserialize(dataBlocks, this, response, postInstallActions, optimizedLoad);
        if (afterEach) afterEach();
    }
}

std::shared_ptr<AssetResource> EngineNodeBase::GetRecord(const QCFDataBlocks& dataBlocks) const {
    auto block = dataBlocks.GetResourceBlock(resourceType_);
    return block ? block->GetResource(referenceID_) : nullptr;
}

std::string EngineNodeBase::Describe() const {
    std::string text = std::string(NodeClassName()) + " " + ToString(resourceType_) + " #" + std::to_string(referenceID_);
    // Errors of a node name the content file it came from.
    const auto* root = dynamic_cast<const EngineRootNode*>(TopOf(const_cast<EngineNodeBase*>(this)));
    if (root && !root->GetFile().empty()) text += " in " + root->GetFile().string();
    return text;
}

void EngineNodeBase::Fail(const std::string& reason) const { throw ContentNodeError(Describe() + ": " + reason); }

void EngineComponentNode::Deserialize(const QCFDataBlocks&, EngineNodeBase*, const ResponsePtr&, PostInstallActions&,
                                      bool) {
    throw std::logic_error(Describe() + ": Deserialize is not implemented");
}

void EngineComponentNode::StoreValue(const ResponsePtr& response, bool arrayItem, std::string_view fieldName,
                                     const std::any& value) {
    // Without a field deserializer the value is dropped silently, as happens below a
    // CachedObjectNode, which passes a null response.
    if (!response || !response->GetFieldDeserializer()) return;
    if (arrayItem) {
        response->GetFieldDeserializer()->SetArrayItem(value, -1);
    } else {
        response->GetFieldDeserializer()->SetField(fieldName, value);
    }
}

void EngineComponentNode::StoreValue(const ResponsePtr& response, bool arrayItem, std::string_view fieldName,
                                     std::any&& value) {
    if (!response || !response->GetFieldDeserializer()) return;
    if (arrayItem) {
        response->GetFieldDeserializer()->SetArrayItem(value, -1);
    } else {
        // A named rvalue reference is itself an lvalue, so without std::move the value would be
        // passed as one to copy.
        response->GetFieldDeserializer()->SetField(fieldName, std::move(value));
    }
}

engine::Object* EngineComponentNode::ParentObjectOrWarn(EngineNodeBase* parentNode) const {
    engine::Object* object = parentNode ? parentNode->GetSceneObject() : nullptr;
    if (!object) engine::Log::Warning(Describe() + " has no object to go on; skipped");
    return object;
}

engine::Object* EngineComponentNode::BeginOnParentObject(EngineNodeBase* parentNode) {
    if (isDeserialized_) return nullptr;
    // Marked before the parent is checked: a node skipped for want of an object is not tried
    // again.
    isDeserialized_ = true;
    return ParentObjectOrWarn(parentNode);
}

engine::Json EngineComponentNode::ParseMetadata(const AssetResource& record, std::string_view what) const {
    try {
        return nodemeta::Parse(record);
    } catch (const engine::Json::exception& e) {
        // Only JSON errors are translated here; other exceptions pass through unchanged. Fail does
        // not return, so no value is needed after it.
        Fail(std::string(what) + " metadata is not JSON: " + e.what());
    }
}

std::uint32_t EngineComponentNode::PointerTarget(const AssetResource* record, std::string_view what) const {
    // A null record and a record without data both become a null pointer, so one test covers them
    // and short data. Bytes after the first four are ignored.
    const auto* data = record && record->GetResourceData() ? &*record->GetResourceData() : nullptr;
    if (!data || data->size() < 4) Fail(std::string(what) + " data shorter than 4 bytes");
    return nodebytes::U32(*data);
}

std::vector<float> EngineComponentNode::RecordFloats(const QCFDataBlocks& dataBlocks, std::string_view what,
                                                     std::size_t bytes) const {
    const auto record = GetRecord(dataBlocks);
    std::vector<float> v = record ? nodemeta::Floats(*record) : std::vector<float>{};
    // A light asks for 24 bytes: five floats make 20 and fail, six make 24 and pass. A missing
    // record counts as 0 bytes, and surplus floats are returned too.
    if (v.size() * 4 < bytes) {
        Fail(std::string(what) + " data of " + std::to_string(v.size() * 4) + " bytes, " + std::to_string(bytes) +
             " needed");
    }
    return v;
}

CachedObjectNode::CachedObjectNode(std::string name, std::uint32_t referenceID, engine::Object* existing)
    : EngineNodeBase(std::move(name), QCFResourceType::OBJECT, referenceID) {
    sceneObject_ = existing;
}

void CachedObjectNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*, const ResponsePtr&,
                                   PostInstallActions& postInstallActions, bool optimizedLoad) {
    // The null response means that children can build on the existing object but have no field or
    // slot to fill.
    DeserializeChildren(dataBlocks, nullptr, postInstallActions, optimizedLoad);
}

std::optional<EngineComponentNode::FieldRecord> EngineComponentNode::BeginFieldRecord(const QCFDataBlocks& dataBlocks,
                                                                                  std::string_view what, bool qualified) {
    if (isDeserialized_) return std::nullopt;
    isDeserialized_ = true;
    const auto record = GetRecord(dataBlocks);
    if (!record || !record->GetMetaData()) return std::nullopt;
    auto field = ProtocolBufferSerializer::DeserializeFieldData(*record->GetMetaData());
    if (!field) return std::nullopt;
    const std::string typeName = field->typeName.value_or("");
    const RegisteredType* type = qualified ? TypeRegistry::Shared().FindQualified(field->assemblyType, typeName)
                                           : TypeRegistry::Shared().Find(field->assemblyType, typeName);
    // A qualified lookup also demands a create function, so a type registered without one is
    // treated as unknown.
    if (!type || (qualified && !type->create)) {
        engine::Log::Warning("Content names the unknown " + std::string(what) + " " + typeName + "; skipped");
        return std::nullopt;
    }
    // The field data moves into the result, while the type is a borrowed pointer to the registry's
    // entry.
    return FieldRecord{std::move(*field), type};
}

} // namespace qv
