// Loading a content file of textured meshes into engine objects, with and without an optimized load
// (which frees the CPU copies of meshes and textures once they are on the device).
#include <benchmark/benchmark.h>

#include <memory>

#include "contentfile/QCFFileLoader.h"
#include "engine/Mesh.h"
#include "engine/Scene.h"
#include "tools/qcf/QcfAssetBuilder.h"
#include "tools/qcf/QcfContentBuilder.h"

namespace {

using qv::tools::QcfAssetBuilder;
using qv::tools::QcfContentBuilder;

// 200 objects, each with a 32 x 32 grid mesh and a material with a 64 x 64 texture.
std::shared_ptr<const std::vector<std::uint8_t>> Scene() {
    // Built once, on the first call, and shared by both benchmark variants, so they load identical
    // bytes.
    static const auto bytes = [] {
        engine::Mesh grid("Grid");
        std::vector<engine::Vector3> v;
        std::vector<engine::Vector2> uv;
        std::vector<std::uint32_t> tri;
        for (int y = 0; y <= 32; ++y) {
            for (int x = 0; x <= 32; ++x) {
                v.push_back({x / 32.0f, y / 32.0f, 0});
                uv.push_back({x / 32.0f, y / 32.0f});
                // Vertices run to 32 inclusive, cells only to 31: 33 x 33 = 1089 vertices and 32 x
                // 32 x 2 = 2048 triangles.
                if (x < 32 && y < 32) {
                    const auto i = static_cast<std::uint32_t>(y * 33 + x);
                    // A row holds 33 vertices, so i + 33 is the vertex one row up. The cell at x =
                    // 1, y = 0 has i = 1 and gives triangles 1, 34, 35 and 1, 35, 2.
                    tri.insert(tri.end(), {i, i + 33, i + 34, i, i + 34, i + 1});
                }
            }
        }
        grid.SetVertices(v);
        grid.SetUv(uv);
        grid.SetTriangles(tri, 0);
        grid.RecalculateNormals();
        grid.RecalculateBounds();

        QcfContentBuilder b;
        QcfAssetBuilder a(b);
        for (int i = 0; i < 200; ++i) {
            const auto object = b.AddObject(b.Root(), "Tile");
            b.AddTransform(object, {static_cast<float>(i), 0, 0}, {0, 0, 0});
            const auto mesh = a.AddMesh(object, grid);
            qv::SerializedMaterial m;
            m.ShaderName = qv::SerializedShaderName{"Quorvane/QuorvaneMobile-Character-CG", std::nullopt};
            // The material is added before its texture because the texture hangs under it. Once
            // the texture has an id, the material is written again with "_MainTex" pointing there,
            // and last the mesh is linked to the material by id.
            const auto material = a.AddMaterial(mesh, m);
            const auto texture = a.AddTexture(material, 64, 64, 2, qv::tools::Bytes(64 * 64 * 4, 200));
            m.MaterialProperties = std::vector<qv::SerializedMaterial::Property>{
                {"_MainTex", QcfAssetBuilder::TextureProperty(b.IdOf(texture))}};
            a.SetMaterial(material, m);
            a.SetJson(mesh, "materialID", b.IdOf(material));
        }
        return std::make_shared<const std::vector<std::uint8_t>>(b.Build());
    }();
    return bytes;
}

void BM_LoadTexturedMeshes(benchmark::State& state) {
    const bool optimized = state.range(0) != 0;
    // Fetched before the loop, so building the content is not timed.
    const auto bytes = Scene();
    engine::Scene scene;
    for (auto _ : state) {
        qv::NodePtr root = qv::QCFFileLoader::LoadBytes(bytes, qv::QCFResourceType::ALL, false, optimized);
        benchmark::DoNotOptimize(root.get());
        // Inside the loop, so loaded objects do not pile up over the iterations; the measured time
        // therefore covers loading and destroying.
        root->Destroy(true);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes->size()));
}
BENCHMARK(BM_LoadTexturedMeshes)->Arg(0)->Arg(1)->ArgNames({"optimized"})->Unit(benchmark::kMillisecond);

} // namespace
