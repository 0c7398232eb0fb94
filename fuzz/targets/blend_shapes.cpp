// The base body's blend shapes in the kit's binary form: data is read or refused with a reason; a
// list read writes back to the same bytes it came from (up to the end of what was read) and
// attaches to a mesh large enough for its indexes.
#include "fuzz/FuzzSupport.h"

#include "avatar/files/DovinaBlendShape.h"
#include "engine/Mesh.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<qv::DovinaBlendShape::Item> items;
    try {
        items = qv::DovinaBlendShape::BytesToBlendShapeItems({data, size});
    } catch (const qv::DovinaBlendShape::FormatError& error) {
        qvfuzz::Check(error.what()[0] != '\0', "blend shapes were refused without a reason");
        return 0;
    }
    std::vector<std::uint8_t> written;
    const auto count = static_cast<std::uint32_t>(items.size());
    for (int i = 0; i < 4; ++i) written.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    for (const auto& item : items) item.WriteTo(written);
    qvfuzz::Check(written.size() <= size && std::equal(written.begin(), written.end(), data), "blend shapes do not write back the same");
    int highest = -1;
    for (const auto& item : items) {
        for (auto index : item.Indexes) highest = std::max(highest, index);
    }
    if (highest >= 4096) return 0;
    engine::Mesh mesh;
    mesh.SetVertices(std::vector<engine::Vector3>(static_cast<std::size_t>(highest + 1)));
    for (const auto& item : items) {
        // A second shape of one name cannot be a new shape of the mesh.
        const bool repeated = mesh.GetBlendShapeIndex(item.names.Name) >= 0;
        try {
            item.AttachBlendShape(mesh);
        } catch (const qv::DovinaBlendShape::FormatError&) {
            qvfuzz::Check(repeated || std::any_of(item.Indexes.begin(), item.Indexes.end(), [](int i) { return i < 0; }),
                          "a blend shape within the mesh was refused");
        }
    }
    return 0;
}
