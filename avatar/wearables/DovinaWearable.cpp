/*
 * Binds one worn skinned item to the avatar's body and keeps it fitted as the body changes.
 * InitializeDeformer does the one-time work: it reads the item's extra values and the helper
 * children of its root bone, then either swaps the item's bones for the body's or, for an item
 * without bones, borrows the body's skin weights, and finally sets up materials and face shapes.
 * ApplyModifier ensures that has happened, hands the collected lists to the modifier context and
 * rewrites the mesh vertices where a morph or a transform applies. ApplyBakedModifier places
 * vertex-bound bones from the body vertices the context supplies. Meshes and materials the item
 * changes are its own copies, which the renderer only points at, so Dispose detaches them before
 * freeing them.
 */
#include "avatar/wearables/DovinaWearable.h"

#include "avatar/body/DovinaBaseModelTables.h"
#include "avatar/context/DovinaModifierContext.h"
#include "avatar/wearables/IDovinaWearableContext.h"
#include "avatar/motion/SwingBone.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/helpers/StringUtils.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "engine/Mesh.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace qv {

// The context is held as a plain pointer and is still called from Dispose when colour dependencies
// exist, so it must outlive the part.
DovinaWearable::DovinaWearable(IDovinaWearableContext& context, engine::SkinnedMeshRenderer& renderer,
                               std::shared_ptr<const ExtraValue> extra)
    : context_(&context), wearableRenderer(&renderer), extraValue(std::move(extra)) {
    owner = engine::Ref<engine::Object>(&renderer.GetObject());
}

// Inside a destructor the call reaches this class's Dispose, not a subclass override. Running it
// after an explicit Dispose is harmless, because the first run empties the lists and clears
// meshCloned.
DovinaWearable::~DovinaWearable() { Dispose(); }

std::vector<WearableTarget> DovinaWearable::GetWearableTargets(engine::Object& instance, engine::Object* templateRoot) {
    std::vector<WearableTarget> targets{{&instance, templateRoot}};
    const std::vector<engine::Transform*> children = instance.GetTransform().Children();
    const std::vector<engine::Transform*> templateChildren = templateRoot ? templateRoot->GetTransform().Children() : std::vector<engine::Transform*>{};
    // Instance and template children are paired by their index among all children, including those
    // skipped for having no renderer. With children A (no renderer) and B (renderer), B is index 1
    // and gets template child 1, or null if the template has only one child.
    for (std::size_t i = 0; i < children.size(); ++i) {
        engine::Object& child = children[i]->GetObject();
        if (child.GetComponent<engine::SkinnedMeshRenderer>() == nullptr) continue;
        targets.push_back({&child, i < templateChildren.size() ? &templateChildren[i]->GetObject() : nullptr});
    }
    return targets;
}

engine::SkinnedMeshRenderer* DovinaWearable::WearableRenderer() const { return wearableRenderer.Get(); }

engine::Mesh* DovinaWearable::WearableMesh() const {
    const engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    return renderer ? renderer->SharedMesh() : nullptr;
}

// An owner that is gone or has no parent gives the zero vector, which leaves the template's
// offsets unchanged when it is subtracted.
engine::Vector3 DovinaWearable::GetVertexMorphOrigin() const {
    const engine::Object* object = owner.Get();
    const engine::Transform* parent = object ? object->GetTransform().Parent() : nullptr;
    return parent ? parent->Position() : engine::Vector3{0, 0, 0};
}

// The order matters: the extra values and the root scale decide whether a private mesh is needed,
// and the mesh must be private before rigging or bone binding writes to it. The initialized flag
// is set last, so an early return or an exception leaves the part to be tried again on the next
// call.
void DovinaWearable::InitializeDeformer() {
    if (initialized) return;
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    if (!renderer || !renderer->SharedMesh()) return;
    if (const engine::SkinnedMeshRenderer* body = context_->BodyRenderer()) {
        renderer->SetQuality(body->Quality());
        renderer->SetUpdateWhenOffscreen(body->UpdateWhenOffscreen());
        renderer->SetLightProbes(body->LightProbes());
        renderer->SetReflectionProbes(body->ReflectionProbes());
        renderer->SetShadowCasting(body->ShadowCasting());
        renderer->SetReceiveShadows(body->ReceiveShadows());
        renderer->SetSkinnedMotionVectors(body->SkinnedMotionVectors());
        renderer->SetMotionVectors(body->MotionVectors());
        renderer->SetAllowOcclusionWhenDynamic(body->AllowOcclusionWhenDynamic());
    }
    // One non-null bone is enough to count as having bones. The scan goes on only to look for a
    // bone named "head" and stops there.
    isBoneIncluded = false;
    for (engine::Transform* bone : renderer->Bones()) {
        if (!bone) continue;
        isBoneIncluded = true;
        if (bone->GetObject().Name() == "head") {
            hasHeadTransform = true;
            break;
        }
    }
    InitializeExtraValues();
    if (const engine::Transform* root = renderer->RootBone()) {
        // A root bone whose scale differs from one makes the mesh's own bind poses unusable with
        // the body's bones. The tolerance ignores rounding: a scale of (1, 1, 1.01) differs by
        // 0.01 and asks for new poses, while (1, 1, 1.00001) does not.
        needRecalculatePoses = (engine::Vector3{1, 1, 1} - root->LocalScale()).Magnitude() > 1e-4f;
    }
    if (NeedClonedMesh()) CloneMeshIfNeeded();
    if (CanAutoRigging()) AutoRigging();
    // The three readers look under the item's own root bone, so they must run before
    // InitializeBones, which may replace that root with the body's. Expressions come first because
    // that step supplies a root bone when the renderer has none, and the next two rely on it. An
    // item rigged by AutoRigging skips this block, as isBoneIncluded stays false.
    if (isBoneIncluded) {
        InitializeExpressions();
        InitializeDeformations();
        InitializeTransformations();
        InitializeBones();
    }
    InitializeMaterials();
    InitializeBlendShapes();
    UpdateBounds();
    initialized = true;
}

void DovinaWearable::InitializeExtraValues() {
    // The template's offsets are copied before the origin is taken off: a second item made from the
    // same template starts from the same values.
    morphOffsets.reset();
    isVertexMorphable = false;
    // Without offsets, or for a kind of item that cannot morph, morphOffsets stays empty and the
    // part counts as not morphable.
    if (!extraValue || !extraValue->Vector3Values || !CanVertexMorph()) return;
    const engine::Vector3 origin = GetVertexMorphOrigin();
    morphOffsets = *extraValue->Vector3Values;
    for (auto& offset : *morphOffsets) {
        offset = offset - origin;
        // One offset that is not exactly zero after the shift makes the whole part morphable. With
        // the origin at (0, 1.5, 0), an offset of (0, 1.5, 0.25) becomes (0, 0, 0.25) and does so,
        // while (0, 1.5, 0) becomes zero and does not.
        if (!(offset == engine::Vector3{0, 0, 0})) isVertexMorphable = true;
    }
}

namespace {

// The fallback to the renderer's parent is written back to the renderer, so later steps that read
// RootBone directly see the same root. It applies only when the renderer has bones, and the result
// can still be null.
engine::Transform* RootBoneOf(engine::SkinnedMeshRenderer& renderer) {
    if (!renderer.RootBone() && renderer.BoneCount() > 0) renderer.SetRootBone(renderer.GetTransform().Parent());
    return renderer.RootBone();
}

// Looks at direct children only and returns the first match.
engine::Transform* ChildNamed(engine::Transform* parent, std::string_view name) {
    if (!parent) return nullptr;
    for (engine::Transform* child : parent->Children()) {
        if (child && child->GetObject().Name() == name) return child;
    }
    return nullptr;
}

} // namespace

void DovinaWearable::InitializeExpressions() {
    expressionTargets.clear();
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    engine::Transform* root = renderer ? RootBoneOf(*renderer) : nullptr;
    if (!root) return;
    const auto& bones = context_->BonesMap();
    for (const auto& entry : DovinaModifierContext::GetModifierTransforms(root, "expressions")) {
        engine::Transform* target = nullptr;
        // The name "root" stands for the context's own transform instead of a bone. Entries whose
        // name matches no body bone are dropped without a message.
        if (entry.name == "root") {
            target = context_->ContextTransform();
        } else if (auto it = bones.find(entry.name); it != bones.end()) {
            target = it->second;
        }
        if (target) expressionTargets.emplace_back(entry.expression, engine::Ref<engine::Transform>(target));
    }
}

void DovinaWearable::InitializeDeformations() {
    deformations.reset();
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    engine::Transform* root = renderer ? renderer->RootBone() : nullptr;
    if (!root) return;
    auto items = DovinaModifierContext::GetDeformationItems(DovinaModifierContext::GetModifierTransforms(root, "deformations"));
    if (!items.empty()) deformations = std::move(items);
}

void DovinaWearable::InitializeTransformations() {
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    engine::Transform* holder = ChildNamed(renderer ? renderer->RootBone() : nullptr, "transformations");
    if (!holder) return;
    for (engine::Transform* child : holder->Children()) {
        if (!child) continue;
        // If several children are named "anchor", the last one wins. An "ignore" child makes
        // ApplyTransformModify leave the vertices as they are.
        if (child->GetObject().Name() == "anchor") transformAnchor = engine::Ref<engine::Transform>(child);
        if (child->GetObject().Name() == "ignore") ignoreTransform = true;
    }
}

// The pointer leads to the part's own list, so changes made through it persist, and it must not be
// used after the part is gone. Null means the part could not be initialised or has no deformation
// items.
std::vector<DovinaMetadata::DeformationItem>* DovinaWearable::Deformations() {
    InitializeDeformer();
    return deformations ? &*deformations : nullptr;
}

void DovinaWearable::CloneMeshIfNeeded() {
    // Several steps may ask for a private mesh. The flag keeps it to one copy, so bind poses,
    // weights and vertices written earlier are not lost to a second clone.
    if (meshCloned) return;
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    if (!renderer || !renderer->SharedMesh()) return;
    clonedMesh = std::make_unique<engine::Mesh>(*renderer->SharedMesh());
    renderer->SetSharedMesh(clonedMesh.get());
    meshCloned = true;
}

void DovinaWearable::AutoRigging() {
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    engine::Mesh* mesh = WearableMesh();
    if (!renderer || !mesh || isBoneIncluded || !extraValue || !extraValue->SecondIntValues) return;
    const auto n = static_cast<std::size_t>(mesh->VertexCount());
    const auto& correspondence = *extraValue->SecondIntValues;
    // The table must cover every vertex of the mesh; a shorter one leaves the item unrigged, and
    // surplus entries are ignored.
    if (correspondence.size() < n) return;
    const DovinaBaseModelTables& base = context_->BaseModelTables();
    std::vector<engine::BoneWeight> weights(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t body = correspondence[i];
        // The weights are gathered in full before the mesh is cloned or the renderer touched, so a
        // bad index throws while both are still unchanged.
        if (body < 0 || static_cast<std::size_t>(body) >= base.BaseModelBoneWeights.size()) {
            throw std::out_of_range("a garment vertex lies on the body vertex " + std::to_string(body) + ", which the body lacks");
        }
        weights[i] = base.BaseModelBoneWeights[static_cast<std::size_t>(body)];
    }
    CloneMeshIfNeeded();
    mesh = WearableMesh();
    // The copied weights refer to bones by their position in the body's bone list, so bones, bind
    // poses and weights have to come from the body together. Changing one of them alone would skin
    // the item to the wrong bones.
    renderer->SetBones(context_->Bones());
    renderer->SetRootBone(context_->RootBone());
    const engine::SkinnedMeshRenderer* bodyRenderer = context_->BodyRenderer();
    mesh->SetBindposes(bodyRenderer && bodyRenderer->SharedMesh() ? bodyRenderer->SharedMesh()->Bindposes() : base.BaseModelBindPoses);
    mesh->SetBoneWeights(std::move(weights));
}

// Each bone with a body bone of the same name is replaced by it; the others stay the item's own.
// Null entries keep their slot, since the mesh's weights and bind poses go by index.
void DovinaWearable::InitializeBones() {
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    engine::Mesh* mesh = WearableMesh();
    if (!renderer || !mesh) return;
    const auto& bodyBones = context_->BonesMap();
    // Before any of the part's bones is swapped for the body's.
    SwingBone::Attach(context_->SwingContext(), renderer->Bones());
    std::vector<engine::Transform*> bones = renderer->Bones();
    engine::Transform* root = renderer->RootBone();
    const engine::Vector3 s = root ? root->LocalScale() : engine::Vector3{1, 1, 1};
    std::vector<engine::Matrix4x4> poses = mesh->Bindposes();
    const engine::Object* object = owner.Get();
    const engine::Matrix4x4 ownerToWorld = object ? object->GetTransform().LocalToWorldMatrix() : engine::Matrix4x4::Identity();
    extraTransforms.clear();
    _vertexBoneMap.clear();
    const bool animated = object && object->GetComponentInChildren<engine::Animator>(true) != nullptr;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (!bones[i]) continue;
        auto it = bodyBones.find(bones[i]->GetObject().Name());
        if (it == bodyBones.end() || !it->second) {
            engine::Transform* bone = bones[i];
            const engine::Transform* parent = bone->Parent();
            if (!animated && parent) {
                // Only an unmatched bone directly below a matched name is moved, and its
                // descendants travel with it. For head, ribbon, ribbon_end, where the body knows
                // just "head", ribbon goes under the body's head and ribbon_end stays under
                // ribbon. Items with an Animator keep their hierarchy, which the animation works
                // on.
                if (auto p = bodyBones.find(parent->GetObject().Name()); p != bodyBones.end() && p->second) {
                    bone->SetParent(p->second, false);
                    extraTransforms.emplace_back(bone);
                }
            }
            if (auto n = VertexIndexOfBoneName(bone->GetObject().Name())) _vertexBoneMap.emplace_back(*n, engine::Ref<engine::Transform>(bone));
            continue;
        }
        if (needRecalculatePoses && i < poses.size()) {
            // The new pose takes a mesh vertex through the root bone's scale, then the owner's
            // placement in the world, then into the body bone's space. It uses the transforms as
            // they stand now, so the body's pose at this moment becomes the item's bind pose.
            // Bones that were not swapped keep their original bind poses.
            poses[i] = it->second->WorldToLocalMatrix() * ownerToWorld * engine::Matrix4x4::Scale(s);
        }
        bones[i] = it->second;
    }
    // An item animated on its own copies the body bones' poses onto its bones of the same names.
    _jointMappings.clear();
    // The walk starts from the item's own root, so it must come before the root bone is replaced
    // below. An inactive object is skipped with its whole subtree, and a transform that already is
    // the body's bone is not mapped to itself.
    if (object && object->GetComponent<engine::Animator>() && root) {
        std::vector<engine::Transform*> stack = {root};
        while (!stack.empty()) {
            engine::Transform* t = stack.back();
            stack.pop_back();
            if (!t->GetObject().ActiveInHierarchy()) continue;
            if (auto b = bodyBones.find(t->GetObject().Name()); b != bodyBones.end() && b->second && b->second != t) {
                _jointMappings.emplace_back(engine::Ref<engine::Transform>(b->second), engine::Ref<engine::Transform>(t));
            }
            for (engine::Transform* child : t->Children()) stack.push_back(child);
        }
    }
    // The mesh is the private copy here, because needRecalculatePoses also makes NeedClonedMesh
    // true. Writing to the shared mesh would change every item that uses it.
    if (needRecalculatePoses) mesh->SetBindposes(std::move(poses));
    renderer->SetBones(bones);
    if (root) {
        if (auto it = bodyBones.find(root->GetObject().Name()); it != bodyBones.end() && it->second) renderer->SetRootBone(it->second);
    }
}

std::optional<int> DovinaWearable::VertexIndexOfBoneName(std::string_view name) {
    // The search starts at index 1, so "strap_vertex_42" gives 42 but "_vertex_42" gives nothing.
    // The rest must be a number to its last character: "strap_vertex_4b" and a value too large for
    // an int give nothing. A minus sign is accepted here, and ApplyBakedModifier later throws on
    // the negative index.
    const std::size_t at = name.find("_vertex_", 1);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = name.substr(at + 8);
    int n = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (error != std::errc() || end != rest.data() + rest.size() || rest.empty()) return std::nullopt;
    return n;
}

bool DovinaWearable::NeedBakedModifier() const {
    return propertyFlag != DovinaPropertyFlag::AccessoryNecklace && WearableMesh() && extraValue && !_vertexBoneMap.empty();
}

void DovinaWearable::ApplyBakedModifier(DovinaModifierContext& modifierContext) {
    if (!NeedBakedModifier()) return;
    const auto& vertices = modifierContext.BodyVertices();
    // Baked vertices are in the body renderer's space.
    const engine::SkinnedMeshRenderer* body = context_->BodyRenderer();
    const engine::Matrix4x4 toWorld = body ? body->GetTransform().LocalToWorldMatrix() : engine::Matrix4x4::Identity();
    for (const auto& [index, ref] : _vertexBoneMap) {
        engine::Transform* bone = ref.Get();
        if (!bone) continue;
        // An index outside the body throws, and bones earlier in the list have already been moved
        // by then.
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) {
            throw std::out_of_range("a bone is placed on the body vertex " + std::to_string(index) + ", which the body lacks");
        }
        bone->SetPosition(toWorld.MultiplyPoint3x4(vertices[static_cast<std::size_t>(index)]));
    }
}

void DovinaWearable::InitializeBlendShapes() {
    _blendShapeIndexMap.clear();
    const engine::Mesh* mesh = WearableMesh();
    if (!mesh) return;
    const engine::SkinnedMeshRenderer* body = context_->BodyRenderer();
    const engine::Mesh* bodyMesh = body ? body->SharedMesh() : nullptr;
    for (int j = 0; j < mesh->BlendShapeCount(); ++j) {
        const std::string name = mesh->GetBlendShapeName(j);
        // The list holds one entry per shape of the item, with the body's shape index as its
        // value. If the item's shape 3 is the body's shape 17, entry 3 is 17. The -1 entries keep
        // the positions aligned, and ApplyModifier skips them.
        _blendShapeIndexMap.push_back(bodyMesh && name.starts_with("dovina.") ? bodyMesh->GetBlendShapeIndex(name) : -1);
    }
}

void DovinaWearable::InitializeMaterials() {
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    if (!renderer) return;
    std::vector<engine::Material*> materials = renderer->SharedMaterials();
    // One entry per material slot, null where the slot does not take the item's colour, so an
    // index here is also the slot number.
    std::vector<engine::Material*> changeable(materials.size(), nullptr);
    bool anyChangeable = false;
    const bool clone = NeedClonedMaterials();
    // Names are lowered on the copy, so the "nocolor" test below works for any letter case. The
    // copies are held by unique_ptr, which keeps the raw pointers in the other lists valid when
    // the vector grows.
    auto copyOf = [this](const engine::Material& material) {
        materialCopies_.push_back(std::make_unique<engine::Material>(material));
        materialCopies_.back()->SetName(StringUtils::ToLowerFast(material.Name()));
        return materialCopies_.back().get();
    };
    for (std::size_t i = 0; i < materials.size(); ++i) {
        if (!materials[i]) continue;
        // The name is taken before a skin slot is replaced by the body's material, since the later
        // tests concern the slot as it was loaded.
        const std::string loaded = StringUtils::ToLowerFast(materials[i]->Name());
        const bool skin = loaded == "skin";
        if (skin) {
            const engine::SkinnedMeshRenderer* body = context_->BodyRenderer();
            engine::Material* bodyMaterial = body && !body->SharedMaterials().empty() ? body->SharedMaterials()[0] : nullptr;
            if (bodyMaterial && context_->UsesBodyMaskTexture()) {
                // Nothing of the body is masked under the item's own skin.
                if (!_bodyMaskMaterial) {
                    // One masked copy serves all skin slots of the part. It is a copy because
                    // setting the texture on the body's own material would unmask the body too.
                    _bodyMaskMaterial = std::make_unique<engine::Material>(*bodyMaterial);
                    _bodyMaskMaterial->SetTexture("_MaskTex", engine::Texture2D::WhiteTexture());
                }
                bodyMaterial = _bodyMaskMaterial.get();
            }
            if (bodyMaterial) materials[i] = bodyMaterial;
        }
        bool copied = false;
        if (clone) {
            materials[i] = copyOf(*materials[i]);
            copied = true;
            // A "Band_NoColor" material is copied as "band_nocolor" but keeps its colour, and so
            // does skin.
            if (!skin && materials[i]->Name().find("nocolor") == std::string::npos) {
                changeable[i] = materials[i];
                anyChangeable = true;
            }
        }
        if (propertyFlag != DovinaPropertyFlag::Hair && loaded == "hair") {
            // A slot that was already copied above is reused, so the colour goes to the material
            // that the renderer will show.
            if (!copied) materials[i] = copyOf(*materials[i]);
            colorDependency.emplace_back(DovinaPropertyFlag::Hair, materials[i]);
            context_->AddColorDependency(DovinaPropertyFlag::Hair);
            materials[i]->SetMainColor(context_->Metadata().GetColor(DovinaPropertyFlag::Hair));
        }
    }
    if (clone) _clonedMaterials = materials;
    if (anyChangeable) {
        _changeableMaterials = std::move(changeable);
        ChangeColor(context_->Metadata().GetColor(propertyFlag));
    }
    renderer->SetSharedMaterials(std::move(materials));
}

void DovinaWearable::UpdateBounds() {
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    if (!renderer) return;
    // This overrides the off-screen flag taken from the body at the start of initialisation. The
    // bounds stay pending, for FixBounds to settle, unless the shown renderer itself updates off
    // screen.
    renderer->SetUpdateWhenOffscreen(true);
    const engine::SkinnedMeshRenderer* shown = context_->ShownRenderer();
    boundsPending_ = !(shown && shown->UpdateWhenOffscreen());
}

void DovinaWearable::FixBounds() {
    if (!boundsPending_) return;
    // Cleared before the checks, so FixBounds makes a single attempt even if the renderer or mesh
    // is gone.
    boundsPending_ = false;
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    if (!renderer || !renderer->SharedMesh()) return;
    // The skinned vertices as they are now, in the space of the root bone the fixed bounds follow.
    engine::Mesh baked;
    renderer->BakeMesh(baked);
    const engine::Transform* root = renderer->RootBone();
    const engine::Matrix4x4 toRoot = (root ? root->WorldToLocalMatrix() : renderer->GetTransform().WorldToLocalMatrix()) * renderer->GetTransform().LocalToWorldMatrix();
    const auto& vertices = baked.Vertices();
    renderer->SetUpdateWhenOffscreen(false);
    if (vertices.empty()) return;
    // Starting from the first vertex with zero size keeps the origin out of the box: vertices at x
    // = 1 and x = 3 give a centre at x = 2.
    engine::Bounds bounds{toRoot.MultiplyPoint3x4(vertices.front()), {0, 0, 0}};
    for (const auto& v : vertices) bounds.Encapsulate(toRoot.MultiplyPoint3x4(v));
    renderer->SetLocalBounds(bounds);
}

void DovinaWearable::ChangeColor(const engine::Color& color) {
    for (engine::Material* material : _changeableMaterials) {
        if (material) material->SetMainColor(color);
    }
}

void DovinaWearable::ChangeDependencyColor(DovinaPropertyFlag flag, const engine::Color& color) {
    for (const auto& [dependency, material] : colorDependency) {
        if (dependency == flag && material) material->SetMainColor(color);
    }
}

void DovinaWearable::ApplyModifier(DovinaModifierContext& modifierContext) {
    InitializeDeformer();
    if (!initialized) return;
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    // The reference binding passes the address of the expression stored in expressionTargets.
    // Binding by value would pass the address of a loop copy that dies at the end of each pass.
    for (const auto& [expression, target] : expressionTargets) modifierContext.AttachTransform(target.Get(), &expression);
    for (std::size_t j = 0; j < _blendShapeIndexMap.size(); ++j) {
        if (_blendShapeIndexMap[j] >= 0) modifierContext.AttachBlendShape(renderer, static_cast<int>(j), _blendShapeIndexMap[j]);
    }
    // A bad mask range is logged and not passed on, so the rest of the update still runs for this
    // item.
    if (modifierContext.NeedBodyMask() && extraValue && extraValue->IntValues) {
        try {
            modifierContext.AddBodyMask(*extraValue->IntValues);
        } catch (const std::exception& error) {
            engine::Log::Warning(error.what());
            const engine::Object* object = owner.Get();
            engine::Log::Warning((object ? object->Name() : std::string()) + " invalid mask range");
        }
    }
    for (const auto& [body, item] : _jointMappings) modifierContext.AttachJointMapping(body.Get(), item.Get());
    engine::Mesh* mesh = WearableMesh();
    // Expressions, face shapes, the mask and joint mappings are attached above this check, so a
    // mesh whose vertices cannot be read still gets them.
    if (!mesh || !mesh->IsReadable()) return;
    const DovinaMetadata& metadata = context_->Metadata();
    const engine::Vector3 translate = metadata.GetTranslate(propertyFlag), scale = metadata.GetScale(propertyFlag);
    const bool morphable = CanVertexMorph() && isVertexMorphable;
    const bool identity = translate.x == 0 && translate.y == 0 && translate.z == 0 && scale.x == 1 && scale.y == 1 && scale.z == 1;
    const bool transformActive = metadata.GetEnableTransform(propertyFlag) && !identity;
    // Once the transform is off or back to identity, the saved vertices are put back and dropped.
    // They exist only for a part that was transformed without a morph, as a morph rebuilds its
    // vertices from the body on each update.
    if (!transformActive && originVertices) {
        mesh->SetVertices(*originVertices);
        originVertices.reset();
    }
    if (!morphable && !transformActive) return;
    if (morphable) {
        // Checked before the scratch array, which starts zeroed, is written over the mesh.
        const std::size_t count = static_cast<std::size_t>(mesh->VertexCount());
        const std::size_t corresponding = extraValue && extraValue->SecondIntValues ? extraValue->SecondIntValues->size() : 0;
        const std::size_t offsets = morphOffsets ? morphOffsets->size() : 0;
        // ApplyMorph returns silently on short tables, so the shortage is raised here. With 100
        // vertices, 100 correspondences and 80 offsets, the message reports 80 of 100.
        if (corresponding < count || offsets < count) {
            throw std::runtime_error("its morph offsets name body vertices for " + std::to_string(std::min(corresponding, offsets)) + " of its " +
                                     std::to_string(count) + " vertices");
        }
    }
    if (wearableVertices.size() != static_cast<std::size_t>(mesh->VertexCount())) wearableVertices.resize(static_cast<std::size_t>(mesh->VertexCount()));
    if (transformActive) {
        // A part that does not morph may still show the shared mesh, so it is cloned before its
        // vertices change, and the mesh pointer is fetched again to reach the copy.
        CloneMeshIfNeeded();
        mesh = WearableMesh();
        if (morphable) {
            ApplyMorph(wearableVertices, modifierContext.BodyVertices());
        } else {
            // Saved once and used as the start of each update, so a translate of 0.02 stays 0.02
            // after many updates instead of adding up.
            if (!originVertices) originVertices = mesh->Vertices();
            wearableVertices = *originVertices;
        }
        engine::Vector3 anchor;
        if (const engine::Transform* pivot = transformAnchor.Get()) {
            anchor = pivot->LocalPosition();
        } else {
            mesh->RecalculateBounds();
            anchor = mesh->GetBounds().center;
        }
        ApplyTransformModify(wearableVertices, translate, scale, anchor);
    } else {
        ApplyMorph(wearableVertices, modifierContext.BodyVertices());
    }
    mesh->SetVertices(wearableVertices);
}

// The caller sizes the vertex array, and that size sets how many entries are needed. Missing or
// short tables leave it untouched. A body index out of range throws partway, after earlier entries
// were written; ApplyModifier has not yet given the array to the mesh at that point.
void DovinaWearable::ApplyMorph(std::vector<engine::Vector3>& vertices, const std::vector<engine::Vector3>& bodyVertices) const {
    if (!morphOffsets || !extraValue || !extraValue->SecondIntValues || vertices.empty()) return;
    const auto& correspondence = *extraValue->SecondIntValues;
    if (correspondence.size() < vertices.size() || morphOffsets->size() < vertices.size()) return;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const std::int32_t body = correspondence[i];
        if (body < 0 || static_cast<std::size_t>(body) >= bodyVertices.size()) {
            throw std::out_of_range("a garment vertex lies on the body vertex " + std::to_string(body) + ", which the body lacks");
        }
        vertices[i] = bodyVertices[static_cast<std::size_t>(body)] + (*morphOffsets)[i];
    }
}

void DovinaWearable::ApplyTransformModify(std::vector<engine::Vector3>& vertices, const engine::Vector3& translate, const engine::Vector3& scale,
                                          const engine::Vector3& anchor) const {
    if (ignoreTransform) return;
    // Out-of-range metadata is limited, not rejected: each translate axis to 0.1 either way, each
    // scale axis to 0.5 through 1.5. For v = 3, anchor = 1, a requested scale of 2 and translate
    // of 0.1, the scale becomes 1.5 and the result is 0.1 + 1 + 1.5 * 2 = 4.1.
    const engine::Vector3 t{std::clamp(translate.x, -0.1f, 0.1f), std::clamp(translate.y, -0.1f, 0.1f), std::clamp(translate.z, -0.1f, 0.1f)};
    const engine::Vector3 s{std::clamp(scale.x, 0.5f, 1.5f), std::clamp(scale.y, 0.5f, 1.5f), std::clamp(scale.z, 0.5f, 1.5f)};
    for (auto& v : vertices) v = t + anchor + engine::Vector3::Scale(s, v - anchor);
}

void DovinaWearable::Dispose() {
    // These bones hang under the body's skeleton, so destroying the item's own object would leave
    // them behind. The weak handles skip those that are already gone.
    for (const auto& ref : extraTransforms) {
        if (engine::Transform* transform = ref.Get()) transform->GetObject().GetScene().DestroyImmediate(&transform->GetObject());
    }
    extraTransforms.clear();
    if (meshCloned) {
        // The renderer is cleared only if it still shows this part's copy; a mesh set by someone
        // else since then is left in place.
        if (engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get(); renderer && renderer->SharedMesh() == clonedMesh.get()) {
            renderer->SetSharedMesh(nullptr);
        }
        clonedMesh.reset();
        meshCloned = false;
    }
    std::vector<DovinaPropertyFlag> flags;
    for (const auto& entry : colorDependency) {
        if (std::find(flags.begin(), flags.end(), entry.first) == flags.end()) flags.push_back(entry.first);
    }
    // Emptied before the context is called, so the part no longer lists a dependency while it is
    // being withdrawn.
    colorDependency.clear();
    for (DovinaPropertyFlag flag : flags) context_->RemoveColorDependency(flag);
    if (!materialCopies_.empty() || _bodyMaskMaterial) {
        // The renderer may outlive the part: it must not keep the copies about to go.
        if (engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get()) renderer->SetSharedMaterials({});
    }
    // The lists of plain pointers are emptied before the copies they point to are freed.
    _clonedMaterials.clear();
    _changeableMaterials.clear();
    materialCopies_.clear();
    _bodyMaskMaterial.reset();
}

} // namespace qv
