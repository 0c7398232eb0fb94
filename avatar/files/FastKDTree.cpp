#include "avatar/files/FastKDTree.h"

#include <cstring>

namespace qv {

namespace {

float Coordinate(const engine::Vector3& v, std::uint8_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

template <class T>
T Read(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T)); // records are little-endian, as this machine is
    return value;
}

template <class T>
void Put(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

} // namespace

FastKDTree::FastKDTree(std::span<const std::uint8_t> bytes) {
    const std::size_t count = bytes.size() / RecordSize;
    if (count > 32768) throw FormatError("a vertex tree holds more records than its indexes reach");
    datas_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = bytes.data() + i * RecordSize;
        KDTreeData& record = datas_[i];
        record.pivot = {Read<float>(at), Read<float>(at + 4), Read<float>(at + 8)};
        record.pivotIndex = Read<std::uint16_t>(at + 12);
        record.axis = at[14];
        record.leftIndex = Read<std::int16_t>(at + 15);
        record.rightIndex = Read<std::int16_t>(at + 17);
        if (record.axis > 2) throw FormatError("a vertex tree record splits on axis " + std::to_string(record.axis));
        for (std::int16_t child : {record.leftIndex, record.rightIndex}) {
            // Children come after their parent in a tree laid out from the root, so no path can loop.
            if (child != -1 && (child <= static_cast<std::int32_t>(i) || static_cast<std::size_t>(child) >= count)) {
                throw FormatError("a vertex tree record names the child " + std::to_string(child));
            }
        }
    }
}

int FastKDTree::FindNearest(const engine::Vector3& pt, float& bestDistance) const {
    int index = -1;
    if (datas_.empty()) return index;
    // An explicit stack: the depth is bounded by the record count, never by the call stack.
    struct Pending {
        std::int16_t record;
        float gate; // the far side is searched only while best > gate
    };
    std::vector<Pending> stack;
    stack.reserve(64);
    stack.push_back({0, -1.0f});
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        if (!(bestDistance > next.gate)) continue;
        const KDTreeData& record = datas_[static_cast<std::size_t>(next.record)];
        const engine::Vector3 d{pt.x - record.pivot.x, pt.y - record.pivot.y, pt.z - record.pivot.z};
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance < bestDistance) {
            bestDistance = distance;
            index = record.pivotIndex;
        }
        const float diff = Coordinate(pt, record.axis) - Coordinate(record.pivot, record.axis);
        const std::int16_t nearChild = diff <= 0.0f ? record.leftIndex : record.rightIndex;
        const std::int16_t farChild = diff <= 0.0f ? record.rightIndex : record.leftIndex;
        // The near side is searched first, so it goes on the stack last.
        if (farChild >= 0) stack.push_back({farChild, diff * diff});
        if (nearChild >= 0) stack.push_back({nearChild, -1.0f});
    }
    return index;
}

void FastKDTree::WriteRecord(std::vector<std::uint8_t>& out, const KDTreeData& record) {
    Put(out, record.pivot.x);
    Put(out, record.pivot.y);
    Put(out, record.pivot.z);
    Put(out, record.pivotIndex);
    out.push_back(record.axis);
    Put(out, record.leftIndex);
    Put(out, record.rightIndex);
}

} // namespace qv
