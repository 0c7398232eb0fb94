/*
 * Builds one skinned mesh from the body renderer and the worn item renderers, shows it in their
 * place, and can switch back. Execute sizes the buffers in Prepare, opens a scope that takes the
 * context out of animation, then lets Merge fill the buffers through AddRenderer and hand them to
 * a new mesh. The vertex, material and submesh offsets are shared write cursors, and the writes
 * fit only because Prepare and Merge skip the same renderers. The body goes in first, so its
 * vertices start at 0, which the facial shapes rely on. Restore works from the list that the last
 * completed Merge recorded.
 */
#include "avatar/periphery/DovinaContextCombiner.h"

#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {

namespace {

// Tangents from the texture coordinates of each triangle, as a mesh without them needs.
std::vector<engine::Vector4> ComputeTangents(const engine::Mesh& mesh) {
    const auto& v = mesh.Vertices();
    const auto& uv = mesh.Uv();
    const auto& n = mesh.Normals();
    // Each triangle adds to the sums of its three corners, so a shared vertex blends its
    // triangles. If the texture coordinates don't match the vertex count, the sums stay zero and
    // the result is (1, 0, 0, 1) throughout.
    std::vector<engine::Vector3> sum(v.size(), engine::Vector3::Zero()), bitangent(v.size(), engine::Vector3::Zero());
    if (uv.size() == v.size()) {
        for (int s = 0; s < mesh.SubMeshCount(); ++s) {
            const auto& t = mesh.GetTriangles(s);
            for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
                const std::uint32_t a = t[i], b = t[i + 1], c = t[i + 2];
                if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
                const engine::Vector3 e1 = v[b] - v[a], e2 = v[c] - v[a];
                const float s1 = uv[b].x - uv[a].x, s2 = uv[c].x - uv[a].x, t1 = uv[b].y - uv[a].y, t2 = uv[c].y - uv[a].y;
                // Near zero the triangle has no area in texture space and the division below would
                // blow up, so it adds nothing. With edges (1,0,0) and (0,1,0) and coordinate steps
                // (1,0) and (0,1), det is 1, the tangent (1,0,0) and the bitangent (0,1,0).
                const float det = s1 * t2 - s2 * t1;
                if (std::fabs(det) < 1e-12f) continue;
                const float r = 1.0f / det;
                const engine::Vector3 tangent = (e1 * t2 - e2 * t1) * r, bi = (e2 * s1 - e1 * s2) * r;
                for (std::uint32_t k : {a, b, c}) {
                    sum[k] += tangent;
                    bitangent[k] += bi;
                }
            }
        }
    }
    std::vector<engine::Vector4> out(v.size(), engine::Vector4{1, 0, 0, 1});
    for (std::size_t i = 0; i < v.size(); ++i) {
        const engine::Vector3 normal = i < n.size() ? n[i] : engine::Vector3::Forward();
        // Removes the part along the normal so the tangent lies in the surface; if nothing is
        // left, the default stays rather than normalizing a zero vector.
        engine::Vector3 t = sum[i] - normal * engine::Vector3::Dot(normal, sum[i]);
        if (t.SqrMagnitude() < 1e-12f) continue;
        t = t.Normalized();
        // The sign records mirrored texture coordinates. With normal (0,0,1), tangent (1,0,0) and
        // bitangent (0,1,0) it is 1; flipping the x coordinate turns the tangent to (-1,0,0) and
        // the sign to -1.
        const float w = engine::Vector3::Dot(engine::Vector3::Cross(normal, t), bitangent[i]) < 0.0f ? -1.0f : 1.0f;
        out[i] = {t.x, t.y, t.z, w};
    }
    return out;
}

// Packs the handle into one map key, generation in the high 32 bits and slot in the low:
// generation 2, slot 5 gives 0x200000005. Missing bones share the all-ones key.
std::uint64_t BoneKey(const engine::Transform* bone) {
    if (!bone) return ~std::uint64_t{0};
    const engine::HandleId id = bone->GetObject().Handle();
    return (static_cast<std::uint64_t>(id.generation) << 32) | id.slot;
}

// Exact comparison on purpose of sharing: a tiny difference costs one more bone entry, while a
// tolerance would skin vertices with a slightly different bind pose.
bool SameMatrix(const engine::Matrix4x4& a, const engine::Matrix4x4& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (a.m(r, c) != b.m(r, c)) return false;
        }
    }
    return true;
}

} // namespace

// The body renderer is looked up once, here. With no context both references stay empty, and
// Execute and Restore return at their first check.
DovinaContextCombiner::DovinaContextCombiner(IDovinaCombinerContext* context) {
    if (!context) return;
    _context = engine::Ref<IDovinaCombinerContext>(context);
    _root = engine::Ref<engine::SkinnedMeshRenderer>(context->BodyRenderer());
}

DovinaContextCombiner::~DovinaContextCombiner() { Dispose(); }

// The renderer holds a plain pointer to the mesh owned here, so it must let go before the mesh is
// freed. A different mesh set on it since then is left alone.
void DovinaContextCombiner::Dispose() {
    if (engine::SkinnedMeshRenderer* combined = combinedSKMR.Get(); combined && combined->SharedMesh() == new_mesh.get()) {
        combined->SetSharedMesh(nullptr);
    }
    new_mesh.reset();
}

// Needs a live context, context transform and body renderer, which Execute checks beforehand.
void DovinaContextCombiner::Prepare() {
    engine::SkinnedMeshRenderer* root = _root.Get();
    engine::Transform* contextTransform = Context()->ContextTransform();
    // The combined renderer is made once and reused by later merges, so settings copied from the
    // body here are not refreshed afterwards.
    if (!combinedSKMR.Get()) {
        engine::Object* object = contextTransform->GetObject().GetScene().CreateObject(root->GetObject().Name(), nullptr);
        auto* combined = object->AddComponent<engine::SkinnedMeshRenderer>();
        combined->SetQuality(root->Quality());
        combined->SetUpdateWhenOffscreen(root->UpdateWhenOffscreen());
        combined->SetLightProbes(root->LightProbes());
        combined->SetReflectionProbes(root->ReflectionProbes());
        combined->SetShadowCasting(root->ShadowCasting());
        combined->SetReceiveShadows(root->ReceiveShadows());
        combined->SetSkinnedMotionVectors(root->SkinnedMotionVectors());
        combined->SetMotionVectors(root->MotionVectors());
        combined->SetAllowOcclusionWhenDynamic(root->AllowOcclusionWhenDynamic());
        object->GetTransform().SetParent(contextTransform, false);
        object->GetTransform().SetAsFirstSibling();
        object->SetLayer(root->GetObject().Layer());
        combinedSKMR = engine::Ref<engine::SkinnedMeshRenderer>(combined);
    }
    // The body must be the first entry: AttachFacialBlendShapes writes its deltas from vertex 0.
    _skmrs.clear();
    _skmrs.emplace_back(root);
    for (engine::SkinnedMeshRenderer* worn : Context()->WornItemRenderers()) {
        if (worn) _skmrs.emplace_back(worn);
    }
    // These totals fix the buffer sizes. AddRenderer writes at running offsets without growing the
    // vertex, material or submesh buffers, so this filter has to stay the same as the one in
    // Merge.
    std::size_t vertices = 0, subMeshes = 0, materials = 0, bones = 0;
    for (const auto& ref : _skmrs) {
        engine::SkinnedMeshRenderer* r = ref.Get();
        if (!r || r == combinedSKMR.Get() || !r->SharedMesh()) continue;
        vertices += static_cast<std::size_t>(r->SharedMesh()->VertexCount());
        subMeshes += static_cast<std::size_t>(r->SharedMesh()->SubMeshCount());
        materials += r->SharedMaterials().size();
        bones += r->BoneCount();
    }
    _bones.clear();
    _bones.reserve(bones);
    _bindPoses.clear();
    _bindPoses.reserve(bones);
    _boneIndexMap.clear();
    // The fill values matter: AddRenderer leaves normals or texture coordinates untouched when a
    // mesh's count doesn't match its vertices, and those vertices then keep zeros.
    _vertices.assign(vertices, engine::Vector3::Zero());
    _normals.assign(vertices, engine::Vector3::Zero());
    _uvs.assign(vertices, engine::Vector2{0, 0});
    _tangents.assign(vertices, engine::Vector4{1, 0, 0, 1});
    _boneWeights.assign(vertices, engine::BoneWeight{});
    _materials.assign(materials, nullptr);
    _subMeshes.assign(subMeshes, {});
    _vertexOffset = _materialOffset = _subMeshOffset = 0;
}

// Saves the animation state and bones, then detaches the controller, disables the context and sets
// the body bones to unit scale, so the bake in Merge sees unscaled bones. The returned scope
// undoes this.
DovinaDisposableScope DovinaContextCombiner::OpenMergeScope() {
    IDovinaCombinerContext* context = Context();
    engine::Ref<IDovinaCombinerContext> contextRef = _context;
    engine::Animator* animator = context->AnimationComponent();
    std::shared_ptr<const engine::AnimatorController> controller = animator ? animator->SharedController() : nullptr;
    std::optional<engine::AnimatorStateInfo> state;
    if (controller) state = animator->GetCurrentAnimatorStateInfo(0);
    if (animator) animator->SetController(nullptr);
    // Has to come before the scale loop below, or the stored bones would already hold the unit
    // scales.
    auto bones = std::make_shared<DovinaDisposableScope>(context->StoreBodyBones());
    context->SetContextEnabled(false);
    for (engine::Transform* bone : context->BodyBones()) {
        if (bone) bone->SetLocalScale(engine::Vector3::One());
    }
    engine::Ref<engine::Animator> animatorRef(animator);
    // Holds references, so a context or animator destroyed in the meantime is skipped. The state
    // is replayed on layer 0 at its saved time, for example 0.4 through the clip, and evaluated
    // with a zero step; the bones are put back last so that this evaluation cannot overwrite them.
    return DovinaDisposableScope([contextRef, animatorRef, controller, state, bones] {
        if (IDovinaCombinerContext* c = contextRef.Get()) c->SetContextEnabled(true);
        if (engine::Animator* a = animatorRef.Get()) {
            a->SetController(controller);
            if (controller && state) {
                a->Play(state->fullPathHash, 0, state->normalizedTime);
                a->Update(0.0f);
            }
        }
        bones->Dispose();
    });
}

void DovinaContextCombiner::Execute() {
    if (!Context() || !_root.Get() || !Context()->ContextTransform()) return;
    Prepare();
    // Kept as a local so that leaving the function, normally or by an exception from Merge, puts
    // the context back.
    DovinaDisposableScope scope = OpenMergeScope();
    Merge();
}

// Appends one renderer at the current offsets. The renderer must have a mesh, which the loop in
// Merge ensures, and must have been counted by Prepare.
void DovinaContextCombiner::AddRenderer(engine::SkinnedMeshRenderer& renderer, const engine::Mesh* bakedPositions) {
    const engine::Mesh& mesh = *renderer.SharedMesh();
    const std::size_t count = static_cast<std::size_t>(mesh.VertexCount());
    const engine::Matrix4x4 identity = engine::Matrix4x4::Identity();
    // Baked positions are used only if they match the mesh vertex for vertex; otherwise the mesh's
    // own positions go in. Normals, tangents and weights come from the shared mesh either way.
    const auto& positions = bakedPositions && bakedPositions->Vertices().size() == count ? bakedPositions->Vertices() : mesh.Vertices();
    MeshBakingUtilities::CopyVerts(positions, _vertices, _vertexOffset, identity);
    if (mesh.Uv().size() == count) MeshBakingUtilities::CopyUV(mesh.Uv(), _uvs, _vertexOffset);
    if (mesh.Normals().size() == count) std::copy(mesh.Normals().begin(), mesh.Normals().end(), _normals.begin() + static_cast<std::ptrdiff_t>(_vertexOffset));
    const std::vector<engine::Vector4> computed = mesh.Tangents().size() == count ? std::vector<engine::Vector4>{} : ComputeTangents(mesh);
    const auto& tangents = computed.empty() ? mesh.Tangents() : computed;
    std::copy(tangents.begin(), tangents.end(), _tangents.begin() + static_cast<std::ptrdiff_t>(_vertexOffset));

    const std::vector<engine::Transform*> bones = renderer.Bones();
    const auto& bindPoses = mesh.Bindposes();
    // Maps this renderer's bone numbers to numbers in the merged list, for the weight remapping
    // further down.
    std::vector<int> merged(bones.size(), 0);
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const std::uint64_t key = BoneKey(bones[b]);
        const engine::Matrix4x4 bindPose = b < bindPoses.size() ? bindPoses[b] : engine::Matrix4x4::Identity();
        auto it = _boneIndexMap.find(key);
        // A bone is shared only if its bind pose also agrees, since one merged entry carries one
        // bind pose. The map remembers the latest entry per bone: poses P, Q, P on the same bone
        // give three entries, not two.
        if (it != _boneIndexMap.end() && SameMatrix(_bindPoses[static_cast<std::size_t>(it->second)], bindPose)) {
            merged[b] = it->second;
            continue;
        }
        const int index = static_cast<int>(_bones.size());
        _boneIndexMap[key] = index;
        _bones.push_back(bones[b]);
        _bindPoses.push_back(bindPose);
        merged[b] = index;
    }

    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        std::vector<std::uint32_t> triangles = mesh.GetTriangles(s);
        // Triangle indexes count from the mesh's own first vertex, so they move by the vertices
        // already placed: index 7 at offset 1000 becomes 1007.
        for (auto& index : triangles) index += static_cast<std::uint32_t>(_vertexOffset);
        _subMeshes[_subMeshOffset++] = std::move(triangles);
    }
    const auto& materials = renderer.SharedMaterials();
    // Materials are packed by their own count, with a cursor separate from the submesh one.
    std::copy(materials.begin(), materials.end(), _materials.begin() + static_cast<std::ptrdiff_t>(_materialOffset));

    const auto& weights = mesh.BoneWeights();
    // A negative or out-of-range bone number becomes merged bone 0, which keeps the stored index
    // within the list when there are any bones.
    auto remap = [&](int index) { return index >= 0 && static_cast<std::size_t>(index) < merged.size() ? merged[static_cast<std::size_t>(index)] : 0; };
    for (std::size_t i = 0; i < weights.size() && i < count; ++i) {
        engine::BoneWeight w = weights[i];
        w.boneIndex0 = remap(w.boneIndex0);
        w.boneIndex1 = remap(w.boneIndex1);
        w.boneIndex2 = remap(w.boneIndex2);
        w.boneIndex3 = remap(w.boneIndex3);
        _boneWeights[_vertexOffset + i] = w;
    }
    // Advanced only now, because the copies, triangles and weights above all use the old offset.
    // The submesh cursor has already moved in its loop.
    _vertexOffset += count;
    _materialOffset += materials.size();
}

// Gives the merged mesh the body's facial shapes and reports an index for each name. With shapes
// smile (facial), slim (not facial) and blink (facial), smile gets 0, slim 10001 and blink 1.
void DovinaContextCombiner::AttachFacialBlendShapes(engine::Mesh& mesh, const engine::Mesh& bodyMesh) {
    const auto& names = Context()->BaseModelBlendShapeNames();
    const std::size_t total = _vertices.size();
    const std::size_t bodyCount = static_cast<std::size_t>(bodyMesh.VertexCount());
    std::unordered_map<std::string, int> indexes;
    int next = 0;
    for (int j = 0; j < bodyMesh.BlendShapeCount() && static_cast<std::size_t>(j) < names.size(); ++j) {
        const std::string& name = names[static_cast<std::size_t>(j)];
        if (!Context()->IsFacialExpression(name)) {
            indexes[name] = j + BakedShapeIndexBase;
            continue;
        }
        const auto& frames = bodyMesh.BlendShapes()[static_cast<std::size_t>(j)].frames;
        // A shape without frames gets neither a shape nor an index, so next stays in step with the
        // shapes really added to the fresh mesh.
        if (frames.empty()) continue;
        const engine::BlendShapeFrame& frame = frames.front();
        // Deltas must cover the whole merged mesh. Only the leading body range is filled; worn
        // item vertices keep zero and don't move with the face.
        std::vector<engine::Vector3> dv(total, engine::Vector3::Zero()), dn(total, engine::Vector3::Zero()), dt(total, engine::Vector3::Zero());
        auto place = [&](const std::vector<engine::Vector3>& from, std::vector<engine::Vector3>& to) {
            std::copy_n(from.begin(), std::min(from.size(), bodyCount), to.begin());
        };
        place(frame.deltaVertices, dv);
        place(frame.deltaNormals, dn);
        place(frame.deltaTangents, dt);
        mesh.AddBlendShapeFrame(name, 100.0f, std::move(dv), std::move(dn), std::move(dt));
        indexes[name] = next++;
    }
    if (engine::SkinnedMeshRenderer* combined = combinedSKMR.Get()) Context()->BuildExpressionCache(*combined, indexes, originalBlendShapeWeights);
}

// Without a body mesh it returns before changing what is shown. The body's current shape weights
// are recorded first and go to the expression cache later.
void DovinaContextCombiner::Merge() {
    engine::SkinnedMeshRenderer* body = _root.Get();
    engine::SkinnedMeshRenderer* combined = combinedSKMR.Get();
    const engine::Mesh* bodyMesh = body->SharedMesh();
    if (!bodyMesh || !combined) return;
    originalBlendShapeWeights.assign(static_cast<std::size_t>(bodyMesh->BlendShapeCount()), 0.0f);
    for (int i = 0; i < bodyMesh->BlendShapeCount(); ++i) originalBlendShapeWeights[static_cast<std::size_t>(i)] = body->GetBlendShapeWeight(i);
    engine::Mesh baked("BAKED_BODY");
    body->BakeMesh(baked);

    for (const auto& ref : _skmrs) {
        engine::SkinnedMeshRenderer* r = ref.Get();
        if (!r || r == combined || !r->SharedMesh()) continue;
        // Only the body is given baked positions; worn items use the positions of their shared
        // meshes.
        AddRenderer(*r, r == body ? &baked : nullptr);
    }

    auto mesh = std::make_unique<engine::Mesh>(CombinedMeshName);
    mesh->SetVertices(_vertices);
    mesh->SetUv(_uvs);
    mesh->SetNormals(_normals);
    mesh->SetTangents(_tangents);
    mesh->SetBoneWeights(_boneWeights);
    mesh->SetBindposes(_bindPoses);
    mesh->SetSubMeshCount(static_cast<int>(_subMeshes.size()));
    for (std::size_t s = 0; s < _subMeshes.size(); ++s) mesh->SetTriangles(_subMeshes[s], static_cast<int>(s));
    mesh->RecalculateBounds();

    // The renderer drops its pointer before the previous merged mesh is destroyed, so it never
    // points at freed memory.
    combined->SetSharedMesh(nullptr);
    new_mesh.reset();
    AttachFacialBlendShapes(*mesh, *bodyMesh);
    // The engine skins on the CPU, so the merged mesh keeps its CPU copy.
    mesh->UploadMeshData(false);
    new_mesh = std::move(mesh);

    combined->SetSharedMesh(new_mesh.get());
    combined->SetBones(_bones);
    combined->SetRootBone(body->RootBone());
    combined->SetSharedMaterials(_materials);

    // Sources are hidden only once the combined renderer has its mesh, bones and materials. It is
    // skipped itself in case it is listed among them.
    for (const auto& ref : _skmrs) {
        engine::SkinnedMeshRenderer* r = ref.Get();
        if (r && r != combined) r->GetObject().SetActive(false);
    }
    combined->GetObject().SetActive(true);
    combined->SetEnabled(true);
    Context()->SetCombinedRenderer(combined);
    // Copied because the next Prepare clears the working list, while Restore still needs to know
    // what was hidden.
    previousSKMRs = _skmrs;
}

void DovinaContextCombiner::Restore() {
    // An empty list means no merge has completed, so there is nothing to show again.
    if (previousSKMRs.empty() || !Context()) return;
    for (const auto& ref : previousSKMRs) {
        if (engine::SkinnedMeshRenderer* r = ref.Get()) r->GetObject().SetActive(true);
    }
    if (engine::SkinnedMeshRenderer* body = _root.Get()) body->GetObject().SetActive(true);
    Context()->RebuildBodyExpressionCache();
    // Only the renderer is switched off; its object and mesh remain, and a later Execute reuses
    // the object.
    if (engine::SkinnedMeshRenderer* combined = combinedSKMR.Get()) combined->SetEnabled(false);
}

} // namespace qv
