/*
 * Turns one avatar's metadata into a dressed and deformed body. Initialize comes first, and update
 * passes return at once until it has run. The one-argument UpdateContext works out what changed
 * and holds back while assets load, then the three-argument one applies blend shapes,
 * customisation, bone deformations and worn parts, and settles the metadata last. The Wait methods
 * return functions to be polled: true means still busy, and an empty function means there is
 * nothing to wait for.
 */
#include "avatar/context/DovinaContext.h"

#include "avatar/body/DovinaBaseModel.h"
#include "avatar/periphery/DovinaBlendShapeMask.h"
#include "avatar/context/DovinaContextParts.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatar/textures/DovinaMakeupSet.h"
#include "avatar/context/IDovinaModifierContext.h"
#include "avatar/textures/IDovinaTextureCustomizer.h"
#include "avatarclient/requests/DovinaAssetDependency.h"
#include "avatarclient/requests/DovinaAssetPrepareRequests.h"
#include "avatarclient/metadata/DovinaMetadataExtensions.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <algorithm>

namespace qv {

DovinaContext::DovinaContext() = default;

DovinaContext::~DovinaContext() = default;

// ---- lifecycle ----

void DovinaContext::Awake() {
    // Nothing shows until the first ordinary update has dressed the body.
    if (auto* renderer = Renderer()) renderer->SetEnabled(false);
}

void DovinaContext::OnDestroy() {
    // Listeners run first, while the body, the materials and the worn parts are still there to
    // read.
    if (OnContextDestroy) OnContextDestroy(*this);
    DovinaBlendShapeMask::Detach(*this);
    if (_requests) _requests->Cancel();
    if (_baseModel) _baseModel->Dispose();
    _baseModel.reset();
    if (_materialCustomizer) _materialCustomizer->Dispose();
    _materialCustomizer.reset();
    // Deformables() returns a separate list, so a part that takes itself off the context while
    // being disposed does not disturb this loop.
    for (auto* deformable : Deformables()) deformable->Dispose();
    _deformables.clear();
    // The renderer may outlive this component: it must not keep the copies about to go.
    if (auto* renderer = _renderer.Get(); renderer && !_clonedMaterials.empty()) renderer->SetSharedMaterials({});
    _clonedMaterials.clear();
    _modifierContext.reset();
}

// Runs once. The flag is set before the work, so a setup that throws is logged and not repeated;
// the later null checks on the modifier context and base model cover what it did not reach. Null
// metadata is replaced by the default.
void DovinaContext::Initialize(std::unique_ptr<DovinaMetadata> metadata) {
    if (_isInitialized) return;
    _isInitialized = true;
    metadata_ = metadata ? std::move(metadata) : DovinaMetadata::CreateDefault();
    try {
        SetUpBaseModel();
        InitializeCustomize();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[DovinaContext] Initialize: ") + e.what());
    }
}

void DovinaContext::SetUpBaseModel() {
    engine::SkinnedMeshRenderer* renderer = Renderer();
    if (renderer == nullptr) throw std::runtime_error("the avatar has no skinned renderer");
    // The new list keeps the length and the gaps of the old one, because GetMaterial picks by
    // position: A, null, B becomes copy of A, null, copy of B. The renderer gets raw pointers, and
    // _clonedMaterials keeps the copies alive behind them.
    std::vector<engine::Material*> copies;
    for (auto* material : renderer->SharedMaterials()) {
        if (material == nullptr) {
            copies.push_back(nullptr);
            continue;
        }
        _clonedMaterials.push_back(std::make_shared<engine::Material>(*material));
        copies.push_back(_clonedMaterials.back().get());
    }
    renderer->SetSharedMaterials(copies);

    engine::Animator* animator = Animator();
    // The controller is off the animator while the body is set up and its bones are stored, and
    // goes back as the last step. This local pointer holds on to it meanwhile.
    std::shared_ptr<const engine::AnimatorController> controller = animator ? animator->SharedController() : nullptr;
    if (animator) animator->SetController(nullptr);
    SetBaseModel({}, nullptr);
    _modifierContext = DovinaContextParts::CreateModifierContext(*this);
    if (_modifierContext) _modifierContext->RebuildBlendShapeExpressionCache(renderer);
    // The bone store has to exist before the root store, which is given its raw pointer.
    _boneStore = std::make_unique<BoneStore>(renderer, DovinaInitializer::BaseModelBones());
    _rootBoneStore = std::make_unique<RootBoneStore>(&GetTransform(), _boneStore.get());
    if (animator && controller) animator->SetController(controller);
}

// ---- the update cycle ----

void DovinaContext::RestoreModifiers() {
    if (_modifierContext) _modifierContext->Restore();
}

// Restores before updating, the same order as the per-frame passes. A forced update does not show
// a body that is still hidden: only an ordinary pass ends the first loading.
void DovinaContext::ForceUpdate() {
    RestoreModifiers();
    UpdateContext(true);
}

// True means the update may go on. A running request blocks it, even when more has changed since.
// Once that request is done and the metadata is still dirty, a new one is made, and the pass
// continues only if that one has nothing to wait for. For example: the first pass starts loading
// and returns false, the second still waits, the third asks again, finds all there and returns
// true.
bool DovinaContext::PrepareAssets(bool customizerIsDirty) {
    if (_requests && _requests->keepWaiting()) return false;
    if (!customizerIsDirty) return true;
    DovinaAssetPrepareOptions options;
    options.textureQuality = textureQuality;
    options.disableProperties = std::vector<bool>(_disableProperties.begin(), _disableProperties.end());
    _requests = metadata_->PrepareAssets(options);
    return !_requests || !_requests->keepWaiting();
}

void DovinaContext::UpdateContext(bool isForceUpdate) {
    if (!_isInitialized || !metadata_) return;
    bool editModeChanged = false;
    // _editMode is empty before the first pass, so that pass counts as a change of mode. Entering
    // edit mode marks all the makeup dirty.
    if (!_editMode || *_editMode != editMode) {
        _editMode = editMode;
        editModeChanged = true;
        if (editMode) DovinaMetadataExtensions::SetDirtyAllMakeupAssets(*metadata_);
    }
    const bool customizerIsDirty = metadata_->hasDirty();
    // The flag keeps the passes that wait for these assets from marking the makeup again; it is
    // cleared once they are there.
    if (customizerIsDirty && !editMode && !_makeupPrepareFlag && DovinaMetadataExtensions::HasMakeupDirty(*metadata_)) {
        // All makeup layers are prepared together.
        _makeupPrepareFlag = true;
        DovinaMetadataExtensions::SetDirtyAllMakeupAssets(*metadata_);
    }
    // An ordinary pass also counts the deformation as dirty when the last completed pass ended
    // with CanGenerateDynamicAvatar() true; a forced pass looks at the metadata's flag alone.
    const bool deformationIsDirty = metadata_->DeformationIsDirty || (!isForceUpdate && _lastCanGenerateDynamicAvatar);
    // In edit mode blend shapes follow their own flag; otherwise any customising or deformation
    // change applies them again.
    const bool blendShapeIsDirty = editMode ? metadata_->BlendShapeIsDirty() : (customizerIsDirty || deformationIsDirty);

    // While assets load nothing new is applied and the metadata stays dirty. The modifiers still
    // have to run, because the per-frame pass has restored the bones before this.
    if (!PrepareAssets(customizerIsDirty)) {
        if (_modifierContext) _modifierContext->Execute(true);
        return;
    }
    // Has to come before the metadata is settled, since it reads the dirty flag of each property.
    if (customizerIsDirty) NoteDelivered();
    if (engine::Animator* animator = Animator()) {
        // A forced pass saves the culling mode and makes the animator always animate. Further
        // forced passes find that mode already set and leave the saved one alone. An ordinary pass
        // puts it back, but not the one that ends the first loading: isFirstLoading is still true
        // at this check, so the mode returns one pass later.
        if (isForceUpdate) {
            if (animator->CullingMode() != engine::AnimatorCullingMode::AlwaysAnimate) {
                _animatorCullingMode = animator->CullingMode();
                animator->SetCullingMode(engine::AnimatorCullingMode::AlwaysAnimate);
            }
        } else if (!isFirstLoading && _animatorCullingMode) {
            animator->SetCullingMode(*_animatorCullingMode);
            _animatorCullingMode.reset();
        }
    }
    if (!isForceUpdate && isFirstLoading) {
        isFirstLoading = false;
        if (auto* renderer = Renderer()) renderer->SetEnabled(true);
    }
    _makeupPrepareFlag = false;
    const bool anyDirty = customizerIsDirty || blendShapeIsDirty || deformationIsDirty;
    if (anyDirty) UpdateContext(customizerIsDirty, blendShapeIsDirty, deformationIsDirty);
    // A change of mode is enough here, so leaving edit mode releases what was held during editing
    // even when nothing is dirty.
    if ((anyDirty || editModeChanged) && !editMode) {
        if (_materialCustomizer) _materialCustomizer->ReleaseDependencies();
        // The layers have been drawn: the set's makeup images are no longer needed (its eyelash stays).
        if (auto set = metadata_->GetAssetResult(DovinaPropertyFlag::MakeupSet)) {
            if (auto* held = std::get_if<std::shared_ptr<IDovinaDisposableAsset>>(&set->asset)) {
                if (auto* makeup = dynamic_cast<DovinaMakeupSet*>(held->get())) makeup->ReleaseMakeupDependencies();
            }
        }
    }
    // With manual expressions the modifiers are left to the caller, who runs them through
    // ApplyExpressions.
    if (!ExpressionManualUpdate() && _modifierContext) _modifierContext->Execute(true);
    // Read by the next ordinary pass to decide whether the deformation counts as dirty. A pass
    // that returned early for loading leaves the old value.
    _lastCanGenerateDynamicAvatar = CanGenerateDynamicAvatar();
}

// Applies one set of changes and returns whether it went through. OnEndContextUpdate is called
// only on success. A worn part that throws is dealt with by itself, while an exception from any
// other step ends the whole pass.
bool DovinaContext::UpdateContext(bool customizerIsDirty, bool blendShapeIsDirty, bool deformationIsDirty) {
    (void)deformationIsDirty;
    OnBeginContextUpdate();
    try {
        // The scope spans all the steps below and closes before OnEndContextUpdate, also when a
        // step throws.
        DovinaDisposableScope rootScope = StoreRootBones();
        if (blendShapeIsDirty) ApplyDeformationsBlendShapes(&metadata_->BlendShapes);
        if (customizerIsDirty) UpdateCustomize();
        if (_modifierContext) {
            DovinaDisposableScope pass = _modifierContext->Begin(customizerIsDirty);
            // The first worn item with a deformation list that is not ClothesDeform wins; a
            // ClothesDeform list is used only when no other item has one.
            std::vector<DovinaMetadata::DeformationItem>* deformations = nullptr;
            IDovinaDeformable* overrider = nullptr;
            // A part that fails is left out of the rest of this update; the others go on.
            std::vector<IDovinaDeformable*> failed;
            // Every call into a worn part goes through here. After its first exception the part is
            // skipped for the remaining steps of this pass; the list is local, so the next pass
            // tries it again.
            auto guarded = [&](IDovinaDeformable* deformable, const auto& step) {
                if (std::find(failed.begin(), failed.end(), deformable) != failed.end()) return;
                try {
                    step();
                } catch (const std::exception& e) {
                    failed.push_back(deformable);
                    PartFailed(*deformable, e.what());
                }
            };
            for (auto* deformable : Deformables()) {
                std::vector<DovinaMetadata::DeformationItem>* list = nullptr;
                guarded(deformable, [&] { list = deformable->Deformations(); });
                if (list == nullptr) continue;
                // With a ClothesDeform item, an item without a list and a coat with one, in that
                // order, the first list is taken, the second item is skipped, and the coat's list
                // replaces the first and ends the search.
                deformations = list;
                overrider = deformable;
                if (deformable->PropertyFlag() != DovinaPropertyFlag::ClothesDeform) break;
            }
            // The metadata's own deformations count only when no worn item has a list. They are
            // passed by pointer, so the bones that UpdateDeformations binds stay bound in the
            // metadata.
            if (overrider == nullptr && metadata_->Deformations) deformations = &*metadata_->Deformations;
            if (auto* ignored = metadata_->ApplyIgnoreRootTransform(deformations)) deformations = ignored;
            UpdateDeformations(*_modifierContext, deformations);
            // The body's own bone expressions.
            if (_baseModel) {
                for (const auto& [expression, bone] : _baseModel->expressions) {
                    if (engine::Transform* live = bone.Get()) _modifierContext->AttachTransform(live, expression);
                }
            }
            bool needBaked = false;
            // Each part attaches its modifiers first, and the single Execute below then applies
            // them together with the deformations and the bone expressions. A part that failed is
            // not asked whether it needs the baked step.
            for (auto* deformable : Deformables()) {
                guarded(deformable, [&] { deformable->ApplyModifier(*_modifierContext); });
                if (std::find(failed.begin(), failed.end(), deformable) == failed.end()) needBaked = needBaked || deformable->NeedBakedModifier();
            }
            _modifierContext->Execute(false);
            // One part asking is enough: the baked step then runs for every part that has not
            // failed, and only after the ordinary modifiers were executed.
            if (needBaked) {
                _modifierContext->ClearBaked();
                for (auto* deformable : Deformables()) guarded(deformable, [&] { deformable->ApplyBakedModifier(*_modifierContext); });
            }
            _lastDeformOverrideWearable = overrider;
        } else {
            _lastDeformOverrideWearable = nullptr;
        }
        // Last on purpose: it is reached only when the steps above have gone through, so an
        // exception leaves the changes pending.
        metadata_->Update();
    } catch (const std::exception& e) {
        // The metadata stays dirty: the next pass tries again.
        engine::Log::Warning(std::string("[DovinaContext] update: ") + e.what());
        return false;
    }
    OnEndContextUpdate();
    return true;
}

// Attaches each deformation to its bone. An item is bound to the skeleton on first use; items
// without an expression or a live bone are skipped.
void DovinaContext::UpdateDeformations(IDovinaModifierContext& modifierContext, std::vector<DovinaMetadata::DeformationItem>* deformations) {
    if (deformations == nullptr) return;
    for (auto& item : *deformations) {
        if (!item.isInitialized) item.Initialize(&GetTransform(), BonesMap());
        engine::Transform* bone = item.bone.Get();
        if (!item.expression || bone == nullptr) continue;
        const DovinaExpression& e = *item.expression;
        // Expressions that change next to nothing are not attached. The lengths are squared, so
        // 1e-10 stands for an offset of 0.00001: a shift of 0.001 gives 1e-6 and is kept. The dot
        // product is the cosine of half the angle, so the rotation limit is about 0.16 degrees.
        const bool identity = (e.position - engine::Vector3::Zero()).SqrMagnitude() < 1e-10f && (e.scale - engine::Vector3::One()).SqrMagnitude() < 1e-10f &&
                              engine::Quaternion::Dot(e.rotation, engine::Quaternion::Identity()) > 0.999999f;
        if (identity) continue;
        modifierContext.AttachTransform(bone, e);
    }
}

// ---- metadata and loading ----

bool DovinaContext::IsAssetPreparing() const { return _requests && _requests->keepWaiting(); }

// Dirty metadata counts as loading too, because its request is only made in the next update pass.
// Without this a wait begun right after a change would end at once.
bool DovinaContext::IsContentLoading() const { return IsAssetPreparing() || (metadata_ && metadata_->hasDirty()); }

// The function holds a Ref, not a bare pointer, and so ends the wait when the context is gone.
// Callers must test for an empty function before polling: calling an empty std::function throws.
std::function<bool()> DovinaContext::WaitContentLoading() {
    if (!IsContentLoading()) return {};
    engine::Ref<DovinaContext> self(this);
    return [self] {
        auto* context = self.Get();
        return context != nullptr && context->IsContentLoading();
    };
}

std::function<bool()> DovinaContext::WaitApplyMetadata(const DovinaMetadata* metadata) {
    if (metadata == nullptr || !metadata_) return {};
    try {
        metadata_->Apply(metadata);
    } catch (const std::exception& e) {
        // An exception does not end the call: the wait below still covers whatever is dirty or
        // loading by now.
        engine::Log::Warning(e.what());
    }
    return WaitContentLoading();
}

std::function<bool()> DovinaContext::WaitApplyMetadata(std::string_view jsonMetadata) {
    if (jsonMetadata.empty()) return {};
    std::string error;
    auto parsed = DovinaMetadata::Parse(jsonMetadata, &error);
    if (!parsed) {
        engine::Log::Warning(error);
        // Text that does not parse looks to the caller like nothing to wait for; the reason is
        // only in the log.
        return {};
    }
    return WaitApplyMetadata(parsed.get());
}

// Applies metadata so that values already worn are put on afresh. A property that already has the
// wanted value is first emptied and that change waited for, then the metadata is applied. If hat A
// is worn and asked for again, it goes from A to empty to A; a top changing from B to C is left
// alone by the cleanup.
std::function<bool()> DovinaContext::WaitApplyMetadataWithCleanup(const DovinaMetadata* metadata) {
    struct State {
        std::function<bool()> cleanupWait;
        std::function<bool()> applyWait;
        bool cleanupDone = false;
        bool applied = false;
        std::unique_ptr<DovinaMetadata> copy;
    };
    auto state = std::make_shared<State>();
    // The metadata is applied during a later poll, when the caller's object may be gone, so a
    // clone is kept.
    if (metadata != nullptr) state->copy = metadata->Clone();
    bool cleared = false;
    if (metadata != nullptr && metadata_) {
        try {
            for (const auto& property : metadata->Properties) {
                const DovinaPropertyFlag flag = property.Flag();
                if (property.value.empty() || metadata_->Get(flag) != property.value) continue;
                metadata_->Set(flag, "");
                cleared = true;
            }
        } catch (const std::exception& e) {
            engine::Log::Warning(e.what());
        }
    }
    if (cleared) state->cleanupWait = WaitContentLoading();
    if (!state->cleanupWait) state->cleanupDone = true;
    engine::Ref<DovinaContext> self(this);
    // Nothing is applied until this is polled. The stages live in shared state, so copies of the
    // function advance together: first the cleanup wait, then one application, then the wait for
    // that.
    return [state, self]() -> bool {
        if (!state->cleanupDone) {
            if (state->cleanupWait && state->cleanupWait()) return true;
            state->cleanupDone = true;
        }
        if (!state->applied) {
            // Set before applying, so later polls only wait and do not apply the metadata again.
            state->applied = true;
            auto* context = self.Get();
            if (context == nullptr) return false;
            state->applyWait = context->WaitApplyMetadata(state->copy.get());
            if (!state->applyWait) return false;
        }
        return state->applyWait && state->applyWait();
    };
}

// The flags are copied into the options of an asset request, so a change here affects the next
// request, not one already running.
void DovinaContext::SetDisableProperties(bool disabled, const std::vector<DovinaPropertyFlag>* flags) {
    if (flags == nullptr) return;
    for (auto flag : *flags) {
        if (ToIndex(flag) < kDovinaPropertyFlagCount) _disableProperties[ToIndex(flag)] = disabled;
    }
}

bool DovinaContext::IsPropertyDisabled(DovinaPropertyFlag flag) const {
    return ToIndex(flag) < kDovinaPropertyFlagCount && _disableProperties[ToIndex(flag)];
}

// ---- expressions and blend shapes ----

void DovinaContext::SetExpressionManualUpdate(bool manual) {
    // Only a real change of mode reaches ClearRestore; setting the same value again keeps what is
    // stored.
    if (manual == expressionManualUpdate) return;
    expressionManualUpdate = manual;
    if (_modifierContext) _modifierContext->ClearRestore();
}

void DovinaContext::ApplyExpressions(bool storeLastTransform) {
    if (_modifierContext) _modifierContext->Execute(storeLastTransform);
}

// Clears every facial shape first, so one missing from the new list goes back to zero; a null list
// only clears. Names the body does not have are ignored. Values are fractions of the full weight:
// 0.25 becomes 25.
void DovinaContext::ApplyFacialExpressions(const std::vector<DovinaMetadata::BlendShapeItem>* blendShapes) {
    engine::SkinnedMeshRenderer* renderer = CombinedRenderer();
    if (renderer == nullptr || !_baseModel) return;
    const auto& facial = _baseModel->FacialBlendShapeIndexes();
    // A merged renderer numbers the shapes it carried over its own way: find them by name there.
    const bool merged = renderer != Renderer();
    const engine::Mesh* mesh = renderer->SharedMesh();
    const auto& names = _baseModel->BlendShapeNames();
    // On the body's own renderer the index is used as it is. On a merged one, body index 7 is
    // turned into the name at position 7 and looked up in the merged mesh, where it may be 3. A
    // negative answer means the shape was not carried over, and the callers skip it.
    auto indexOn = [&](std::int32_t bodyIndex) -> int {
        if (!merged) return bodyIndex;
        if (mesh == nullptr || bodyIndex < 0 || static_cast<std::size_t>(bodyIndex) >= names.size()) return -1;
        return mesh->GetBlendShapeIndex(names[static_cast<std::size_t>(bodyIndex)]);
    };
    for (const auto& [name, index] : facial) {
        if (const int at = indexOn(index); at >= 0) renderer->SetBlendShapeWeight(at, 0.0f);
    }
    if (blendShapes == nullptr) return;
    for (const auto& item : *blendShapes) {
        auto it = facial.find(item.name);
        if (it == facial.end()) continue;
        if (const int at = indexOn(it->second); at >= 0) renderer->SetBlendShapeWeight(at, item.value * 100.0f);
    }
}

// Like the facial shapes, everything is zeroed before the listed weights are set, but this goes to
// the body's own renderer even when a combined one is set, so the indexes need no translation.
void DovinaContext::ApplyDeformationsBlendShapes(const std::vector<DovinaMetadata::BlendShapeItem>* blendShapes) {
    engine::SkinnedMeshRenderer* renderer = Renderer();
    if (renderer == nullptr || !_baseModel) return;
    const auto& deformations = _baseModel->DeformationBlendShapeIndexes();
    if (deformations.empty()) return;
    for (const auto& [name, index] : deformations) renderer->SetBlendShapeWeight(index, 0.0f);
    if (blendShapes == nullptr) return;
    for (const auto& item : *blendShapes) {
        if (auto it = deformations.find(item.name); it != deformations.end()) renderer->SetBlendShapeWeight(it->second, item.value * 100.0f);
    }
}

// ---- accessors ----

void DovinaContext::CollectRenderer() {
    // The reference reads as null once the renderer is gone, so the search runs again then and not
    // only the first time.
    if (_renderer.Get()) return;
    _renderer = GetObject().GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
}

engine::SkinnedMeshRenderer* DovinaContext::Renderer() {
    CollectRenderer();
    return _renderer.Get();
}

engine::SkinnedMeshRenderer* DovinaContext::CombinedRenderer() {
    if (auto* combined = _combinedRenderer.Get()) return combined;
    return Renderer();
}

void DovinaContext::SetCombinedRenderer(engine::SkinnedMeshRenderer* renderer) { _combinedRenderer = renderer; }

engine::Animator* DovinaContext::Animator() {
    if (!_animator.Get()) _animator = GetObject().GetComponent<engine::Animator>();
    return _animator.Get();
}

engine::Transform* DovinaContext::RootBone() {
    auto* renderer = Renderer();
    return renderer ? renderer->RootBone() : nullptr;
}

const std::vector<engine::Transform*>& DovinaContext::Bones() {
    // A bone that was set and has since gone makes the list stale. An entry that was null from the
    // start does not count, or such a skeleton would be collected again on every call.
    const bool lost = bonesFound_ && std::any_of(_bones.begin(), _bones.end(), [](const auto& bone) { return bone.WasSet() && !bone.Get(); });
    if (!bonesFound_ || lost) {
        // The list handed out is only refilled here, so a caller's reference stays valid.
        _bones.clear();
        bonesScratch_.clear();
        // The name table holds pointers to the old bones, so it has to go with them.
        _bonesMap.reset();
        if (auto* renderer = Renderer()) {
            // Set only when there is a renderer, so a call made too early does not settle for an
            // empty list.
            bonesFound_ = true;
            for (auto* bone : renderer->Bones()) {
                _bones.emplace_back(bone);
                bonesScratch_.push_back(bone);
            }
        }
    }
    return bonesScratch_;
}

const DovinaMetadata::DeformationItem::BoneTable& DovinaContext::BonesMap() {
    // Has to come before the check of _bonesMap, because Bones() may drop a table that is out of
    // date.
    const auto& bones = Bones();
    if (!_bonesMap) {
        _bonesMap.emplace();
        for (auto* bone : bones) {
            // emplace keeps the first bone when two share a name.
            if (bone != nullptr) _bonesMap->emplace(bone->Name(), bone);
        }
    }
    return *_bonesMap;
}

engine::Material* DovinaContext::GetMaterial(MaterialType type) {
    auto* renderer = Renderer();
    if (renderer == nullptr) return nullptr;
    const auto& materials = renderer->SharedMaterials();
    // The numeric value of the type is the material's position in the renderer's list; a position
    // past its end gives null.
    const auto index = static_cast<std::size_t>(type);
    return index < materials.size() ? materials[index] : nullptr;
}

void DovinaContext::SetMaterialColor(MaterialType type, const engine::Color& color) {
    if (auto* material = GetMaterial(type)) material->SetMainColor(color);
}

// Returns a fresh list of the parts still alive, so callers may add or remove parts while walking
// it. The pointers are meant for immediate use, as they do not keep a part alive.
std::vector<IDovinaDeformable*> DovinaContext::Deformables() const {
    std::vector<IDovinaDeformable*> live;
    for (const auto& ref : _deformables) {
        if (auto* deformable = ref.Get()) live.push_back(deformable);
    }
    return live;
}

void DovinaContext::AddDeformable(IDovinaDeformable* deformable) {
    if (deformable == nullptr) return;
    for (const auto& ref : _deformables) {
        if (ref.Get() == deformable) return;
    }
    // Entries whose part is gone are dropped when a part is added or removed, which keeps the list
    // from growing as clothes change.
    std::erase_if(_deformables, [](const auto& ref) { return !ref.Get(); });
    _deformables.emplace_back(deformable);
}

void DovinaContext::RemoveDeformable(IDovinaDeformable* deformable) {
    std::erase_if(_deformables, [deformable](const auto& ref) { return !ref.Get() || ref.Get() == deformable; });
}

std::int32_t DovinaContext::BuildCount(DovinaPropertyFlag flag) const {
    return ToIndex(flag) < kDovinaPropertyFlagCount ? buildCounts_[ToIndex(flag)] : 0;
}

std::optional<bool> DovinaContext::Delivered(DovinaPropertyFlag flag) const {
    return ToIndex(flag) < kDovinaPropertyFlagCount ? delivered_[ToIndex(flag)] : std::nullopt;
}

// Records for each dirty property with a value whether its own asset arrived. A property that is
// clean or empty keeps its earlier answer, and one never recorded stays without any.
void DovinaContext::NoteDelivered() {
    for (std::size_t i = 0; i < kDovinaPropertyFlagCount; ++i) {
        const DovinaPropertyFlag flag = DovinaPropertyFlagAt(i);
        if (!metadata_->IsDirty(flag)) continue;
        const std::string value = metadata_->Get(flag);
        if (value.empty()) continue;
        const auto result = metadata_->GetAssetResult(flag);
        engine::Object* object = result ? result->LiveObject() : nullptr;
        // A default garment under another path's name is a replacement and counts as not
        // delivered. Asking for the default path itself and getting that garment counts as
        // delivered.
        const bool standIn = object != nullptr &&
                             ((object == DovinaInitializer::DefaultClothTop() && value != DovinaInitializer::DEFAULT_CLOTH_TOP_RESOURCE()) ||
                              (object == DovinaInitializer::DefaultClothBottom() && value != DovinaInitializer::DEFAULT_CLOTH_BOTTOM_RESOURCE()));
        delivered_[i] = result && result->HasAsset() && !standIn;
    }
}

const std::optional<std::string>& DovinaContext::LastReport(DovinaPropertyFlag flag) const {
    // Gives the returned reference something lasting to point at when the flag is out of range.
    static const std::optional<std::string> none;
    return ToIndex(flag) < kDovinaPropertyFlagCount ? reports_[ToIndex(flag)] : none;
}

void DovinaContext::Report(DovinaPropertyFlag flag, const std::string& text) {
    engine::Log::Warning("[DovinaContext] " + text);
    if (ToIndex(flag) < kDovinaPropertyFlagCount) reports_[ToIndex(flag)] = text;
    if (OnCustomizeReport) OnCustomizeReport(flag, text);
}

// A part that fails in every pass is reported once, not once per pass: it stays on the list while
// it lives. References to parts that are gone are dropped first.
void DovinaContext::PartFailed(IDovinaDeformable& deformable, const std::string& error) {
    std::erase_if(_failedParts, [](const auto& ref) { return !ref.Get(); });
    for (const auto& ref : _failedParts) {
        if (ref.Get() == &deformable) return;
    }
    _failedParts.emplace_back(&deformable);
    const engine::Object* owner = deformable.Owner();
    const DovinaPropertyFlag flag = deformable.PropertyFlag();
    Report(flag, "The worn part " + (owner ? owner->Name() : std::string("?")) + " of " + std::string(DovinaPropertyFlagName(flag)) + " is left out: " + error);
}

// A successful build counts up and clears the property's last report, so LastReport tells of a
// problem only since the latest build.
void DovinaContext::Built(DovinaPropertyFlag flag) {
    if (ToIndex(flag) >= kDovinaPropertyFlagCount) return;
    ++buildCounts_[ToIndex(flag)];
    reports_[ToIndex(flag)].reset();
}

// ---- IDovinaHumanoidContext ----

engine::Animator* DovinaContext::AnimationComponent() const { return const_cast<DovinaContext*>(this)->Animator(); }

std::string DovinaContext::BaseModelName() const {
    engine::Object* model = DovinaInitializer::BaseModel();
    return model ? model->Name() : std::string();
}

// The position comes from the base model template, not from this avatar's bones, so deformations
// applied here do not show in it. Unknown names, and indexes without a bone, give no value.
std::optional<engine::Vector3> DovinaContext::BaseModelBoneLocalPosition(std::string_view boneName) const {
    const auto& map = DovinaInitializer::BaseModelBoneIndexMap();
    auto it = map.find(std::string(boneName));
    if (it == map.end()) return std::nullopt;
    const auto& bones = DovinaInitializer::BaseModelBones();
    const auto index = static_cast<std::size_t>(it->second);
    if (index >= bones.size() || bones[index] == nullptr) return std::nullopt;
    return bones[index]->LocalPosition();
}

std::shared_ptr<const engine::Avatar> DovinaContext::BaseModelAvatar() const { return DovinaInitializer::BaseModelAvatar(); }

// The store is made before the change and released after it, also when the change throws. An empty
// function is accepted.
void DovinaContext::KeepAnimationState(const std::function<void()>& change) {
    AnimatorStore store(Animator(), false);
    if (change) change();
}

} // namespace qv
