#pragma once
// One live avatar: a component on the avatar's root object (a copy of the base model) holding its
// metadata, its base body, its worn items, its texture customizer and its modifier context. Each
// late frame it prepares the assets of changed properties and, once they are ready, runs one full
// update: deformation blend shapes, the customizers of the dirty properties, deformations and
// modifiers, inside the root-bone scope. The customizers (worn items, makeup, makeup set, eyelash,
// eye lens, base body, colour dependencies) are in DovinaContextCustomize.cpp, the scopes and
// captures in DovinaContextScopes.cpp. Main thread only.
#include "avatar/stores/AnimatorStore.h"
#include "avatar/stores/BoneStore.h"
#include "avatar/context/DovinaContextBase.h"
#include "avatar/context/DovinaDisposableScope.h"
#include "avatar/body/DovinaHumanPose.h"
#include "avatar/periphery/DovinaLODFlags.h"
#include "avatar/wearables/IDovinaDeformable.h"
#include "avatar/context/IDovinaHumanoidContext.h"
#include "avatar/periphery/IDovinaLODContext.h"
#include "avatar/stores/RootBoneStore.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/requests/DovinaTextureQuality.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Animator;
class Material;
class SkinnedMeshRenderer;
class Transform;
}

namespace qv {

class DovinaAssetDependency;
class DovinaAssetPrepareRequests;
class DovinaBaseModel;
class DovinaDeformationSnapshot;
class IDovinaModifierContext;
class IDovinaTextureCustomizer;

class DovinaContext : public DovinaContextBase, public IDovinaHumanoidContext, public IDovinaLODContext {
public:
    enum class MaterialType { Body = 0, Eye = 1, Eyelash = 2 };
    using TextureQuality = DovinaTextureQuality;
    using Customizer = std::function<void(DovinaContext&, DovinaPropertyFlag)>;
    // The name the loaders give the avatar object; the characters subsystem finds the avatar by it.
    static constexpr const char* kContextObjectName = "Dovina Context";

    DovinaContext();
    ~DovinaContext() override;

    // ---- lifecycle ----
    void Awake() override;
    void OnDestroy() override;
    // Once; no metadata: a default one with every property dirty. Errors are logged and leave the
    // context marked initialised.
    void Initialize(std::unique_ptr<DovinaMetadata> metadata);
    bool IsInitialized() const { return _isInitialized; }

    // ---- the update cycle ----
    void UpdateContext(bool isForceUpdate) override;
    // Restores the modifier context's recorded transforms, then updates now.
    void ForceUpdate();
    // The full update; false when it ended early on an error (the metadata stays dirty).
    virtual bool UpdateContext(bool customizerIsDirty, bool blendShapeIsDirty, bool deformationIsDirty);
    virtual void OnBeginContextUpdate() {}
    virtual void OnEndContextUpdate() {}

    // ---- metadata and loading ----
    DovinaMetadata* Metadata() const { return metadata_.get(); }
    // Applies the metadata (errors logged as warnings); a wait that holds while content loads, or
    // none when nothing is pending. Nothing is applied for no metadata.
    std::function<bool()> WaitApplyMetadata(const DovinaMetadata* metadata);
    std::function<bool()> WaitApplyMetadata(std::string_view jsonMetadata);
    // Clears the values the metadata would set to what they already are, waits for that update,
    // then applies the metadata and waits for it.
    std::function<bool()> WaitApplyMetadataWithCleanup(const DovinaMetadata* metadata);
    std::function<bool()> WaitContentLoading();
    bool IsContentLoading() const;
    bool IsAssetPreparing() const;
    void SetDisableProperties(bool disabled, const std::vector<DovinaPropertyFlag>* flags);
    bool IsPropertyDisabled(DovinaPropertyFlag flag) const;

    bool editMode = false;
    TextureQuality textureQuality = TextureQuality::Best;
    bool useBodyMaskTexture = false;
    std::string userId;
    DovinaLODFlags DovinaLodFlagses = DovinaLODFlags::None;
    std::function<void(DovinaContext&)> OnContextDestroy;

    // ---- expressions and blend shapes ----
    bool ExpressionManualUpdate() const { return expressionManualUpdate; }
    void SetExpressionManualUpdate(bool manual);
    void ApplyExpressions(bool storeLastTransform);
    // Every facial shape of the base model to 0, then each listed one to its value times 100.
    void ApplyFacialExpressions(const std::vector<DovinaMetadata::BlendShapeItem>* blendShapes);
    void ApplyDeformationsBlendShapes(const std::vector<DovinaMetadata::BlendShapeItem>* blendShapes);

    // ---- pose and capture ----
    void SetPose(const DovinaHumanPose& pose);
    void ResetSwingBones();
    DovinaDisposableScope StoreBones();
    DovinaDisposableScope StoreRootBones();
    // The capture scope: cloth off, root at the origin with bones in the reference pose, the
    // animation component reset, facial shapes optionally at 0, the modifier store open, the
    // initializer run and a forced update, every renderer shown again; closing undoes it in order.
    DovinaDisposableScope CreateCaptureScope(const std::function<void()>& initializer, bool resetFacialExpression);
    DovinaDisposableScope CreateCaptureScope(const DovinaHumanPose& pose, const std::vector<DovinaMetadata::BlendShapeItem>* facialExpressions);
    // Over the active components of the kind on the avatar and its descendants, as found now.
    template <class T>
    DovinaDisposableScope CreateComponentsScope(std::function<void(T&)> begin, std::function<void(T&)> end);
    // The body posed for measuring until the snapshot is disposed, in the same frame; null before
    // initialisation or without a modifier context.
    std::unique_ptr<DovinaDeformationSnapshot> SnapshotDeformation(bool withAnimation);

    // ---- accessors ----
    engine::SkinnedMeshRenderer* Renderer();
    engine::SkinnedMeshRenderer* CombinedRenderer();
    void SetCombinedRenderer(engine::SkinnedMeshRenderer* renderer);
    engine::Animator* Animator();
    engine::Transform* RootBone();
    const std::vector<engine::Transform*>& Bones();
    const DovinaMetadata::DeformationItem::BoneTable& BonesMap();
    DovinaBaseModel* BaseModel() const { return _baseModel.get(); }
    IDovinaModifierContext* ModifierContext() const { return _modifierContext.get(); }
    IDovinaTextureCustomizer* TextureCustomizer() const { return _materialCustomizer.get(); }
    engine::Material* GetMaterial(MaterialType type);
    void SetMaterialColor(MaterialType type, const engine::Color& color);
    bool CanGenerateDynamicAvatar() const { return false; }

    // ---- worn items and customizers ----
    // The deformables alive, in the order they were added.
    std::vector<IDovinaDeformable*> Deformables() const;
    void AddDeformable(IDovinaDeformable* deformable);
    void RemoveDeformable(IDovinaDeformable* deformable);
    // The main worn item of the kind (or one deriving from it) for the property; any property for None.
    IDovinaDeformable* GetWearable(IDovinaDeformable::Kind kind, DovinaPropertyFlag flag) const;
    void ChangeWearable(IDovinaDeformable::Kind kind, DovinaPropertyFlag property);
    void ChangeMakeup(DovinaPropertyFlag flag);
    void ChangeMakeupSet(DovinaPropertyFlag flag);
    void ChangeEyeLash(DovinaPropertyFlag flag);
    void ChangeEyeLens(DovinaPropertyFlag flag);
    void ChangeBaseModel(DovinaPropertyFlag property);
    // False when neither the body nor the built-in body could be had (logged, "Invalid BaseModel - ").
    bool SetBaseModel(const std::string& baseModelId, const DovinaAssetRequest::Result& requestResult);
    void AddColorDependency(DovinaPropertyFlag flag, IDovinaDeformable* wearable);
    void RemoveColorDependency(DovinaPropertyFlag flag, IDovinaDeformable* wearable);
    void ChangeDependencyColor(DovinaPropertyFlag flag, const engine::Color& color);
    // Colliders, lights and audio sources of a template off; particle systems switched.
    void DisableComponents(engine::Object& go);
    bool DisableParticleSystems() const { return _disableParticleSystems; }
    void SetDisableParticleSystems(bool disable);
    // The handler of each property; empty for properties without one.
    const std::array<Customizer, kDovinaPropertyFlagCount>& Customizers() const { return _customizers; }

    // How many times each property's customizer rebuilt its part (a worn item made, a material
    // set, a body changed), and the last problem a property's customizer reported.
    std::int32_t BuildCount(DovinaPropertyFlag flag) const;
    const std::optional<std::string>& LastReport(DovinaPropertyFlag flag) const;
    // Whether the last preparation of a property that names an asset got that asset (a stand-in,
    // such as the default clothes, does not count); none before it was prepared.
    std::optional<bool> Delivered(DovinaPropertyFlag flag) const;
    // Called with the property and the text of each problem a customizer reports.
    std::function<void(DovinaPropertyFlag, const std::string&)> OnCustomizeReport;

    // ---- IDovinaHumanoidContext ----
    engine::Animator* AnimationComponent() const override;
    std::string BaseModelName() const override;
    std::optional<engine::Vector3> BaseModelBoneLocalPosition(std::string_view boneName) const override;
    std::shared_ptr<const engine::Avatar> BaseModelAvatar() const override;
    void KeepAnimationState(const std::function<void()>& change) override;
    // ---- IDovinaLODContext ----
    DovinaLODFlags LODFlags() const override { return DovinaLodFlagses; }

protected:
    void RestoreModifiers() override;

private:
    void SetUpBaseModel();
    void InitializeCustomize();
    void UpdateCustomize();
    bool PrepareAssets(bool customizerIsDirty);
    // After a preparation: which dirty properties got their assets (the customizers release them).
    void NoteDelivered();
    void UpdateDeformations(IDovinaModifierContext& modifierContext, std::vector<DovinaMetadata::DeformationItem>* deformations);
    void Report(DovinaPropertyFlag flag, const std::string& text);
    void Built(DovinaPropertyFlag flag);
    // A worn part whose update threw: reported once for as long as the part lives.
    void PartFailed(IDovinaDeformable& deformable, const std::string& error);
    void HoldDependency(engine::Ref<DovinaAssetDependency>& dependency, const DovinaAssetRequest::Result& result, bool compareAssets);
    void CollectRenderer();

    std::unique_ptr<DovinaMetadata> metadata_;
    std::optional<bool> _editMode;
    bool _isInitialized = false;
    std::unique_ptr<DovinaBaseModel> _baseModel;
    engine::Ref<engine::SkinnedMeshRenderer> _renderer;
    engine::Ref<engine::SkinnedMeshRenderer> _combinedRenderer;
    engine::Ref<engine::Animator> _animator;
    bool bonesFound_ = false;
    std::vector<engine::Ref<engine::Transform>> _bones;
    std::vector<engine::Transform*> bonesScratch_;
    std::optional<DovinaMetadata::DeformationItem::BoneTable> _bonesMap;
    std::optional<engine::AnimatorCullingMode> _animatorCullingMode;
    std::vector<std::shared_ptr<engine::Material>> _clonedMaterials;
    std::unique_ptr<BoneStore> _boneStore;
    std::unique_ptr<RootBoneStore> _rootBoneStore;
    std::array<bool, kDovinaPropertyFlagCount> _disableProperties{};
    std::shared_ptr<DovinaAssetPrepareRequests> _requests;
    std::unique_ptr<IDovinaTextureCustomizer> _materialCustomizer;
    std::unique_ptr<IDovinaModifierContext> _modifierContext;
    std::vector<engine::Ref<IDovinaDeformable>> _deformables;
    std::array<Customizer, kDovinaPropertyFlagCount> _customizers{};
    std::map<DovinaPropertyFlag, std::vector<engine::Ref<IDovinaDeformable>>> colorDependency;
    engine::Ref<DovinaAssetDependency> _eyeDependency, _eyeLashDependency, _makeupSetDependency;
    bool _disableParticleSystems = false;
    bool _lastCanGenerateDynamicAvatar = true;
    bool _makeupPrepareFlag = false;
    bool isFirstLoading = true;
    engine::Ref<IDovinaDeformable> _lastDeformOverrideWearable;
    std::vector<engine::Ref<IDovinaDeformable>> _failedParts;
    std::array<std::int32_t, kDovinaPropertyFlagCount> buildCounts_{};
    std::array<std::optional<std::string>, kDovinaPropertyFlagCount> reports_{};
    std::array<std::optional<bool>, kDovinaPropertyFlagCount> delivered_{};
};

template <class T>
DovinaDisposableScope DovinaContext::CreateComponentsScope(std::function<void(T&)> begin, std::function<void(T&)> end) {
    std::vector<engine::Ref<T>> found;
    for (T* component : GetObject().template GetComponentsInChildren<T>(false)) {
        if (component->IsActiveAndEnabled()) found.emplace_back(component);
    }
    if (begin) {
        for (auto& ref : found) {
            if (T* live = ref.Get()) begin(*live);
        }
    }
    return DovinaDisposableScope([found = std::move(found), end = std::move(end)] {
        if (!end) return;
        for (const auto& ref : found) {
            if (T* live = ref.Get()) end(*live);
        }
    });
}

} // namespace qv
