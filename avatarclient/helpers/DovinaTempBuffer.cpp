/*
 * Holds the scratch storage as function-local statics, each built on its first use and kept until
 * the process ends. Every call of an accessor returns the same object, so two pieces of code that
 * use the same element type share one list and overwrite each other's contents. The blend-shape
 * frame buffers come in two separate sets.
 */
#include "avatarclient/helpers/DovinaTempBuffer.h"

namespace qv {

namespace {

struct Triple {
    std::vector<engine::Vector3> v, n, t;

    // The spans cover the whole arrays, not just length: asking for 100 after 500 still gives 500
    // elements. Only growth fills with zeros; otherwise the values of the last use are still
    // there. Growth may also move the storage, which leaves spans from earlier calls dangling.
    DovinaTempBuffer::FrameBuffer Get(std::size_t length) {
        // Testing v alone is enough, as the three arrays are always resized together.
        if (v.size() < length) {
            v.assign(length, engine::Vector3{0.0f, 0.0f, 0.0f});
            n.assign(length, engine::Vector3{0.0f, 0.0f, 0.0f});
            t.assign(length, engine::Vector3{0.0f, 0.0f, 0.0f});
        }
        return {v, n, t};
    }
};

} // namespace

DovinaTempBuffer::List<engine::Vector2>& DovinaTempBuffer::Vector2() {
    static List<engine::Vector2> list;
    return list;
}
DovinaTempBuffer::List<engine::Vector3>& DovinaTempBuffer::Vector3() {
    // Room for a body mesh without a grow.
    static List<engine::Vector3> list(9963);
    return list;
}
DovinaTempBuffer::List<engine::Vector4>& DovinaTempBuffer::Vector4() {
    static List<engine::Vector4> list;
    return list;
}
DovinaTempBuffer::List<engine::BoneWeight>& DovinaTempBuffer::BoneWeight() {
    static List<engine::BoneWeight> list;
    return list;
}
DovinaTempBuffer::List<engine::Material*>& DovinaTempBuffer::Material() {
    static List<engine::Material*> list;
    return list;
}
DovinaTempBuffer::List<int>& DovinaTempBuffer::Int() {
    static List<int> list;
    return list;
}
DovinaTempBuffer::List<engine::Matrix4x4>& DovinaTempBuffer::Matrix4x4() {
    static List<engine::Matrix4x4> list;
    return list;
}

DovinaTempBuffer::FrameBuffer DovinaTempBuffer::GetBaseModelBlendShapeFrameBuffer(std::size_t baseModelVertexCount) {
    static Triple buffers;
    return buffers.Get(baseModelVertexCount);
}

DovinaTempBuffer::FrameBuffer DovinaTempBuffer::GetBlendShapeFrameBuffer(std::size_t length) {
    // A set apart from the base model's, so both can be filled at the same time.
    static Triple buffers;
    return buffers.Get(length);
}

} // namespace qv
