/*
 * Requests the bundle when the component starts, polls once per frame for the answer, and then
 * merges the bundle's materials into the base model's. The request's callback and the waiting
 * routine share one heap-held answer. A static flag, set after the merge, stops routines that
 * finish waiting later from merging again; a time-out or a failed load leaves it unset, so a later
 * component can still do the work.
 */
#include "characters/dovina/DovinaResourceLoader.h"

#include "characters/dovina/DovinaPlatform.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Ref.h"
#include "engine/Time.h"

#include <algorithm>
#include <cctype>

namespace qv {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

struct BundleAnswer {
    bool answered = false;
    bool loaded = false;
    std::vector<std::shared_ptr<engine::Material>> materials;
};

} // namespace

void DovinaResourceLoader::Start() { StartRoutine(LoadInternalBundle()); }

engine::Routine DovinaResourceLoader::LoadInternalBundle() {
    IDovinaPlatform* kit = DovinaPlatform::Get();
    if (!kit) co_return;
    // Shared with the callback because the answer may come after the time-out, when this routine
    // and its locals are gone.
    auto answer = std::make_shared<BundleAnswer>();
    kit->LoadInternalBundleMaterials([answer](bool loaded, std::vector<std::shared_ptr<engine::Material>> materials) {
        answer->answered = true;
        answer->loaded = loaded;
        answer->materials = std::move(materials);
    });
    // Unscaled time keeps the limit at 60 real seconds even when the game's time is slowed or
    // stopped.
    const double start = engine::Time::UnscaledTimeSinceStart();
    while (!answer->answered) {
        if (engine::Time::UnscaledTimeSinceStart() - start >= BUNDLE_TIMEOUT_SECONDS) {
            engine::Log::Error("The avatar kit's internal bundle did not come within " +
                               std::to_string(static_cast<int>(BUNDLE_TIMEOUT_SECONDS)) + " s; the base materials stay as they are");
            co_return;
        }
        co_await engine::NextFrame{};
    }
    if (!answer->loaded) {
        engine::Log::Warning("The avatar kit's internal bundle cannot be loaded; the base materials stay as they are");
        co_return;
    }
    // Another loader may have merged while this one waited, so the flag has to be tested after the
    // wait. The kit is fetched again for the same reason: it may have been replaced or removed in
    // the meantime.
    if (_isInitialized) co_return;
    kit = DovinaPlatform::Get();
    if (!kit) co_return;
    UpdateBaseMaterials(kit->BaseModelMaterials(), answer->materials);
    _isInitialized = true;
}

void DovinaResourceLoader::UpdateBaseMaterials(const std::vector<engine::Material*>& baseMaterials,
                                               const std::vector<std::shared_ptr<engine::Material>>& bundleMaterials) {
    for (engine::Material* base : baseMaterials) {
        if (!base || !base->GetShader()) continue;
        auto it = std::find_if(bundleMaterials.begin(), bundleMaterials.end(), [&](const std::shared_ptr<engine::Material>& m) {
            return m && SameIgnoringCase(m->Name(), base->Name());
        });
        if (it == bundleMaterials.end()) continue;
        const engine::Material& bundle = **it;
        // The bundle's values win; what it does not set (the base's pictures: skin, iris) stays.
        const engine::Material own = *base;
        // From here on the base changes, so the loops below read its former values from the copy
        // taken above.
        base->SetShader(bundle.GetShader());
        base->SetShaderKeywords(bundle.ShaderKeywords());
        base->CopyPropertiesFrom(bundle);
        for (const auto& [name, value] : own.Vectors()) {
            if (!bundle.Vectors().contains(name)) base->SetVector(name, value);
        }
        for (const auto& [name, value] : own.Matrices()) {
            if (!bundle.Matrices().contains(name)) base->SetMatrix(name, value);
        }
        // A kept texture gets its own scale and offset back with it; a texture the bundle sets
        // keeps the bundle's.
        for (const auto& [name, texture] : own.Textures()) {
            if (bundle.Textures().contains(name)) continue;
            base->SetTexture(name, texture);
            base->SetTextureScale(name, own.GetTextureScale(name));
            base->SetTextureOffset(name, own.GetTextureOffset(name));
        }
    }
}

} // namespace qv
