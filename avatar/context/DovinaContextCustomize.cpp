// The avatar context's customizers: one handler per property, run for the dirty properties of a
// full update.
#include "avatar/body/DovinaBaseModel.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/context/DovinaContextModifierOwner.h"
#include "avatar/context/DovinaContextParts.h"
#include "avatar/textures/DovinaEye.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatar/textures/DovinaMakeupSet.h"
#include "avatar/context/IDovinaModifierContext.h"
#include "avatar/textures/IDovinaTextureCustomizer.h"
#include "avatarclient/requests/DovinaAssetDependency.h"
#include "avatarclient/helpers/MaterialExtensions.h"
#include "avatarclient/helpers/SceneObjectExtensions.h"
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/Light.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <functional>
#include <unordered_map>

namespace qv {
namespace {

using Kind = IDovinaDeformable::Kind;

// Null covers three cases: no result, a result holding another kind of asset, and a disposable
// asset that is not a makeup set. The pointer is borrowed from the result's shared pointer, so use
// it only while that result is held.
const DovinaMakeupSet* MakeupSetOf(const DovinaAssetRequest::Result& result) {
    if (!result) return nullptr;
    const auto* held = std::get_if<std::shared_ptr<IDovinaDisposableAsset>>(&result->asset);
    return held ? dynamic_cast<const DovinaMakeupSet*>(held->get()) : nullptr;
}

// A result alone is not enough: when it has no live object it counts as no template, which makes
// UpdateCustomize fall back to the default clothes.
bool IsWearableTemplate(const DovinaAssetRequest::Result& result) { return result && result->LiveObject() != nullptr; }

// The template's hierarchy as a new, inactive object under parent: names, local poses, layers and
// skinned renderers (their bones inside the template become the copy's own, others stay).
engine::Object* CopyHierarchy(engine::Scene& scene, const engine::Object& source, engine::Transform* parent) {
    engine::Object* copy = scene.CreateObject(source.Name(), parent);
    // The root stays inactive while the copy is built, whatever the template's own state;
    // ChangeWearable activates it once pose and layer are set. The children take over their
    // template's active state.
    copy->SetActive(false);
    std::unordered_map<const engine::Transform*, engine::Transform*> copies;
    // Renderers are only collected during the walk and created after it, because a renderer may
    // name bones that the walk reaches later; by then the map holds every copied transform.
    std::vector<std::pair<const engine::SkinnedMeshRenderer*, engine::Object*>> renderers;
    std::function<void(const engine::Transform&, engine::Transform&)> copyChildren = [&](const engine::Transform& from, engine::Transform& to) {
        copies[&from] = &to;
        to.SetLocalPosition(from.LocalPosition());
        to.SetLocalRotation(from.LocalRotation());
        to.SetLocalScale(from.LocalScale());
        to.GetObject().SetLayer(from.GetObject().Layer());
        if (const auto* renderer = from.GetObject().GetComponent<engine::SkinnedMeshRenderer>()) renderers.emplace_back(renderer, &to.GetObject());
        for (auto* child : from.Children()) {
            engine::Object* made = scene.CreateObject(child->Name(), &to);
            made->SetActive(child->GetObject().ActiveSelf());
            copyChildren(*child, made->GetTransform());
        }
    };
    copyChildren(source.GetTransform(), copy->GetTransform());
    auto mapped = [&](engine::Transform* bone) -> engine::Transform* {
        auto it = copies.find(bone);
        return it == copies.end() ? bone : it->second;
    };
    for (const auto& [from, to] : renderers) {
        auto* renderer = to->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(from->SharedMesh());
        renderer->SetSharedMaterials(from->SharedMaterials());
        std::vector<engine::Transform*> bones = from->Bones();
        // A null bone stays as a null entry instead of being dropped, since skin weights refer to
        // bones by their index in this list.
        for (auto*& bone : bones) bone = bone ? mapped(bone) : nullptr;
        if (!bones.empty()) renderer->SetBones(bones);
        if (engine::Transform* root = from->RootBone()) renderer->SetRootBone(mapped(root));
    }
    return copy;
}

} // namespace

// The table is filled in two passes: first whole property groups, then single properties. The
// single assignments must stay last, as they replace what a group set for the same property; if
// Hair were in the headwear group, it would still end with the Hair kind.
void DovinaContext::InitializeCustomize() {
    _materialCustomizer = DovinaContextParts::CreateTextureCustomizer(*this);
    _customizers = {};
    auto wearable = [](Kind kind) { return Customizer([kind](DovinaContext& c, DovinaPropertyFlag f) { c.ChangeWearable(kind, f); }); };
    for (const auto& [customizer, flags] : DovinaMetadata::EditablePropertyGroups()) {
        Customizer handler;
        switch (customizer) {
        case DovinaCustomizerFlag::Headwear: handler = wearable(Kind::Headwear); break;
        case DovinaCustomizerFlag::Makeup:
        case DovinaCustomizerFlag::MakeupWithChunk: handler = [](DovinaContext& c, DovinaPropertyFlag f) { c.ChangeMakeup(f); }; break;
        case DovinaCustomizerFlag::Clothes: handler = wearable(Kind::Cloth); break;
        default: break;
        }
        // A group without a case above leaves its slots empty, and UpdateCustomize passes over
        // such properties.
        if (!handler) continue;
        for (auto flag : flags) _customizers[ToIndex(flag)] = handler;
    }
    _customizers[ToIndex(DovinaPropertyFlag::Hair)] = wearable(Kind::Hair);
    _customizers[ToIndex(DovinaPropertyFlag::ClothesGlasses)] = wearable(Kind::Glasses);
    _customizers[ToIndex(DovinaPropertyFlag::EyeLash)] = [](DovinaContext& c, DovinaPropertyFlag f) { c.ChangeEyeLash(f); };
    _customizers[ToIndex(DovinaPropertyFlag::EyeLens)] = [](DovinaContext& c, DovinaPropertyFlag f) { c.ChangeEyeLens(f); };
    // Eye and EyeLens share one handler because both decide the look of the same eye material;
    // ChangeEyeLens reads both properties itself, whichever of them is dirty.
    _customizers[ToIndex(DovinaPropertyFlag::Eye)] = [](DovinaContext& c, DovinaPropertyFlag f) { c.ChangeEyeLens(f); };
    _customizers[ToIndex(DovinaPropertyFlag::MakeupSet)] = [](DovinaContext& c, DovinaPropertyFlag f) { c.ChangeMakeupSet(f); };
    _customizers[ToIndex(DovinaPropertyFlag::BaseModel)] = [](DovinaContext& c, DovinaPropertyFlag f) { c.ChangeBaseModel(f); };
}

void DovinaContext::UpdateCustomize() {
    if (!metadata_ || !metadata_->hasDirty()) return;
    // Runs before the asset results are read and the dirty list is copied, so both see whatever it
    // changes in the metadata.
    metadata_->UpdateExcludeProperties();
    const bool dress = IsWearableTemplate(metadata_->GetAssetResult(DovinaPropertyFlag::ClothesDress));
    if (!dress) {
        if (!IsWearableTemplate(metadata_->GetAssetResult(DovinaPropertyFlag::ClothesTop))) {
            if (engine::Object* top = DovinaInitializer::DefaultClothTop()) metadata_->SetAsset(DovinaPropertyFlag::ClothesTop, DovinaMetadata::SharedResult(top));
        }
        if (!IsWearableTemplate(metadata_->GetAssetResult(DovinaPropertyFlag::ClothesBottom))) {
            if (engine::Object* bottom = DovinaInitializer::DefaultClothBottom()) metadata_->SetAsset(DovinaPropertyFlag::ClothesBottom, DovinaMetadata::SharedResult(bottom));
        }
    }
    // Handlers may change the metadata: walk a copy of the dirty list.
    std::vector<DovinaPropertyFlag> dirty;
    for (auto flag : metadata_->GetDirtyFlags()) dirty.push_back(flag);
    for (auto flag : dirty) {
        const auto& handler = _customizers[ToIndex(flag)];
        if (!handler) continue;
        // Each handler is guarded separately, so a standard exception in one property is logged
        // and reported while the remaining dirty properties still get their turn.
        try {
            handler(*this, flag);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("[DovinaContext] ") + std::string(DovinaPropertyFlagName(flag)) + ": " + e.what());
            Report(flag, std::string(DovinaPropertyFlagName(flag)) + ": " + e.what());
        }
    }
    // Must follow the loop: the makeup handlers only mark the customizer dirty, so five changed
    // makeup properties lead to one texture update here instead of five.
    if (_materialCustomizer) _materialCustomizer->UpdateTextureIfDirty();
}

// Asking for Headwear also finds Hair and Glasses, but asking for Hair does not find Headwear.
// Child parts are skipped, so the caller gets the main part, and the first match in the order of
// adding wins.
IDovinaDeformable* DovinaContext::GetWearable(Kind kind, DovinaPropertyFlag flag) const {
    auto matches = [kind](Kind k) {
        if (k == kind) return true;
        return kind == Kind::Headwear && (k == Kind::Hair || k == Kind::Glasses);
    };
    for (auto* deformable : Deformables()) {
        if (!matches(deformable->WornKind()) || deformable->IsChild()) continue;
        if (flag == DovinaPropertyFlag::None || deformable->PropertyFlag() == flag) return deformable;
    }
    return nullptr;
}

// Brings the item worn for one property in line with the metadata. The same id only recolours, a
// failed asset keeps the worn item, and anything else disposes the old item and builds a new one.
// An empty id without a template takes the item off: the old one is disposed and the method ends
// before the build.
void DovinaContext::ChangeWearable(Kind kind, DovinaPropertyFlag property) {
    const std::string id = metadata_->Get(property);
    const engine::Color color = metadata_->GetColor(property);
    IDovinaDeformable* worn = GetWearable(kind, property);
    // Comes before the early returns, so items that follow this property's colour are updated even
    // if the item itself is unchanged or did not load.
    ChangeDependencyColor(property, color);

    const auto result = metadata_->GetAssetResult(property);
    engine::Object* templateObject = result ? result->LiveObject() : nullptr;
    // A named item whose asset did not come is a failure, also when the default clothes stood in.
    const bool standIn = templateObject != nullptr && !id.empty() &&
                         (templateObject == DovinaInitializer::DefaultClothTop() || templateObject == DovinaInitializer::DefaultClothBottom()) &&
                         id != DovinaInitializer::DEFAULT_CLOTH_TOP_RESOURCE() && id != DovinaInitializer::DEFAULT_CLOTH_BOTTOM_RESOURCE();
    // An empty id never counts as failed, since nothing was asked for. With id "hat_1", no live
    // template is a failure, and so is getting a default top or bottom in its place; an id that
    // names a default cloth resource itself is not.
    const bool failed = !id.empty() && (templateObject == nullptr || standIn);

    if (worn != nullptr) {
        // An unchanged id avoids a rebuild and leaves the build count alone. The test for an empty
        // id keeps an item with an empty description from matching, so that clearing a property
        // still reaches the disposal below.
        if (!id.empty() && id == worn->Description()) {
            if (worn->NeedClonedMaterials()) worn->ChangeColor(color);
            return;
        }
        if (failed) {
            // Keep what is worn rather than leave the avatar without it.
            Report(property, std::string("The asset of ") + std::string(DovinaPropertyFlagName(property)) + " did not load: " + id + "; the item worn stays");
            return;
        }
        // From here on the old item is gone and worn must not be used; the failure test has to
        // come first, because nothing below can bring the item back.
        worn->Dispose();
    } else if (failed) {
        Report(property, std::string("The asset of ") + std::string(DovinaPropertyFlagName(property)) + " did not load: " + id);
        if (!standIn) return;
    }
    if (templateObject == nullptr) return;

    engine::SkinnedMeshRenderer* renderer = Renderer();
    engine::Transform* parent = renderer ? &renderer->GetTransform() : &GetTransform();
    // Clothes hang from the body renderer, or from the avatar's own transform when there is no
    // renderer. Other kinds go to the head: first the bone table's "head" entry, then the
    // animator's humanoid head bone, and if neither is found they keep the parent chosen for
    // clothes.
    if (kind != Kind::Cloth) {
        const auto& bones = BonesMap();
        if (auto it = bones.find("head"); it != bones.end() && it->second != nullptr) {
            parent = it->second;
        } else if (engine::Animator* animator = Animator()) {
            if (engine::Transform* head = animator->GetBoneTransform(engine::HumanBodyBones::Head)) parent = head;
        }
    }

    DisableComponents(*templateObject);
    engine::Object* instance = CopyHierarchy(GetScene(), *templateObject, parent);
    // The result cannot be null here, as the template object came from it. The reference is taken
    // before the dependency component on the instance receives the result, the same order as in
    // HoldDependency.
    result->AddRef();
    SceneObjectExtensions::AddAssetDependency(*instance, result);
    // CopyHierarchy also copied the template root's local pose; resetting it places the item
    // exactly on its parent, while the poses of the children below stay as copied.
    instance->GetTransform().SetLocalPosition(engine::Vector3::Zero());
    instance->GetTransform().SetLocalScale(engine::Vector3::One());
    instance->GetTransform().SetLocalRotation(engine::Quaternion::Identity());
    if (instance->Layer() != GetObject().Layer()) SceneObjectExtensions::ChangeLayersRecursively(instance->GetTransform(), GetObject().Layer());
    instance->SetActive(true);

    // The first target is the main part; the later ones are its children.
    IDovinaDeformable* main = nullptr;
    // With three targets, the first is created with a null main and becomes the main part, and the
    // second and third are created with it as their main. The order of the targets therefore
    // matters.
    for (const WearableTarget& target : DovinaContextParts::GetWearableTargets(*instance, templateObject)) {
        IDovinaDeformable* made = DovinaContextParts::CreateWornItem(kind, *this, *target.instance, property, id, target.templatePart, main);
        if (main == nullptr) main = made;
    }
    if (main != nullptr) main->ChangeColor(color);
    Built(property);
}

// Does no texture work itself; UpdateCustomize does that once after all handlers. The flag only
// selects whose build count goes up.
void DovinaContext::ChangeMakeup(DovinaPropertyFlag flag) {
    if (!_materialCustomizer) return;
    _materialCustomizer->SetDirty();
    Built(flag);
}

// Keeps one asset result on the avatar object for a property and swaps it when the metadata brings
// another. No result releases what is held, and the very result already held returns without a
// further reference, so running a customizer again does not pile up references. The component is
// added on the first real result only.
void DovinaContext::HoldDependency(engine::Ref<DovinaAssetDependency>& dependency, const DovinaAssetRequest::Result& result, bool compareAssets) {
    if (auto* held = dependency.Get()) {
        if (!result) {
            held->Release();
            return;
        }
        if (held->Asset == result) return;
        const bool sameAsset = compareAssets && held->Asset && held->Asset->asset.index() == result->asset.index() && held->Asset->LiveObject() == result->LiveObject() &&
                               held->Asset->GetTexture() == result->GetTexture();
        if (held->Asset && !sameAsset) held->Release();
        result->AddRef();
        held->Asset = result;
        return;
    }
    if (!result) return;
    result->AddRef();
    dependency = SceneObjectExtensions::AddAssetDependency(GetObject(), result);
}

// Refreshes the eyelash too, even if that property is not dirty, since the set may bring or take
// away a lash texture. The new set has to be held first. EyeLash's build count can rise from here
// as well.
void DovinaContext::ChangeMakeupSet(DovinaPropertyFlag flag) {
    HoldDependency(_makeupSetDependency, metadata_->GetAssetResult(DovinaPropertyFlag::MakeupSet), true);
    if (_materialCustomizer) _materialCustomizer->SetDirty();
    Built(flag);
    // A makeup set can carry its own eyelash texture.
    ChangeEyeLash(DovinaPropertyFlag::EyeLash);
}

// Reads the EyeLash values directly instead of through the flag. The asset is held before the
// material is looked up, so the dependency follows the metadata even when there is no eyelash
// material.
void DovinaContext::ChangeEyeLash(DovinaPropertyFlag flag) {
    const auto result = metadata_->GetAssetResult(DovinaPropertyFlag::EyeLash);
    HoldDependency(_eyeLashDependency, result, true);
    engine::Material* material = GetMaterial(MaterialType::Eyelash);
    if (material == nullptr) return;
    engine::Color color = metadata_->GetColor(DovinaPropertyFlag::EyeLash);
    // A makeup set's own eyelash texture wins, in white.
    DovinaAssetRequest::Result source = result;
    if (const DovinaMakeupSet* set = MakeupSetOf(metadata_->GetAssetResult(DovinaPropertyFlag::MakeupSet))) {
        // A set without an eyelash entry changes nothing here: the property's own texture and
        // colour stay in force.
        if (auto entry = set->GetRequestResult(DovinaPropertyFlag::EyeLash)) {
            source = std::move(entry);
            color = engine::Color::White();
        }
    }
    if (source) {
        if (engine::Texture* texture = source->GetTexture()) material->SetMainTexture(texture);
    }
    // The test is on the material's texture, not on the source's, so it also covers a texture the
    // material already had. With no texture at all the colour becomes fully transparent instead of
    // tinting an untextured lash mesh.
    material->SetMainColor(material->MainTexture() != nullptr ? color : engine::Color{0, 0, 0, 0});
    Built(flag);
}

void DovinaContext::ChangeEyeLens(DovinaPropertyFlag flag) {
    const auto result = metadata_->GetAssetResult(DovinaPropertyFlag::EyeLens);
    engine::Material* material = GetMaterial(MaterialType::Eye);
    if (material == nullptr) return;
    const DovinaEye* eye = nullptr;
    if (result) {
        if (const auto* held = std::get_if<std::shared_ptr<IDovinaDisposableAsset>>(&result->asset)) eye = dynamic_cast<const DovinaEye*>(held->get());
    }
    // An eye asset counts as usable only with both texture and material. Usable decides which
    // material is copied and whether the asset is held, while the choice of colour at the end asks
    // only whether there is an eye asset.
    const bool usable = eye != nullptr && eye->texture && eye->material;
    // Without a usable eye asset the default eye material is the source.
    const engine::Material* source = usable ? eye->material.get() : DovinaInitializer::GetDefaultMaterial(DovinaPropertyFlag::EyeLens);
    if (auto* held = _eyeDependency.Get()) {
        if (usable) {
            if (held->Asset != result) {
                if (held->Asset) held->Release();
                result->AddRef();
                held->Asset = result;
            }
        } else {
            held->Release();
        }
    } else if (usable) {
        auto* made = GetObject().AddComponent<DovinaAssetDependency>();
        result->AddRef();
        made->Asset = result;
        _eyeDependency = made;
    }
    // The copy must come before the keywords and the tint, since it overwrites the material's
    // properties and would undo a colour set earlier. With no source the material keeps its
    // present properties and only the tint is applied.
    if (source != nullptr) {
        material->CopyPropertiesFrom(*source);
        MaterialExtensions::ApplyKeyword(*material, "_UseLens", "USE_LENS");
        MaterialExtensions::ApplyKeyword(*material, "_Odd", "ODD_EYE");
    }
    // Without an eye asset the Eye property's colour is used. With one, the EyeLens colour
    // applies, except {0, 0, 0, 0}, which stands for no tint and leaves the copied colour: {1, 0,
    // 0, 1} turns the eye red, all zeros changes nothing.
    if (eye == nullptr) {
        material->SetMainColor(metadata_->GetColor(DovinaPropertyFlag::Eye));
    } else if (const engine::Color lens = metadata_->GetColor(DovinaPropertyFlag::EyeLens); !(lens == engine::Color{0, 0, 0, 0})) {
        material->SetMainColor(lens);
    }
    Built(flag);
}

// The body's asset is needed only during the change, unlike worn items, whose result stays on the
// instance. The request is therefore given back and the metadata slot cleared, whether or not
// SetBaseModel succeeded; its failure has already been reported there.
void DovinaContext::ChangeBaseModel(DovinaPropertyFlag property) {
    const auto result = metadata_->GetAssetResult(property);
    const std::string id = metadata_->Get(property);
    SetBaseModel(id, result);
    if (result) result->SafeRelease();
    metadata_->SetAsset(property, nullptr);
}

bool DovinaContext::SetBaseModel(const std::string& baseModelId, const DovinaAssetRequest::Result& requestResult) {
    const std::string key = DovinaSharedBaseModel::GetKey(requestResult);
    // The same key means the same body: success without a rebuild, and the build count stays.
    if (_baseModel && key == _baseModel->Key()) return true;
    std::string error;
    std::unique_ptr<DovinaBaseModel> made = DovinaBaseModel::Create(useBodyMaskTexture, requestResult, &error);
    if (!made) {
        Report(DovinaPropertyFlag::BaseModel, "Invalid BaseModel - " + baseModelId + (error.empty() ? std::string() : " (" + error + ")"));
        engine::Log::Error("Invalid BaseModel - " + baseModelId);
        // One fallback to the built-in body; when that fails too, the body stays as it is.
        if (!requestResult) return false;
        // A null request was already a try at the built-in body, so only a failed named body gets
        // this far. An empty key marks the built-in body; an avatar that has it keeps it, and the
        // call still returns false.
        if (_baseModel && _baseModel->Key().empty()) return false;
        made = DovinaBaseModel::Create(useBodyMaskTexture, nullptr, &error);
        if (!made) {
            Report(DovinaPropertyFlag::BaseModel, "Invalid BaseModel - the built-in body (" + error + ")");
            return false;
        }
    }
    // The old body is disposed only once its replacement exists, so each failure above leaves the
    // avatar with the body it had. The modifier context is told last, when the mesh and the
    // expressions already belong to the new body.
    if (_baseModel) _baseModel->Dispose();
    _baseModel = std::move(made);
    if (auto* renderer = Renderer()) renderer->SetSharedMesh(_baseModel->mesh.get());
    DovinaContextModifierOwner owner(*this);
    _baseModel->ResolveExpressions(owner);
    if (_modifierContext) _modifierContext->BodyChanged();
    Built(DovinaPropertyFlag::BaseModel);
    return true;
}

void DovinaContext::AddColorDependency(DovinaPropertyFlag flag, IDovinaDeformable* wearable) {
    if (wearable == nullptr) return;
    // Duplicates are not filtered: an item added twice for a flag is told of each colour twice,
    // and a single removal drops both entries.
    colorDependency[flag].emplace_back(wearable);
}

void DovinaContext::RemoveColorDependency(DovinaPropertyFlag flag, IDovinaDeformable* wearable) {
    auto it = colorDependency.find(flag);
    if (it == colorDependency.end()) return;
    // Entries whose item no longer exists are swept out along with the one being removed, and a
    // flag left without items loses its map entry.
    std::erase_if(it->second, [wearable](const auto& ref) { return !ref.Get() || ref.Get() == wearable; });
    if (it->second.empty()) colorDependency.erase(it);
}

void DovinaContext::ChangeDependencyColor(DovinaPropertyFlag flag, const engine::Color& color) {
    auto it = colorDependency.find(flag);
    if (it == colorDependency.end()) return;
    // Walks a copy of the list, because an item reacting to the colour may add or remove
    // dependencies, which would invalidate iterators into the stored list. Items destroyed
    // meanwhile read as null and are skipped.
    for (const auto& ref : std::vector<engine::Ref<IDovinaDeformable>>(it->second)) {
        if (auto* wearable = ref.Get()) wearable->ChangeDependencyColor(flag, color);
    }
}

// Components are switched off, not removed, and ChangeWearable passes the template itself, so a
// second call for the same template changes nothing more.
void DovinaContext::DisableComponents(engine::Object& go) {
    for (auto* collider : go.GetComponentsInChildren<engine::Collider>(false)) collider->SetEnabled(false);
    for (auto* light : go.GetComponentsInChildren<engine::Light>(false)) light->SetEnabled(false);
    for (auto* source : go.GetComponentsInChildren<engine::AudioSource>(false)) source->SetEnabled(false);
}

// Only a real change reaches the items. They get the new state as an argument, since the field
// still holds the old value until the loop is done.
void DovinaContext::SetDisableParticleSystems(bool disable) {
    if (disable == _disableParticleSystems) return;
    for (auto* deformable : Deformables()) deformable->SetParticleSystemsDisabled(disable);
    _disableParticleSystems = disable;
}

} // namespace qv
