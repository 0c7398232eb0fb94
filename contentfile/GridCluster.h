#pragma once
// One cluster of a scene's walkable grid: its serialized bytes and, once decoded, the head unit of its graph.
// The head keeps every unit of the graph alive.
#include <cstdint>
#include <memory>
#include <vector>

#include "contentfile/SerializedTypes.h"

namespace qv {

class GridCluster {
public:
    using Bytes = std::vector<std::uint8_t>;

    GridCluster() = default;
    virtual ~GridCluster() = default;

    virtual void SetBytes(Bytes bytes) { serializedRepresentation_ = std::make_shared<const Bytes>(std::move(bytes)); }
    // Null when no bytes were given. Shared so that a decoding thread can hold them on its own.
    virtual std::shared_ptr<const Bytes> GetBytes() const { return serializedRepresentation_; }
    virtual void SetHead(std::shared_ptr<GridUnit> head) { head_ = std::move(head); }
    virtual std::shared_ptr<GridUnit> Gethead() const { return head_; }
    // Drops the bytes and the head.
    virtual void Destroy() {
        serializedRepresentation_.reset();
        head_.reset();
    }
    virtual void Update() {}

private:
    std::shared_ptr<const Bytes> serializedRepresentation_;
    std::shared_ptr<GridUnit> head_;
};

} // namespace qv
