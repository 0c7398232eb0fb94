#pragma once
// A node of a loaded content file's tree: one per node record, typed by its kind. Deserializing the tree
// depth-first builds the engine objects, components and values the records stand for.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contentfile/AssetResource.h"
#include "contentfile/NodeResource.h"
#include "contentfile/QCFDataBlocks.h"
#include "contentfile/QCFResourceType.h"
#include "contentfile/ResourceResponse.h"
#include "contentfile/SerializedTypes.h"
#include "engine/Json.h"
#include "engine/Object.h"
#include "engine/Ref.h"

namespace qv {

struct RegisteredType;

class EngineNodeBase;
// Run in order after the whole tree is deserialized, each with the top node of the tree.
using PostInstallAction = std::function<void(EngineNodeBase& root)>;
using PostInstallActions = std::vector<PostInstallAction>;
using NodePtr = std::unique_ptr<EngineNodeBase>;

class EngineNodeBase {
public:
    // Levels of nodes (the top node is level 1) beyond this end the load: each level is a call on
    // the stack. The same limit as the reader's, so every tree that reads can be built.
    static constexpr int MaxDeserializeDepth = static_cast<int>(NodeResource::MaxTreeDepth);

    EngineNodeBase(std::string name, QCFResourceType resourceType, std::uint32_t referenceID);
    // Releases the subtree without recursion. Engine objects are released by Destroy, not here.
    virtual ~EngineNodeBase();
    EngineNodeBase(const EngineNodeBase&) = delete;
    EngineNodeBase& operator=(const EngineNodeBase&) = delete;

    virtual const std::vector<NodePtr>& ChildNodes() const { return children_; }
    virtual EngineNodeBase* ParentNode() const { return parentNode_; }
    virtual void AddChildNode(NodePtr node);
    virtual void SetParent(EngineNodeBase* node) { parentNode_ = node; }
    virtual engine::Json GetJSONRepresentation() const;
    virtual std::uint32_t GetReferenceID() const { return referenceID_; }
    virtual const std::string& GetName() const { return name_; }
    virtual QCFResourceType GetResourceType() const { return resourceType_; }
    virtual engine::Object* GetSceneObject() const { return sceneObject_.Get(); }
    virtual engine::Transform* GetTransform() const { return transform_.Get(); }
    virtual engine::Object* InstantiateContent() { return nullptr; }
    // The asset the node made (material, texture, audio clip), for identity searches; null for other kinds.
    virtual const void* GetObject() const { return nullptr; }
    virtual bool IsActive() const;
    virtual void SetActive(bool toggle);
    virtual void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode,
                             const ResponsePtr& resourceResponse, PostInstallActions& postInstallActions,
                             bool optimizedLoad) = 0;
    virtual void Destroy(bool editorMode);
    virtual void Reconstruct() {}
    // The class name, for the JSON representation and logs.
    virtual const char* NodeClassName() const = 0;

    EngineNodeBase* GetChildNodeByType(QCFResourceType kind) const;
    void ToggleNode(bool enabled) { nodeEnabled_ = enabled; }
    bool NodeEnabled() const { return nodeEnabled_; }

    // Depth first, a node before its children, children in order.
    static EngineNodeBase* FindNodeWithName(EngineNodeBase* current, std::string_view name);
    static void FindNodesWithType(EngineNodeBase* current, std::vector<EngineNodeBase*>& foundNodes,
                                  QCFResourceType kind);
    static EngineNodeBase* FindNodeWithObject(EngineNodeBase* current, const void* obj);
    // Follows ParentNode up from `node`.
    static EngineNodeBase* TopOf(EngineNodeBase* node);

protected:
    // Deserializes the children in order with this node as parent; refuses nesting beyond MaxDeserializeDepth.
    // `afterEach` runs after each child (collections advance their slot there).
    void DeserializeChildren(const QCFDataBlocks& dataBlocks, const ResponsePtr& response,
                             PostInstallActions& postInstallActions, bool optimizedLoad,
                             const std::function<void()>& afterEach = {});
    // The node's record in the block of its own kind; null when there is none.
    std::shared_ptr<AssetResource> GetRecord(const QCFDataBlocks& dataBlocks) const;
    [[noreturn]] void Fail(const std::string& reason) const;
    std::string Describe() const;

    std::uint32_t referenceID_;
    std::string name_;
    QCFResourceType resourceType_;
    // Null once destroyed, also from outside the tree (with a parent object, say).
    engine::Ref<engine::Object> sceneObject_;
    engine::Ref<engine::Transform> transform_;
    bool nodeEnabled_ = true;
    std::vector<NodePtr> children_;
    EngineNodeBase* parentNode_ = nullptr;
};

// Base of every kind that reads a record of its own: deserialized once even when reached twice.
class EngineComponentNode : public EngineNodeBase {
public:
    using EngineNodeBase::EngineNodeBase;
    // Throws std::logic_error: every kind overrides it.
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    bool IsDeserialized() const { return isDeserialized_; }

protected:
    // Hands a value to the context the parent gave: the current array slot, or the named field.
    static void StoreValue(const ResponsePtr& response, bool arrayItem, std::string_view fieldName,
                           const std::any& value);
    // The same; a named field takes the value over instead of copying it.
    static void StoreValue(const ResponsePtr& response, bool arrayItem, std::string_view fieldName, std::any&& value);
    // The record's field description at the first deserialization and when its type is
    // registered (the type is found qualified by assembly when asked); otherwise none, after a
    // warning naming `what` for an unknown type.
    struct FieldRecord {
        SerializedFieldData field;
        const RegisteredType* type = nullptr;
    };
    std::optional<FieldRecord> BeginFieldRecord(const QCFDataBlocks& dataBlocks, std::string_view what,
                                                bool qualified = false);
    // The parent's engine object; none, after a warning that this node is skipped, when the parent has none.
    engine::Object* ParentObjectOrWarn(EngineNodeBase* parentNode) const;
    // The same at the first deserialization, which it marks; none when the node was deserialized before.
    engine::Object* BeginOnParentObject(EngineNodeBase* parentNode);
    // The record's metadata as JSON (nodemeta::Parse); text that is not JSON ends the load, naming `what`.
    engine::Json ParseMetadata(const AssetResource& record, std::string_view what) const;
    // The reference id a pointer record's data starts with (little-endian uint32); a record without those
    // 4 bytes ends the load, naming `what`.
    std::uint32_t PointerTarget(const AssetResource* record, std::string_view what) const;
    // The record's data as floats (nodemeta::Floats); fewer than `bytes` bytes of them end the load, naming `what`.
    std::vector<float> RecordFloats(const QCFDataBlocks& dataBlocks, std::string_view what, std::size_t bytes) const;
    bool isDeserialized_ = false;
};

// An object node bound to an engine object that exists already: it only deserializes its children onto it.
class CachedObjectNode : public EngineNodeBase {
public:
    CachedObjectNode(std::string name, std::uint32_t referenceID, engine::Object* existing);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "CachedObjectNode"; }
};

} // namespace qv
