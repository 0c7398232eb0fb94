#pragma once
// Makes the avatar kit ready once per process and drives every live avatar context: the internal
// archive "DOVINA-INTERNAL", the built-in resource paths (base model, default clothes, the body's
// KD tree), and the registry of contexts, restored in the per-frame pass and updated in the
// late-frame pass. A failed internal archive ends initialisation with a failure that every waiting
// loader receives. Main thread only.
#include "avatar/body/DovinaBaseResources.h"
#include "avatar/body/DovinaHumanPose.h"
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Avatar;
class Material;
class Object;
class Scene;
class Shader;
class SkinnedMeshRenderer;
class Texture;
class Transform;
}

namespace qv {

class AssetBundleRef;
class DovinaContext;
class DovinaContextBase;
class FastKDTree;

class DovinaInitializer : public engine::Component {
public:
    static constexpr std::int32_t DOVINA_CONTEXT_REGISTRY_CHUNK = 8;
    static constexpr const char* BASE_MODEL_RESOURCE_DEFAULT = "dovina/DovinaBaseModel";
    static constexpr const char* BASE_MODEL_KD_TREE_RESOURCE = "dovina/body_kdtree";
    static constexpr const char* InternalResourceAssetBundleName = "DOVINA-INTERNAL";
    static constexpr const char* ScaleJointSuffix = "_scale";
    // What a waiting loader is told when the internal archive did not load.
    static constexpr const char* kInternalArchiveFailure = "The avatar kit's internal archive did not load: ";

    // The singleton: the recorded one, else one found in the scene, else a new object named
    // "Dovina Initializer" carrying one.
    static DovinaInitializer* Instance(engine::Scene& scene);

    // Registry of live contexts, by slot; freed slots are reused lowest first.
    static void AddContext(DovinaContextBase* context);
    static void RemoveContext(DovinaContextBase* context);
    static std::size_t RegistryLength();
    static DovinaContextBase* RegisteredContext(std::size_t slot);
    static std::int32_t RegistryIndex();

    // Resource paths: resolved once, from CustomResources when set, else the defaults.
    static const std::string& BASE_MODEL_RESOURCE();
    static const std::string& DEFAULT_CLOTH_TOP_RESOURCE();
    static const std::string& DEFAULT_CLOTH_BOTTOM_RESOURCE();
    static const std::optional<DovinaBaseResources>& CustomResources();
    static void SetCustomResources(std::optional<DovinaBaseResources> resources);
    static engine::Object* BaseModel();
    // The default clothes: the primary object of the avatar bundle at each path, an inactive
    // template of the current scene, made as a worn item's bundle is; null when the path names no
    // resource, and, refused once with the reason logged, when the resource is no bundle or its
    // object carries no skinned garment.
    static engine::Object* DefaultClothTop();
    static engine::Object* DefaultClothBottom();
    // The body's KD tree from the built-in resources, built once; null without the resource or
    // when it does not hold together (logged).
    static std::optional<std::vector<std::uint8_t>> BaseModelKDTreeDefinition();
    static const FastKDTree* BaseModelVertexKDTree();
    // The loaded internal archive (never released: it stays for the process).
    static std::shared_ptr<AssetBundleRef> InternalAssetBundle();

    // A fresh copy of the base model (inactive) under parent, with the internal archive's shaders
    // paired onto its materials; null when the base model resource does not build (logged).
    static engine::Object* InstantiateBaseModel(engine::Scene& scene, engine::Transform* parent);
    // The base model's tables, each built once from the template and kept while it lives.
    static engine::SkinnedMeshRenderer* BaseModelRenderer();
    static engine::Mesh* BaseModelMesh();
    static const std::vector<engine::Transform*>& BaseModelBones();
    static const std::vector<engine::BoneWeight>& BaseModelBoneWeights();
    static std::shared_ptr<const engine::Avatar> BaseModelAvatar();
    static const std::optional<DovinaHumanPose>& BaseModelPose();
    // The scale-bone tables, built together on the first read of any of them.
    static const std::unordered_map<std::string, std::int32_t>& BaseModelBoneIndexMap();
    static const std::set<std::string>& BaseModelScaleBoneIndexMap();
    static const std::vector<std::int32_t>& ScaledBoneIndexes();
    static const std::vector<std::string>& ScaleBoneNames();
    static const std::vector<std::string>& ScaleBoneParentNames();
    // The body, eye and eyelash materials of the internal archive, loaded once it is there.
    static const std::vector<std::shared_ptr<engine::Material>>& InternalCharacterShaders();
    static engine::Shader* TextureMixerShader();
    // Per-property tables of the base model folder; null for a property without an entry.
    static engine::Mesh* GetUVMesh(DovinaPropertyFlag flag);
    static engine::Material* GetDefaultMaterial(DovinaPropertyFlag flag);
    static engine::Texture* GetDefaultTexture(DovinaPropertyFlag flag);
    // Forgets every process-wide cache and the registry, as a new process would.
    static void ResetForNewRun();

    bool destroyOnLeave = true;
    bool createContext = false;
    // The object to carry the context made with createContext; a base-model copy when empty.
    engine::Ref<engine::Object> baseModel;
    std::function<void()> OnBeginInitialize;
    std::function<void()> OnEndInitialize;
    std::function<void()> OnContextInitialized;
    // A key and a description of what is loading.
    using LoadingEvent = std::function<void(const std::string&, const std::string&)>;
    LoadingEvent OnShowLoading;
    LoadingEvent OnHideLoading;
    void ShowLoading(const std::string& key, const std::string& description);
    void HideLoading(const std::string& key, const std::string& description);
    // Holds until this initializer is initialised; it ends too when initialisation failed, the
    // initializer is gone, or timeoutSeconds have passed.
    std::function<bool()> WaitInitialize(double timeoutSeconds = kMaxInitializeWaitSeconds);
    static constexpr double kMaxInitializeWaitSeconds = 600.0;
    DovinaContext* Context() const;
    engine::Object* contextInstance() const { return contextInstance_.Get(); }

    bool IsInitialized() const { return isInitialized_; }
    bool IsSingletoneInstance() const;
    // Set when initialisation failed; the loaders waiting are told this message.
    const std::optional<std::string>& InitializationError() const { return initializationError_; }
    // Called once initialisation ends, with the failure message or none; at once when it has.
    void WhenInitialized(std::function<void(const std::optional<std::string>&)> callback);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    static engine::Routine InitializeRoutine(engine::Ref<DovinaInitializer> self);
    void Finish(std::optional<std::string> error);

    void PairInternalShaders();
    void CreateOwnContext();

    engine::Ref<DovinaContext> context_;
    engine::Ref<engine::Object> contextInstance_;
    bool isInitialized_ = false;
    bool isInitializing_ = false;
    std::optional<std::string> initializationError_;
    std::vector<std::function<void(const std::optional<std::string>&)>> waiting_;
};

} // namespace qv
