/*
 * Keeps the state the avatar kit shares across the process: the context registry, the base body
 * with the tables read out of it, the default cloths, the internal archive and the singleton.
 * Static accessors fill their part of that state on demand and hand out the kept result. Start
 * runs a coroutine that loads the archive, fills the tables, pairs shaders and may make a context
 * of its own; it ends in Finish, which answers the waiting callbacks. Update and LateUpdate drive
 * the registered contexts. Custom resources have to be set before a resource name is first read,
 * because that read fixes the name.
 */
#include "avatar/body/DovinaInitializer.h"

#include "avatar/body/DovinaBaseModelTemplate.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/context/DovinaContextBase.h"
#include "avatar/files/FastKDTree.h"
#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/bundles/DovinaAssetBundleRequest.h"
#include "avatarclient/requests/DovinaStreamingAssets.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "avatarclient/metadata/DovinaPropertyFlagMap.h"

#include <algorithm>
#include <chrono>

namespace qv {
namespace {

// A default cloth: its template object and the bundle it was made from, held for the process.
struct DefaultCloth {
    // Goes null when the object is destroyed with its scene, while the bundle stays loaded, so the
    // next request can make the object again without reading the file.
    engine::Ref<engine::Object> object;
    std::shared_ptr<AssetBundleRef> bundle;
    bool refused = false;
};

// ResetForNewRun replaces this whole struct, so whatever is added here starts afresh with a new
// run. References taken through Kit() stay valid across that, but pointers and references into its
// members may not.
struct KitState {
    std::vector<engine::Ref<DovinaContextBase>> registry = std::vector<engine::Ref<DovinaContextBase>>(DovinaInitializer::DOVINA_CONTEXT_REGISTRY_CHUNK);
    // The slot the next AddContext writes to. It may equal the registry's size, in which case
    // AddContext grows the registry first.
    std::int32_t registryIndex = 0;
    std::optional<DovinaBaseResources> customResources;
    std::optional<std::string> baseModelResource, defaultClothTopResource, defaultClothBottomResource;
    engine::Ref<engine::Object> baseModel;
    DefaultCloth defaultClothTop, defaultClothBottom;
    bool kdTreeBuilt = false;
    std::unique_ptr<FastKDTree> kdTree;
    std::shared_ptr<AssetBundleRef> internalBundle;
    engine::Ref<DovinaInitializer> singleton;
    // Tables of the base model.
    engine::Ref<engine::SkinnedMeshRenderer> baseRenderer;
    // Refs alongside the raw pointers of bonesScratch, in the same order. The raw list is what
    // callers get; the refs are there to tell when a bone has been destroyed.
    std::optional<std::vector<engine::Ref<engine::Transform>>> bones;
    std::vector<engine::Transform*> bonesScratch;
    std::optional<std::vector<engine::BoneWeight>> boneWeights;
    std::shared_ptr<const engine::Avatar> avatar;
    std::optional<DovinaHumanPose> pose;
    // Separate from pose because it is set only once both the avatar and the model were at hand;
    // until then each call tries again.
    bool poseRead = false;
    bool scaleTablesBuilt = false;
    std::unordered_map<std::string, std::int32_t> boneIndexMap;
    std::set<std::string> scaleBoneMap;
    std::vector<std::int32_t> scaleBoneIndexes;
    std::vector<std::string> scaleBoneNames, scaleBoneParentNames;
    std::vector<std::shared_ptr<engine::Material>> internalMaterials;
    // The internal archive's shaders for the base model's first three materials, by position.
    std::vector<engine::Shader*> pairedShaders;
    engine::Shader* textureMixer = nullptr;
    bool uvMeshesBuilt = false, materialsBuilt = false, texturesBuilt = false;
    DovinaPropertyFlagMap<engine::Mesh*> uvMeshes;
    DovinaPropertyFlagMap<engine::Material*> defaultMaterials;
    DovinaPropertyFlagMap<engine::Texture*> defaultTextures;
    std::shared_ptr<engine::Mesh> skinUV;
};

KitState& Kit() {
    static KitState state;
    return state;
}

// The template object of a default cloth's bundle, made again in the current scene when the
// one made before has gone with its scene. A bad resource is refused once, not on every call.
engine::Object* DefaultClothTemplate(DefaultCloth& cloth, const std::string& path) {
    // A live template is returned before anything else, so the resource is read only when there is
    // none. Without a current scene the answer is null but not a refusal, and a later call can
    // still succeed.
    if (engine::Object* live = cloth.object.Get()) return live;
    if (cloth.refused || engine::Scene::Current() == nullptr) return nullptr;
    // Gives back the reference taken by AddRef below and drops the bundle, so a refused cloth
    // holds nothing. The flag then turns later calls away before they load or log again.
    const auto refuse = [&](const std::string& why) -> engine::Object* {
        engine::Log::Error("the default cloth '" + path + "' is refused: " + why);
        cloth.refused = true;
        if (cloth.bundle) cloth.bundle->SafeRelease();
        cloth.bundle.reset();
        return nullptr;
    };
    if (!cloth.bundle || !cloth.bundle->IsLoaded()) {
        const auto bytes = engine::Resources::LoadBytes(path);
        // An unreadable resource isn't marked as refused, so the next call reads it again.
        if (!bytes) return nullptr;
        auto bundle = AssetBundleRef::LoadFromMemory(*bytes);
        if (!bundle->IsLoaded()) return refuse("it is not an asset bundle");
        // The count is raised before the bundle is stored, so a stored bundle always has one
        // reference that refuse or ResetForNewRun gives back.
        bundle->AddRef();
        cloth.bundle = std::move(bundle);
    }
    engine::Object* made = cloth.bundle->LoadAsset("");
    if (made == nullptr) return refuse("its primary asset can't be made");
    if (made->GetComponentInChildren<engine::SkinnedMeshRenderer>(true) == nullptr) return refuse("its object carries no skinned garment");
    cloth.object = made;
    return made;
}

// The first read decides between the custom name and the fallback and keeps it. With no custom
// resources the top cloth resolves to "dovina/TOP_00", and a later SetCustomResources doesn't
// change that until ResetForNewRun clears the cached names.
const std::string& Resolved(std::optional<std::string>& cached, const std::string& (DovinaBaseResources::*custom)() const, const char* fallback) {
    if (!cached) cached = Kit().customResources ? ((*Kit().customResources).*custom)() : std::string(fallback);
    return *cached;
}

} // namespace

// ---- registry ----

void DovinaInitializer::AddContext(DovinaContextBase* context) {
    // Takes the slot at registryIndex, then moves the index on to the next slot without a live
    // context. With slots 0 to 2 taken the index is 3; removing the context in slot 1 brings it
    // back to 1, the next one added gets id 1, and the index then skips slot 2 and returns to 3.
    if (context == nullptr) return;
    auto& kit = Kit();
    if (static_cast<std::size_t>(kit.registryIndex) >= kit.registry.size()) kit.registry.resize(kit.registry.size() + DOVINA_CONTEXT_REGISTRY_CHUNK);
    kit.registry[static_cast<std::size_t>(kit.registryIndex)] = context;
    context->ContextRegistryId = kit.registryIndex;
    ++kit.registryIndex;
    while (static_cast<std::size_t>(kit.registryIndex) < kit.registry.size() && kit.registry[static_cast<std::size_t>(kit.registryIndex)].Get()) {
        ++kit.registryIndex;
    }
}

void DovinaInitializer::RemoveContext(DovinaContextBase* context) {
    if (context == nullptr || context->ContextRegistryId < 0) return;
    auto& kit = Kit();
    const auto slot = static_cast<std::size_t>(context->ContextRegistryId);
    // The slot must still hold this very context. An id left over from before a reset could
    // otherwise clear a slot that now belongs to another context.
    if (slot >= kit.registry.size() || kit.registry[slot].Get() != context) return;
    kit.registry[slot] = nullptr;
    // Only ever lowers the index, so freed low slots are filled again before the registry grows.
    kit.registryIndex = std::min(kit.registryIndex, context->ContextRegistryId);
    context->ContextRegistryId = -1;
}

std::size_t DovinaInitializer::RegistryLength() { return Kit().registry.size(); }

DovinaContextBase* DovinaInitializer::RegisteredContext(std::size_t slot) {
    return slot < Kit().registry.size() ? Kit().registry[slot].Get() : nullptr;
}

std::int32_t DovinaInitializer::RegistryIndex() { return Kit().registryIndex; }

// ---- resources ----

const std::string& DovinaInitializer::BASE_MODEL_RESOURCE() {
    return Resolved(Kit().baseModelResource, &DovinaBaseResources::BaseModelPath, BASE_MODEL_RESOURCE_DEFAULT);
}

const std::string& DovinaInitializer::DEFAULT_CLOTH_TOP_RESOURCE() {
    return Resolved(Kit().defaultClothTopResource, &DovinaBaseResources::DefaultClothTopPath, "dovina/TOP_00");
}

const std::string& DovinaInitializer::DEFAULT_CLOTH_BOTTOM_RESOURCE() {
    return Resolved(Kit().defaultClothBottomResource, &DovinaBaseResources::DefaultClothBottomPath, "dovina/BTM_00");
}

const std::optional<DovinaBaseResources>& DovinaInitializer::CustomResources() { return Kit().customResources; }

void DovinaInitializer::SetCustomResources(std::optional<DovinaBaseResources> resources) { Kit().customResources = std::move(resources); }

engine::Object* DovinaInitializer::BaseModel() {
    auto& kit = Kit();
    if (engine::Object* live = kit.baseModel.Get()) return live;
    engine::Scene* scene = engine::Scene::Current();
    // A missing resource gives null without a log entry, while one that exists but can't be built
    // is logged with the reason from Build.
    if (scene == nullptr || !engine::Resources::Exists(BASE_MODEL_RESOURCE())) return nullptr;
    std::string error;
    engine::Object* made = DovinaBaseModelTemplate::Build(*scene, BASE_MODEL_RESOURCE(), nullptr, &error);
    if (made == nullptr) engine::Log::Error(error);
    kit.baseModel = made;
    return made;
}

engine::Object* DovinaInitializer::DefaultClothTop() { return DefaultClothTemplate(Kit().defaultClothTop, DEFAULT_CLOTH_TOP_RESOURCE()); }

engine::Object* DovinaInitializer::DefaultClothBottom() { return DefaultClothTemplate(Kit().defaultClothBottom, DEFAULT_CLOTH_BOTTOM_RESOURCE()); }

std::optional<std::vector<std::uint8_t>> DovinaInitializer::BaseModelKDTreeDefinition() {
    return engine::Resources::LoadBytes(BASE_MODEL_KD_TREE_RESOURCE);
}

const FastKDTree* DovinaInitializer::BaseModelVertexKDTree() {
    auto& kit = Kit();
    if (!kit.kdTreeBuilt) {
        // Set before the attempt, so a missing or malformed definition is tried once and the
        // answer stays null afterwards. Callers have to be ready for a null tree.
        kit.kdTreeBuilt = true;
        if (auto bytes = BaseModelKDTreeDefinition()) {
            try {
                kit.kdTree = std::make_unique<FastKDTree>(*bytes);
            } catch (const FastKDTree::FormatError& e) {
                engine::Log::Error(std::string("the base body's KD tree: ") + e.what());
            }
        }
    }
    return kit.kdTree.get();
}

std::shared_ptr<AssetBundleRef> DovinaInitializer::InternalAssetBundle() { return Kit().internalBundle; }

// Destroys the template objects through the scenes they live in and gives back the kit's reference
// on each bundle, and only then drops the state that leads to them. The registry, the singleton,
// the custom resources and the cached names go as well, so contexts have to register again.
void DovinaInitializer::ResetForNewRun() {
    auto& kit = Kit();
    if (auto* model = kit.baseModel.Get()) model->GetScene().DestroyImmediate(model);
    for (DefaultCloth* cloth : {&kit.defaultClothTop, &kit.defaultClothBottom}) {
        if (auto* object = cloth->object.Get()) object->GetScene().DestroyImmediate(object);
        if (cloth->bundle) cloth->bundle->SafeRelease();
    }
    if (kit.internalBundle) kit.internalBundle->SafeRelease();
    kit = KitState{};
}


// ---- the base model's tables ----

engine::Object* DovinaInitializer::InstantiateBaseModel(engine::Scene& scene, engine::Transform* parent) {
    std::string error;
    engine::Object* copy = DovinaBaseModelTemplate::Build(scene, BASE_MODEL_RESOURCE(), parent, &error);
    if (copy == nullptr) {
        engine::Log::Error(error);
        return nullptr;
    }
    // Build makes new materials for each copy, so the shaders paired on the shared base model have
    // to be put on again here. Before PairInternalShaders has run the list is empty and the copy
    // keeps its own; a null entry likewise leaves that material alone.
    if (auto* owned = copy->GetComponent<DovinaBaseModelTemplate>()) {
        const auto& shaders = Kit().pairedShaders;
        for (std::size_t i = 0; i < shaders.size() && i < owned->materials.size(); ++i) {
            if (shaders[i] != nullptr) owned->materials[i]->SetShader(shaders[i]);
        }
    }
    return copy;
}

engine::SkinnedMeshRenderer* DovinaInitializer::BaseModelRenderer() {
    auto& kit = Kit();
    if (auto* live = kit.baseRenderer.Get()) return live;
    engine::Object* model = BaseModel();
    // The search includes inactive children because Build leaves the hierarchy inactive. Holding
    // the result as a Ref means a renderer lost with its scene is looked up again on the next
    // call.
    kit.baseRenderer = model ? model->GetComponentInChildren<engine::SkinnedMeshRenderer>(true) : nullptr;
    return kit.baseRenderer.Get();
}

engine::Mesh* DovinaInitializer::BaseModelMesh() {
    auto* renderer = BaseModelRenderer();
    return renderer ? renderer->SharedMesh() : nullptr;
}

const std::vector<engine::Transform*>& DovinaInitializer::BaseModelBones() {
    auto& kit = Kit();
    // A bone counts as lost only if its ref once pointed at something and no longer does. An entry
    // that was null from the start doesn't count, or the list would be refilled on every call.
    const bool lost = kit.bones && std::any_of(kit.bones->begin(), kit.bones->end(), [](const auto& bone) { return bone.WasSet() && !bone.Get(); });
    if (!kit.bones || lost) {
        // The list handed out is only refilled here, so a caller's reference stays valid.
        kit.bones.emplace();
        kit.bonesScratch.clear();
        if (auto* renderer = BaseModelRenderer()) {
            for (auto* bone : renderer->Bones()) {
                // Null bones are kept as entries, so a position here is the same as the position
                // in the renderer's own list.
                kit.bones->emplace_back(bone);
                kit.bonesScratch.push_back(bone);
            }
        }
    }
    return kit.bonesScratch;
}

const std::vector<engine::BoneWeight>& DovinaInitializer::BaseModelBoneWeights() {
    auto& kit = Kit();
    if (!kit.boneWeights) {
        // The weights are copied out of the mesh on the first call, so the returned reference
        // points into the kit's state and not into the mesh.
        kit.boneWeights.emplace();
        if (auto* mesh = BaseModelMesh()) *kit.boneWeights = mesh->BoneWeights();
    }
    return *kit.boneWeights;
}

std::shared_ptr<const engine::Avatar> DovinaInitializer::BaseModelAvatar() {
    auto& kit = Kit();
    if (!kit.avatar) {
        engine::Object* model = BaseModel();
        // The avatar is handed out only when the model also has an Animator. It is cached only
        // once found, and the shared pointer then keeps it alive even if the model goes.
        if (model != nullptr && model->GetComponent<engine::Animator>() != nullptr) {
            if (auto* owned = model->GetComponent<DovinaBaseModelTemplate>()) kit.avatar = owned->avatar;
        }
    }
    return kit.avatar;
}

const std::optional<DovinaHumanPose>& DovinaInitializer::BaseModelPose() {
    auto& kit = Kit();
    if (!kit.poseRead) {
        auto avatar = BaseModelAvatar();
        engine::Object* model = BaseModel();
        if (avatar && model) {
            kit.poseRead = true;
            // Read from the shared base model itself, so it is the pose that model's skeleton has
            // at the time of the first successful call.
            kit.pose = DovinaHumanPose::GetHumanPose(*avatar, model->GetTransform());
        }
    }
    return kit.pose;
}

namespace {

// Fills the name-to-index map first and then the tables of scale bones, which line up: entry k of
// the names, the parent names and the indexes is about the same bone. If the bone at index 2 is
// the first whose name ends in ScaleJointSuffix, entry 0 holds its name, its parent's name and 2.
void BuildScaleTables() {
    auto& kit = Kit();
    if (kit.scaleTablesBuilt) return;
    kit.scaleTablesBuilt = true;
    const auto& bones = DovinaInitializer::BaseModelBones();
    kit.boneIndexMap.reserve(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        // emplace keeps the first entry, so of two bones with the same name the lower index wins.
        if (bones[i] != nullptr) kit.boneIndexMap.emplace(bones[i]->Name(), static_cast<std::int32_t>(i));
    }
    for (auto* bone : bones) {
        if (bone == nullptr || !bone->Name().ends_with(DovinaInitializer::ScaleJointSuffix)) continue;
        kit.scaleBoneNames.push_back(bone->Name());
        // A scale bone without a parent still gets an entry, an empty name, so that the lists stay
        // in step.
        kit.scaleBoneParentNames.push_back(bone->Parent() ? bone->Parent()->Name() : std::string());
    }
    for (const auto& name : kit.scaleBoneNames) {
        // at() can't throw here: the names come from non-null bones of the same list, and each of
        // those was put in the map above.
        kit.scaleBoneIndexes.push_back(kit.boneIndexMap.at(name));
        kit.scaleBoneMap.insert(name);
    }
}

DovinaBaseModelTemplate* BaseModelParts() {
    engine::Object* model = DovinaInitializer::BaseModel();
    return model ? model->GetComponent<DovinaBaseModelTemplate>() : nullptr;
}

} // namespace

const std::unordered_map<std::string, std::int32_t>& DovinaInitializer::BaseModelBoneIndexMap() {
    BuildScaleTables();
    return Kit().boneIndexMap;
}

const std::set<std::string>& DovinaInitializer::BaseModelScaleBoneIndexMap() {
    BuildScaleTables();
    return Kit().scaleBoneMap;
}

const std::vector<std::int32_t>& DovinaInitializer::ScaledBoneIndexes() {
    BuildScaleTables();
    return Kit().scaleBoneIndexes;
}

const std::vector<std::string>& DovinaInitializer::ScaleBoneNames() {
    BuildScaleTables();
    return Kit().scaleBoneNames;
}

const std::vector<std::string>& DovinaInitializer::ScaleBoneParentNames() {
    BuildScaleTables();
    return Kit().scaleBoneParentNames;
}

const std::vector<std::shared_ptr<engine::Material>>& DovinaInitializer::InternalCharacterShaders() {
    auto& kit = Kit();
    // Nothing is stored while the archive isn't loaded, so a call made too early returns an empty
    // list and a later one still fills it.
    if (kit.internalMaterials.empty() && kit.internalBundle && kit.internalBundle->IsLoaded()) {
        // The order matters: PairInternalShaders matches these by position with the base model's
        // materials.
        for (const char* name : {"body", "eye", "eyelash"}) {
            const std::string asset = std::string("assets/dovina-sdk/resources-internal/") + name + ".mat";
            std::shared_ptr<engine::Material> material;
            if (auto text = kit.internalBundle->AssetBundle->LoadText(asset)) {
                const engine::Json json = engine::ParseJson(*text, false);
                engine::Shader* shader = nullptr;
                // Text that isn't a JSON object, or has no string under "shader", leaves the
                // shader null. The material is made all the same, and PairInternalShaders passes
                // over it.
                if (json.is_object() && json.contains("shader") && json["shader"].is_string()) shader = engine::Shader::Find(json["shader"].get<std::string>());
                material = std::make_shared<engine::Material>(shader);
                material->SetName(json.is_object() && json.contains("name") && json["name"].is_string() ? json["name"].get<std::string>() : std::string(name));
            }
            // A material missing from the archive is stored as null so that the ones after it keep
            // their positions.
            kit.internalMaterials.push_back(std::move(material));
        }
    }
    return kit.internalMaterials;
}

engine::Shader* DovinaInitializer::TextureMixerShader() {
    auto& kit = Kit();
    // Only a shader that was found is kept; a failed lookup is repeated on the next call.
    if (kit.textureMixer == nullptr) {
        const std::string name = kit.customResources ? kit.customResources->TextureMixerShaderName() : std::string("DOVINA/TransparentTextureMixer");
        kit.textureMixer = engine::Shader::Find(name);
    }
    return kit.textureMixer;
}

engine::Mesh* DovinaInitializer::GetUVMesh(DovinaPropertyFlag flag) {
    auto& kit = Kit();
    if (!kit.uvMeshesBuilt) {
        kit.uvMeshesBuilt = true;
        if (auto* parts = BaseModelParts()) {
            for (const auto& mesh : parts->meshes) {
                // The map borrows plain pointers; these meshes belong to the component on the base
                // model.
                if (mesh->Name() == "eyebrow_uv") kit.uvMeshes[DovinaPropertyFlag::Eyebrow] = mesh.get();
                else if (mesh->Name() == "eyemakeup_uv") kit.uvMeshes[DovinaPropertyFlag::EyeShadow] = mesh.get();
                else if (mesh->Name() == "lips_uv") kit.uvMeshes[DovinaPropertyFlag::Lips] = mesh.get();
            }
        }
        kit.skinUV = std::make_shared<engine::Mesh>("skin_uv");
        // A quad from -1 to 1 on both axes whose UVs run from 0 to 1, so vertex (1, -1) gets UV
        // (1, 0). Its two triangles share the edge between vertices 1 and 2 and wind the same way.
        // The kit owns this mesh itself, as it isn't taken from the base model.
        kit.skinUV->SetVertices({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
        kit.skinUV->SetUv({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        kit.skinUV->SetTriangles({0, 2, 1, 2, 3, 1});
        kit.uvMeshes[DovinaPropertyFlag::Skin] = kit.skinUV.get();
    }
    engine::Mesh* mesh = nullptr;
    // A flag without an entry leaves the pointer null, and that is what the caller gets.
    kit.uvMeshes.TryGetValue(flag, mesh);
    return mesh;
}

engine::Material* DovinaInitializer::GetDefaultMaterial(DovinaPropertyFlag flag) {
    auto& kit = Kit();
    if (!kit.materialsBuilt) {
        kit.materialsBuilt = true;
        if (auto* parts = BaseModelParts()) {
            // Matched by material name and not by position, so the description's order doesn't
            // matter here, unlike in PairInternalShaders.
            for (const auto& material : parts->materials) {
                if (material->Name() == "eyelash") kit.defaultMaterials[DovinaPropertyFlag::EyeLash] = material.get();
                else if (material->Name() == "eye") kit.defaultMaterials[DovinaPropertyFlag::EyeLens] = material.get();
                else if (material->Name() == "body") kit.defaultMaterials[DovinaPropertyFlag::Skin] = material.get();
            }
        }
    }
    engine::Material* material = nullptr;
    kit.defaultMaterials.TryGetValue(flag, material);
    return material;
}

engine::Texture* DovinaInitializer::GetDefaultTexture(DovinaPropertyFlag flag) {
    auto& kit = Kit();
    if (!kit.texturesBuilt) {
        kit.texturesBuilt = true;
        if (auto* parts = BaseModelParts()) {
            for (const auto& material : parts->materials) {
                if (material->Name() == "eyelash") kit.defaultTextures[DovinaPropertyFlag::EyeLash] = material->MainTexture();
                else if (material->Name() == "eye") kit.defaultTextures[DovinaPropertyFlag::EyeLens] = material->MainTexture();
                else if (material->Name() == "body") {
                    // The body material supplies two entries, skin and skin detail, from two named
                    // texture slots; the others give their main texture.
                    kit.defaultTextures[DovinaPropertyFlag::Skin] = material->GetTexture("_SkinTex");
                    kit.defaultTextures[DovinaPropertyFlag::SkinDetail] = material->GetTexture("_DetailTex");
                }
            }
        }
    }
    engine::Texture* texture = nullptr;
    kit.defaultTextures.TryGetValue(flag, texture);
    return texture;
}

// ---- the singleton and initialisation ----

DovinaInitializer* DovinaInitializer::Instance(engine::Scene& scene) {
    auto& kit = Kit();
    // Looks in three places in turn: the recorded singleton, an initializer already in the scene,
    // and last a newly made object. The result is recorded, so later calls stop at the first step
    // whatever scene they pass.
    if (auto* recorded = kit.singleton.Get()) return recorded;
    if (auto* found = scene.FindObjectOfType<DovinaInitializer>(true)) {
        kit.singleton = found;
        return found;
    }
    engine::Object* object = scene.CreateObject("Dovina Initializer");
    auto* made = object->AddComponent<DovinaInitializer>();
    kit.singleton = made;
    return made;
}

bool DovinaInitializer::IsSingletoneInstance() const { return Kit().singleton.Get() == this; }

void DovinaInitializer::Awake() {
    // The first initializer to wake takes the place, and a later one doesn't displace it while it
    // lives. InitializeRoutine relies on this to choose which one does the shared work.
    if (!Kit().singleton.Get()) Kit().singleton = this;
}

void DovinaInitializer::OnDestroy() {
    // Loaders still waiting hear of it rather than wait for ever.
    if (!isInitialized_ && !initializationError_ && !waiting_.empty()) Finish(std::string("the avatar kit's initializer was destroyed"));
}

void DovinaInitializer::WhenInitialized(std::function<void(const std::optional<std::string>&)> callback) {
    if (!callback) return;
    // Once the outcome is known the callback runs at once, inside this call, and gets the error or
    // an empty optional. Otherwise it waits for Finish.
    if (isInitialized_ || initializationError_) {
        callback(initializationError_);
        return;
    }
    waiting_.push_back(std::move(callback));
}

void DovinaInitializer::Finish(std::optional<std::string> error) {
    // The outcome is recorded before anyone is told, so a callback that asks WhenInitialized again
    // is answered directly.
    initializationError_ = std::move(error);
    isInitialized_ = !initializationError_;
    isInitializing_ = false;
    if (initializationError_) engine::Log::Error(*initializationError_);
    else if (OnEndInitialize) OnEndInitialize();
    // The list is emptied before the loop, so each callback is called once and the vector being
    // walked can't change underneath it.
    for (const auto& callback : std::exchange(waiting_, {})) callback(initializationError_);
}

void DovinaInitializer::ShowLoading(const std::string& key, const std::string& description) {
    if (OnShowLoading) OnShowLoading(key, description);
}

void DovinaInitializer::HideLoading(const std::string& key, const std::string& description) {
    if (OnHideLoading) OnHideLoading(key, description);
}

std::function<bool()> DovinaInitializer::WaitInitialize(double timeoutSeconds) {
    engine::Ref<DovinaInitializer> self(this);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                  std::chrono::duration<double>(timeoutSeconds));
    // True means keep waiting. False comes on success, failure, time-out or a destroyed
    // initializer, so the caller has to check which it was. The time-out ends only the wait, not
    // the initialisation, and a timeout of 0 gives false on the first call.
    return [self, deadline] {
        const DovinaInitializer* initializer = self.Get();
        if (initializer == nullptr || initializer->isInitialized_ || initializer->initializationError_) return false;
        return std::chrono::steady_clock::now() < deadline;
    };
}

void DovinaInitializer::Start() { StartRoutine(InitializeRoutine(engine::Ref<DovinaInitializer>(this))); }

engine::Routine DovinaInitializer::InitializeRoutine(engine::Ref<DovinaInitializer> self) {
    // Does nothing while a run is under way or after a success. After a failure neither flag is
    // set, so the routine could be started again. It is handed a Ref because the initializer may
    // be destroyed during any co_await, hence the check of self after each wait.
    if (!self || self->isInitializing_ || self->isInitialized_) co_return;
    self->isInitializing_ = true;
    if (self->OnBeginInitialize) self->OnBeginInitialize();
    if (!self->IsSingletoneInstance()) {
        // The first initializer loads what all share; this one waits for it.
        while (self) {
            // Read again every frame, because the first initializer may be destroyed meanwhile.
            // The loop then ends and this one goes on to load the archive itself if it isn't there
            // yet.
            DovinaInitializer* first = Kit().singleton.Get();
            if (first == nullptr || first->isInitialized_ || first->initializationError_) break;
            co_await engine::NextFrame{};
        }
        if (!self) co_return;
        if (DovinaInitializer* first = Kit().singleton.Get(); first && first->initializationError_) {
            // The first one's failure is passed on as this one's result, without a second attempt
            // at the archive.
            self->Finish(first->initializationError_);
            co_return;
        }
    }
    if (!Kit().internalBundle || !Kit().internalBundle->IsLoaded()) {
        auto request = DovinaAssetBundleRequest::Create(DovinaStreamingAssets::GetAssetPath(InternalResourceAssetBundleName));
        // The bundle request ends on its own: its transfer and its load both have time-outs.
        while (request->keepWaiting()) co_await engine::NextFrame{};
        if (!self) co_return;
        if (!request->assetBundleRef() || !request->assetBundleRef()->IsLoaded()) {
            self->Finish(std::string(kInternalArchiveFailure) + request->exception.value_or("invalid asset bundle file"));
            co_return;
        }
        Kit().internalBundle = request->assetBundleRef();
        // Held for the kit's life: an asset that reaches the same archive by its content and
        // releases it again must not unload it.
        Kit().internalBundle->AddRef();
    }
    if (self->IsSingletoneInstance()) {
        // Called for their side effect: the first call with any flag builds the whole table.
        GetUVMesh(DovinaPropertyFlag::None);
        GetDefaultMaterial(DovinaPropertyFlag::None);
        GetDefaultTexture(DovinaPropertyFlag::None);
    }
    // A body from another resource keeps its own shaders. The pairing has to come after the
    // archive is loaded, since it reads the archive's materials, and before CreateOwnContext,
    // whose copy takes the paired shaders.
    if (BASE_MODEL_RESOURCE() == BASE_MODEL_RESOURCE_DEFAULT) self->PairInternalShaders();
    // These fill the shared tables ahead of their first use; the results aren't needed here.
    BaseModelBoneWeights();
    BaseModelBones();
    ScaleBoneNames();
    if (self->createContext) {
        self->CreateOwnContext();
        if (self->OnContextInitialized) self->OnContextInitialized();
        // With a context of its own, the initializer reports success one frame after that context
        // was made.
        co_await engine::NextFrame{};
        if (!self) co_return;
    }
    self->Finish(std::nullopt);
}

void DovinaInitializer::PairInternalShaders() {
    auto& kit = Kit();
    const auto& internal = InternalCharacterShaders();
    auto* parts = BaseModelParts();
    // Starts from three nulls, so a position that is passed over below tells InstantiateBaseModel
    // to leave that material alone.
    kit.pairedShaders.assign(3, nullptr);
    for (std::size_t i = 0; i < 3 && i < internal.size(); ++i) {
        // An internal material without a shader would leave the body undrawn: keep the body's own.
        engine::Shader* shader = internal[i] ? internal[i]->GetShader() : nullptr;
        if (shader == nullptr) continue;
        if (parts == nullptr || i >= parts->materials.size()) continue;
        engine::Material& base = *parts->materials[i];
        // Shaders are compared by name. When the names agree the base keeps its own and the entry
        // stays null, as copies built from the same description need no change either.
        if (base.GetShader() == nullptr || base.GetShader()->Name() != shader->Name()) {
            base.SetShader(shader);
            kit.pairedShaders[i] = shader;
        }
    }
}

void DovinaInitializer::CreateOwnContext() {
    // An object already assigned to baseModel is used as it stands, with its name, placement and
    // active state untouched. Only a copy made here is renamed, reset to the initializer's own
    // transform and activated, since Build returns it inactive.
    engine::Object* object = baseModel.Get();
    if (object == nullptr) {
        object = InstantiateBaseModel(GetScene(), &GetTransform());
        if (object == nullptr) return;
        object->SetName("DovinaContext");
        object->GetTransform().SetLocalPosition(engine::Vector3::Zero());
        object->GetTransform().SetLocalScale(engine::Vector3::One());
        object->GetTransform().SetLocalRotation(engine::Quaternion::Identity());
        object->SetActive(true);
    }
    contextInstance_ = object;
    auto* context = object->AddComponent<DovinaContext>();
    context_ = context;
    context->Initialize(nullptr);
}

DovinaContext* DovinaInitializer::Context() const { return context_.Get(); }

// ---- the two passes ----

void DovinaInitializer::Update() {
    auto& registry = Kit().registry;
    // Goes by index and asks for the size each time, because a context added during the pass may
    // make AddContext resize the registry, which would invalidate iterators.
    for (std::size_t i = 0; i < registry.size(); ++i) {
        if (auto* context = registry[i].Get()) context->PreUpdateContext();
    }
}

void DovinaInitializer::LateUpdate() {
    const std::int64_t frame = engine::Time::FrameCount();
    auto& registry = Kit().registry;
    for (std::size_t i = 0; i < registry.size(); ++i) {
        auto* context = registry[i].Get();
        if (context == nullptr) continue;
        // Catches up a context whose LastUpdatedFrame isn't the current frame: in frame 120, one
        // still marked 119 gets its PreUpdateContext here, so that UpdateContext always follows
        // it.
        if (context->LastUpdatedFrame != frame) context->PreUpdateContext();
        context->UpdateContext(false);
    }
}

} // namespace qv
