// The objects of asset archives. The first byte picks the parser: a "mesh" asset's bytes, or an
// "object" asset's text in an archive beside the fixture's mesh, material and textures. A mesh
// reads or is refused with a reason, and one that reads writes back to the same bytes; an object is
// made or refused with a reason, and one that is made instantiates every node, each renderer with
// its mesh and as many bones as bind poses (or none).
#include "fuzz/FuzzSupport.h"

#include "engine/ArchiveMesh.h"
#include "engine/ArchiveObjects.h"
#include "engine/AssetArchive.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "tools/archive/ArchiveObjectWriter.h"
#include "tools/archive/AssetArchiveWriter.h"

#include <new>
#include <string>

namespace {

void Mesh(std::span<const std::uint8_t> bytes) {
    try {
        const engine::ArchiveMesh mesh = engine::ArchiveMesh::Read(bytes, "fuzz");
        const auto written = engine::ArchiveMesh::Write(*mesh.mesh, mesh.boneNames);
        qvfuzz::Check(written.size() == bytes.size() && std::equal(written.begin(), written.end(), bytes.begin()), "a mesh writes back to other bytes");
    } catch (const engine::AssetArchiveError& error) {
        qvfuzz::Check(error.what()[0] != '\0', "a mesh was refused without a reason");
    }
}

void Object(std::span<const std::uint8_t> bytes) {
    // The fixture's assets, with the input as one more object.
    static const std::vector<std::uint8_t> golden = qv::tools::ArchiveObjectWriter::GoldenObject();
    auto base = engine::AssetArchive::LoadFromMemory(golden, "golden");
    qv::tools::AssetArchiveWriter writer;
    for (const std::string& name : base->GetAllAssetNames()) {
        const engine::ArchiveAsset* asset = base->FindAsset(name);
        writer.AddAsset(asset->name, asset->type, asset->bytes);
    }
    base->Unload(true);
    writer.AddAsset("fuzz", "object", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    auto archive = engine::AssetArchive::LoadFromMemory(writer.Build(), "fuzz");
    std::shared_ptr<engine::ArchiveObject> object;
    try {
        object = engine::ArchiveObjects::LoadObject(*archive, "fuzz");
    } catch (const engine::AssetArchiveError& error) {
        qvfuzz::Check(error.what()[0] != '\0', "an object was refused without a reason");
    }
    if (object) {
        qvfuzz::Check(!object->nodes.empty() && object->nodes.size() <= engine::ArchiveObjects::kMaxNodes, "an object has too many nodes");
        engine::Scene scene;
        engine::Object* root = engine::ArchiveObjects::Instantiate(scene, *object, nullptr);
        qvfuzz::Check(root != nullptr && scene.ObjectCount() == object->nodes.size(), "an instance lacks nodes");
        for (auto* renderer : root->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
            qvfuzz::Check(renderer->SharedMesh() != nullptr, "a renderer has no mesh");
            qvfuzz::Check(renderer->BoneCount() == 0 || renderer->BoneCount() == renderer->SharedMesh()->Bindposes().size(),
                          "a renderer's bones do not match its bind poses");
        }
    }
    object.reset();
    archive->Unload(true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> body(data + 1, size - 1);
    try {
        if (data[0] & 1) {
            Object(body);
        } else {
            Mesh(body);
        }
    } catch (const std::bad_alloc&) {
        qvfuzz::Fail("allocation failed: a size or count was not bounded");
    }
    return 0;
}
