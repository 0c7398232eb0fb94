/*
 * Turns description text into metadata, puts loaders on host objects and answers questions about
 * the base body and its materials. Text goes through ParseMetadata, and the result can then be
 * given to AddCharacterLoader, which starts a loader off with its own copy. AddCharacterLoader
 * keeps a static list of the loaders it made and uses it to decide which avatars are baked. The
 * material queries read the initializer's base model and internal bundle, at once when the bundle
 * is loaded, else through a polling routine.
 */
#include "avatar/loaders/DovinaPlatformKit.h"

#include "avatar/body/DovinaBaseModelTemplate.h"
#include "avatar/periphery/DovinaContextLODManager.h"
#include "avatar/motion/DovinaCustomAvatarBuilder.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatar/loaders/DovinaPlatformCharacterLoader.h"
#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/bundles/DovinaAssetBundleRequest.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/requests/DovinaStreamingAssets.h"
#include "engine/AssetArchive.h"
#include "engine/JsonParse.h"
#include "engine/Material.h"
#include "engine/Shader.h"
#include "avatar/loaders/DovinaPlatformMetadata.h"
#include "avatarclient/metadata/DovinaAssetPath.h"
#include "avatarclient/web/DovinaService.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <algorithm>
#include <chrono>

namespace qv {
namespace {

// Makes new materials that carry only the shader and name from each asset's JSON. An unloaded
// bundle gives an empty list, and an asset that is not a JSON object is skipped.
std::vector<std::shared_ptr<engine::Material>> MaterialsOf(const AssetBundleRef& bundle) {
    std::vector<std::shared_ptr<engine::Material>> materials;
    if (!bundle.IsLoaded()) return materials;
    for (const auto& name : bundle.AssetBundle->GetAllAssetNames()) {
        const engine::ArchiveAsset* asset = bundle.AssetBundle->FindAsset(name);
        if (asset == nullptr || asset->type != "material") continue;
        const engine::Json json = engine::ParseJson(std::string_view(reinterpret_cast<const char*>(asset->bytes.data()), asset->bytes.size()), false);
        if (!json.is_object()) continue;
        // A missing or non-text shader gives a null one, and the material is still made and
        // listed.
        engine::Shader* shader = json.contains("shader") && json["shader"].is_string() ? engine::Shader::Find(json["shader"].get<std::string>()) : nullptr;
        auto material = std::make_shared<engine::Material>(shader);
        material->SetName(json.contains("name") && json["name"].is_string() ? json["name"].get<std::string>() : name);
        materials.push_back(std::move(material));
    }
    return materials;
}

// Calls done once on each path: false with an empty list for a time-out or a failed load, true
// with the materials otherwise. The shared_ptr taken by value keeps the request alive between
// frames.
engine::Routine AwaitBundle(std::shared_ptr<DovinaAssetBundleRequest> request, DovinaPlatformKit::MaterialsLoaded done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                 std::chrono::duration<double>(DovinaPlatformKit::kBundleWaitSeconds));
    while (request->keepWaiting()) {
        if (std::chrono::steady_clock::now() > deadline) {
            done(false, {});
            co_return;
        }
        co_await engine::NextFrame{};
    }
    const auto bundle = request->assetBundleRef();
    if (!bundle || !bundle->IsLoaded()) {
        done(false, {});
        co_return;
    }
    done(true, MaterialsOf(*bundle));
}

} // namespace

// A refused value is cleared while its property stays in the list, so one bad path does not cost
// the rest of the description. Call it before adding values of the program's own, which would be
// tested as well.
void DovinaPlatformKit::RefuseOutsidePaths(DovinaMetadata& metadata) {
    // Outside text may name only the platform's hosts and the kit's own stores, never local files.
    const std::vector<std::string> hosts = {DovinaService::APIHost(), DovinaService::CDNHost(), DovinaService::AssetHost(), DovinaService::WebHost(),
                                            DovinaService::ContentsHost()};
    for (auto& property : metadata.Properties) {
        if (property.value.empty()) continue;
        std::string refused;
        // Only the verdict is used here: the path made is dropped, and refused receives the reason
        // for the log.
        if (!DovinaAssetPath::CreateFromOutside(property.value, hosts, refused)) {
            engine::Log::Warning("[DovinaPlatformKit] " + property.name + ": " + refused);
            property.value.clear();
        }
    }
}

// Returns null, with the reason logged, when the text does not parse. The filter runs before
// Apply, so a refused value is already empty when the default takes the text over.
std::shared_ptr<IDovinaMetadata> DovinaPlatformKit::ParseMetadata(const std::string& text) {
    std::string error;
    std::unique_ptr<DovinaMetadata> parsed = DovinaMetadata::Parse(text, &error);
    if (!parsed) {
        engine::Log::Warning("[DovinaPlatformKit] " + error);
        return nullptr;
    }
    RefuseOutsidePaths(*parsed);
    // A fresh default with the text applied: every property is dirty for the first update.
    std::unique_ptr<DovinaMetadata> metadata = DovinaMetadata::CreateDefault();
    metadata->Apply(parsed.get());
    metadata->SetAllDirty();
    return std::make_shared<DovinaPlatformMetadata>(std::move(metadata));
}

IDovinaCharacterLoader* DovinaPlatformKit::AddCharacterLoader(engine::Object& host, std::shared_ptr<IDovinaMetadata> metadata) {
    auto* loader = host.AddComponent<DovinaPlatformCharacterLoader>();
    // The loader gets its own copy, so the caller keeps its metadata. None, or another kind of
    // IDovinaMetadata, leaves the loader without a description.
    if (auto* kit = dynamic_cast<DovinaPlatformMetadata*>(metadata.get())) loader->metadata = kit->Copy();
    // A second avatar of a description already worn is one of a crowd: merged into one mesh and
    // lowered in detail when it stands far from the camera or turns away from it.
    static std::vector<std::pair<std::string, engine::Ref<DovinaCharacterLoaderBase>>> worn;
    // Entries of destroyed loaders go first, so a look whose wearers are all gone counts as new
    // again.
    std::erase_if(worn, [](const auto& entry) { return !entry.second.Get(); });
    // The look, whatever the character is called.
    std::string description;
    if (loader->metadata) {
        // The name is cleared on a clone, so the loader's own metadata keeps it.
        auto look = loader->metadata->Clone();
        look->Name.reset();
        description = look->ToJSON();
    }
    // Three calls with the same look, all loaders alive, give false, true, true: the first wearer
    // stays a full context. The search comes before the entry is added, or each loader would match
    // itself. Without metadata the description is empty and never bakes. The flag has to be set
    // before Initialize makes the context, since it chooses the context's type there.
    loader->baked = !description.empty() && std::any_of(worn.begin(), worn.end(), [&](const auto& entry) { return entry.first == description; });
    worn.emplace_back(description, loader);
    // One manager serves all baked avatars; it is made in the host's scene when none exists.
    if (loader->baked && DovinaContextLODManager::Instance() == nullptr) {
        auto* manager = host.GetScene().CreateObject("Dovina LOD Manager")->AddComponent<DovinaContextLODManager>();
        manager->useSceneMainCamera = true;
    }
    return loader;
}

} // namespace qv

namespace qv {

std::string DovinaPlatformKit::BaseModelName() const {
    engine::Object* model = DovinaInitializer::BaseModel();
    return model ? model->Name() : std::string();
}

engine::HumanDescription DovinaPlatformKit::CreateDefaultHumanDescription() const { return DovinaCustomAvatarBuilder::CreateDefaultHumanDescription(); }

void DovinaPlatformKit::LoadInternalBundleMaterials(MaterialsLoaded done) {
    // Calling an empty std::function would throw, so nothing is started without one.
    if (!done) return;
    // Here done runs before this method returns; on the path below it can come frames later, so
    // callers must be ready for both.
    if (auto bundle = DovinaInitializer::InternalAssetBundle(); bundle && bundle->IsLoaded()) {
        done(true, MaterialsOf(*bundle));
        return;
    }
    // Shared with the initializer's own request for it.
    auto request = DovinaAssetBundleRequest::Create(DovinaStreamingAssets::GetAssetPath(DovinaInitializer::InternalResourceAssetBundleName));
    // The routine owns its request and callback and does not refer to the kit object.
    DovinaRoutineRunner::Start(AwaitBundle(std::move(request), std::move(done)));
}

// The pointers are borrowed from the base model's template, which keeps the materials; do not
// delete them. The list is empty without a base model or without that component.
std::vector<engine::Material*> DovinaPlatformKit::BaseModelMaterials() {
    std::vector<engine::Material*> materials;
    engine::Object* model = DovinaInitializer::BaseModel();
    if (auto* parts = model ? model->GetComponent<DovinaBaseModelTemplate>() : nullptr) {
        for (const auto& material : parts->materials) materials.push_back(material.get());
    }
    return materials;
}

} // namespace qv
