#pragma once
// The kit's process-wide scratch lists and arrays, so that per-frame mesh work allocates nothing
// once they are large enough: a list's count is set without touching elements and its storage is
// written in place. Borrowed for one operation at a time on the main thread; never kept.
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <vector>

namespace engine {
class Material;
}

namespace qv {

class DovinaTempBuffer {
public:
    template <class T>
    class List {
    public:
        explicit List(std::size_t capacity = 0) : storage_(capacity) {}
        std::size_t Count() const { return count_; }
        std::size_t Capacity() const { return storage_.size(); }
        std::span<const T> Items() const { return {storage_.data(), count_}; }

    private:
        friend class DovinaTempBuffer;
        std::vector<T> storage_;
        std::size_t count_ = 0;
    };

    static List<engine::Vector2>& Vector2();
    static List<engine::Vector3>& Vector3();
    static List<engine::Vector4>& Vector4();
    static List<engine::BoneWeight>& BoneWeight();
    static List<engine::Material*>& Material();
    static List<int>& Int();
    static List<engine::Matrix4x4>& Matrix4x4();

    // Sets the count; std::length_error "invalid size to resize." above the capacity.
    template <class T>
    static void ResizeList(List<T>& list, std::size_t size) {
        if (size == list.count_) return;
        if (size > list.storage_.size()) throw std::length_error("invalid size to resize.");
        list.count_ = size;
    }
    // Grows the capacity to exactly count when it is smaller (elements kept), then sets the count.
    template <class T>
    static void EnsureListElemCount(List<T>& list, std::size_t count) {
        if (list.storage_.size() < count) list.storage_.resize(count);
        ResizeList(list, count);
    }
    // The whole backing storage (its length is the capacity).
    template <class T>
    static std::span<T> ExtractArrayFromListT(List<T>& list) {
        return {list.storage_.data(), list.storage_.size()};
    }

    struct FrameBuffer {
        std::span<engine::Vector3> vertices, normals, tangents;
    };
    // Three zero-filled arrays of at least the base body's vertex count, replaced together when shorter.
    static FrameBuffer GetBaseModelBlendShapeFrameBuffer(std::size_t baseModelVertexCount);
    static FrameBuffer GetBlendShapeFrameBuffer(std::size_t length);
};

} // namespace qv
