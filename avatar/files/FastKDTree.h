#pragma once
// The packed KD tree of the base body's vertices: 19-byte little-endian records (pivot x, y, z as
// float32, the vertex index as uint16, the split axis as uint8, the left and right child record
// indexes as int16, -1 for none), record 0 the root. A tree whose records name a child outside
// it, an axis above 2 or a record twice on one path is refused.
#include "engine/Vector3.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace qv {

class FastKDTree {
public:
    static constexpr std::size_t RecordSize = 19;

    struct KDTreeData {
        engine::Vector3 pivot;
        std::uint16_t pivotIndex = 0;
        std::uint8_t axis = 0;
        std::int16_t leftIndex = -1;
        std::int16_t rightIndex = -1;
    };

    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Throws FormatError for a tree that does not hold together.
    explicit FastKDTree(std::span<const std::uint8_t> bytes);

    // The vertex index nearest to pt among points closer than the squared bound, which is lowered
    // to the squared distance found; -1 when none is.
    int FindNearest(const engine::Vector3& pt, float& bestDistance) const;
    int FindNearest(const engine::Vector3& pt) const {
        float bound = 1e9f;
        return FindNearest(pt, bound);
    }

    const std::vector<KDTreeData>& datas() const { return datas_; }
    static void WriteRecord(std::vector<std::uint8_t>& out, const KDTreeData& record);

private:
    std::vector<KDTreeData> datas_;
};

} // namespace qv
