/*
 * Runs the shared side of the avatar kit: a registry of contexts, cached resource paths and
 * template objects, a lazily read KD tree and one internal asset bundle. All of this sits in one
 * static state reached through Kit(), so every initializer component works on the same data. Start
 * launches a routine that loads the bundle, or waits for the singleton to do so, and ends in
 * Finish, which answers the callers queued by WhenInitialized. Each frame, Update and LateUpdate
 * then drive the registered contexts in two passes.
 */
#include "avatar/DovinaInitializer.h"

#include "avatar/DovinaContextBase.h"
#include "avatar/FastKDTree.h"
#include "avatarclient/AssetBundleRef.h"
#include "avatarclient/DovinaAssetBundleRequest.h"
#include "avatarclient/DovinaStreamingAssets.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace qv {
namespace {

struct KitState {
    std::vector<engine::Ref<DovinaContextBase>> registry = std::vector<engine::Ref<DovinaContextBase>>(DovinaInitializer::DOVINA_CONTEXT_REGISTRY_CHUNK);
    std::int32_t registryIndex = 0;
    std::optional<DovinaBaseResources> customResources;
    std::optional<std::string> baseModelResource, defaultClothTopResource, defaultClothBottomResource;
    engine::Ref<engine::Object> baseModel, defaultClothTop, defaultClothBottom;
    bool kdTreeBuilt = false;
    std::unique_ptr<FastKDTree> kdTree;
    std::shared_ptr<AssetBundleRef> internalBundle;
    engine::Ref<DovinaInitializer> singleton;
};

KitState& Kit() {
    static KitState state;
    return state;
}

// The template object of a resource path, made once and kept while it lives.
engine::Object* TemplateObject(engine::Ref<engine::Object>& kept, const std::string& path) {
    if (engine::Object* live = kept.Get()) return live;
    // A missing resource or the lack of a current scene returns null without recording anything,
    // so a later call tries again.
    if (!engine::Resources::Exists(path)) return nullptr;
    engine::Scene* scene = engine::Scene::Current();
    if (scene == nullptr) return nullptr;
    // The object is named after the last path segment: "dovina/TOP_00" gives "TOP_00", and a path
    // without a slash is used whole.
    const auto slash = path.find_last_of('/');
    engine::Object* object = scene->CreateObject(slash == std::string::npos ? path : path.substr(slash + 1));
    object->SetActive(false);
    kept = object;
    return object;
}

const std::string& Resolved(std::optional<std::string>& cached, const std::string& (DovinaBaseResources::*custom)() const, const char* fallback) {
    // The path is fixed at first use; the custom getter is asked only if custom resources are set
    // at that moment.
    if (!cached) cached = Kit().customResources ? ((*Kit().customResources).*custom)() : std::string(fallback);
    return *cached;
}

} // namespace

// ---- registry ----

void DovinaInitializer::AddContext(DovinaContextBase* context) {
    if (context == nullptr) return;
    auto& kit = Kit();
    // registryIndex equals the size once the last slot is taken; the registry then grows by one
    // chunk before the write.
    if (static_cast<std::size_t>(kit.registryIndex) >= kit.registry.size()) kit.registry.resize(kit.registry.size() + DOVINA_CONTEXT_REGISTRY_CHUNK);
    kit.registry[static_cast<std::size_t>(kit.registryIndex)] = context;
    context->ContextRegistryId = kit.registryIndex;
    ++kit.registryIndex;
    // Moves on to the next free slot, since a removal may have left the index in the middle. With
    // slots 0 to 2 taken and 1 removed, the index is 1; the next add fills 1, then steps over the
    // live slot 2 to 3.
    while (static_cast<std::size_t>(kit.registryIndex) < kit.registry.size() && kit.registry[static_cast<std::size_t>(kit.registryIndex)].Get()) {
        ++kit.registryIndex;
    }
}

void DovinaInitializer::RemoveContext(DovinaContextBase* context) {
    if (context == nullptr || context->ContextRegistryId < 0) return;
    auto& kit = Kit();
    const auto slot = static_cast<std::size_t>(context->ContextRegistryId);
    // The id alone is not enough, as the registry may have been reset or the slot reused; the slot
    // is cleared only if it still holds this very context.
    if (slot >= kit.registry.size() || kit.registry[slot].Get() != context) return;
    kit.registry[slot] = nullptr;
    // Lowering the index makes the next add reuse the freed slot; removing a context above the
    // index leaves it unchanged.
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

// Paths already resolved stay cached until ResetForNewRun, so custom resources must be set before
// the first path is read.
void DovinaInitializer::SetCustomResources(std::optional<DovinaBaseResources> resources) { Kit().customResources = std::move(resources); }

engine::Object* DovinaInitializer::BaseModel() { return TemplateObject(Kit().baseModel, BASE_MODEL_RESOURCE()); }

engine::Object* DovinaInitializer::DefaultClothTop() { return TemplateObject(Kit().defaultClothTop, DEFAULT_CLOTH_TOP_RESOURCE()); }

engine::Object* DovinaInitializer::DefaultClothBottom() { return TemplateObject(Kit().defaultClothBottom, DEFAULT_CLOTH_BOTTOM_RESOURCE()); }

std::optional<std::vector<std::uint8_t>> DovinaInitializer::BaseModelKDTreeDefinition() {
    return engine::Resources::LoadBytes(BASE_MODEL_KD_TREE_RESOURCE);
}

const FastKDTree* DovinaInitializer::BaseModelVertexKDTree() {
    auto& kit = Kit();
    if (!kit.kdTreeBuilt) {
        // Set before the attempt, so missing or malformed data is tried once and later calls
        // return null without logging again. The returned tree belongs to the kit state and dies
        // with ResetForNewRun.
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

void DovinaInitializer::ResetForNewRun() {
    auto& kit = Kit();
    // Templates are destroyed before the state is replaced, because the state holds the references
    // used to find them.
    if (auto* model = kit.baseModel.Get()) model->GetScene().DestroyImmediate(model);
    if (auto* top = kit.defaultClothTop.Get()) top->GetScene().DestroyImmediate(top);
    if (auto* bottom = kit.defaultClothBottom.Get()) bottom->GetScene().DestroyImmediate(bottom);
    kit = KitState{};
}

// ---- the singleton and initialisation ----

DovinaInitializer* DovinaInitializer::Instance(engine::Scene& scene) {
    auto& kit = Kit();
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
    // The first initializer to wake becomes the singleton; later ones leave it in place and wait
    // for it in InitializeRoutine.
    if (!Kit().singleton.Get()) Kit().singleton = this;
}

void DovinaInitializer::OnDestroy() {
    // Loaders still waiting hear of it rather than wait for ever.
    if (!isInitialized_ && !initializationError_ && !waiting_.empty()) Finish(std::string("the avatar kit's initializer was destroyed"));
}

void DovinaInitializer::WhenInitialized(std::function<void(const std::optional<std::string>&)> callback) {
    if (!callback) return;
    // Once an outcome is known, the callback runs at once inside this call, with an empty optional
    // for success or the error text.
    if (isInitialized_ || initializationError_) {
        callback(initializationError_);
        return;
    }
    waiting_.push_back(std::move(callback));
}

void DovinaInitializer::Finish(std::optional<std::string> error) {
    // The error decides the outcome: isInitialized_ is its negation, so success and failure can't
    // both be set.
    initializationError_ = std::move(error);
    isInitialized_ = !initializationError_;
    isInitializing_ = false;
    if (initializationError_) engine::Log::Error(*initializationError_);
    else if (OnEndInitialize) OnEndInitialize();
    // The queue is emptied before the calls, so a callback may call WhenInitialized again without
    // changing the list being walked; it is answered at once because the outcome is already set.
    for (const auto& callback : std::exchange(waiting_, {})) callback(initializationError_);
}

void DovinaInitializer::Start() { StartRoutine(InitializeRoutine(engine::Ref<DovinaInitializer>(this))); }

// Takes a Ref rather than using this, because the component can be destroyed while the routine is
// suspended; self is tested again after each wait before it is used.
engine::Routine DovinaInitializer::InitializeRoutine(engine::Ref<DovinaInitializer> self) {
    if (!self || self->isInitializing_ || self->isInitialized_) co_return;
    self->isInitializing_ = true;
    if (self->OnBeginInitialize) self->OnBeginInitialize();
    if (!self->IsSingletoneInstance()) {
        // The first initializer loads what all share; this one waits for it.
        while (self) {
            DovinaInitializer* first = Kit().singleton.Get();
            // The wait also ends if the singleton disappears. This initializer then goes on to the
            // bundle check and loads the bundle itself if none is loaded.
            if (first == nullptr || first->isInitialized_ || first->initializationError_) break;
            co_await engine::NextFrame{};
        }
        if (!self) co_return;
        // The singleton's failure is passed on as it stands, with no second load attempt.
        if (DovinaInitializer* first = Kit().singleton.Get(); first && first->initializationError_) {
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
        // Kept in the shared state, so an initializer that gets here later finds it loaded and
        // skips the request.
        Kit().internalBundle = request->assetBundleRef();
    }
    self->Finish(std::nullopt);
}

// ---- the two passes ----

void DovinaInitializer::Update() {
    auto& registry = Kit().registry;
    // Indexing with a fresh size check stays valid if a context's update registers another and the
    // registry is resized, which would invalidate iterators.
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
        // A context not marked with this frame, such as one registered after Update ran, gets its
        // first pass here, so UpdateContext always follows a PreUpdateContext call or a mark for
        // this frame.
        if (context->LastUpdatedFrame != frame) context->PreUpdateContext();
        context->UpdateContext(false);
    }
}

} // namespace qv
