#pragma once
// One record of a container's node tree, with its child records in file order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contentfile/QCFResourceType.h"

namespace qv {

class NodeResource {
public:
    static constexpr const char* DEFAULT_NODE_NAME = "none";
    // Kept names (OBJECT and TRANSFORM records) longer than this make the file unreadable.
    static constexpr std::size_t NODE_NAME_BUFFER = 128;
    // The one nesting limit of node trees (the root is level 1): the reader refuses deeper trees
    // and building a tree's nodes, which recurses, allows exactly as many levels.
    static constexpr std::size_t MaxTreeDepth = 512;

    NodeResource() = default;
    NodeResource(std::int32_t numberOfChildren, QCFResourceType resourceType, std::uint32_t referenceID,
                 std::string nodeName)
        : numberOfChildren_(numberOfChildren),
          resourceType_(resourceType),
          referenceID_(referenceID),
          nodeName_(std::move(nodeName)) {}
    // Trees from files can be deep; children are released without recursion.
    ~NodeResource();
    NodeResource(const NodeResource&) = delete;
    NodeResource& operator=(const NodeResource&) = delete;

    // The child count as read from the file.
    std::int32_t GetNumberOfChildren() const { return numberOfChildren_; }
    QCFResourceType GetResourceType() const { return resourceType_; }
    std::uint32_t GetReferenceID() const { return referenceID_; }
    const std::string& GetNodeName() const { return nodeName_; }
    const std::vector<std::unique_ptr<NodeResource>>& ChildNodes() const { return childNodes_; }
    NodeResource& AddChild(std::unique_ptr<NodeResource> child);

private:
    std::int32_t numberOfChildren_ = 0;
    QCFResourceType resourceType_ = QCFResourceType::NONE;
    std::uint32_t referenceID_ = 0;
    std::string nodeName_ = DEFAULT_NODE_NAME;
    std::vector<std::unique_ptr<NodeResource>> childNodes_;
};

} // namespace qv
