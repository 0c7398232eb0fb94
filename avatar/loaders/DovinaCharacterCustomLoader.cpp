/*
 * LoadMetadata picks one source for the description and passes the result to the callback; the
 * base class's start-up applies it to the avatar and then calls OnEndInitialize. From there either
 * the component destroys itself or Watch runs once a frame, comparing the public fields with its
 * own copies and writing differences into the context's live metadata. A replaced provider is
 * loaded by the separate routine ApplyProvider, so watching goes on meanwhile. Both static
 * routines hold the loader through a Ref, because the component can be destroyed between frames.
 */
#include "avatar/loaders/DovinaCharacterCustomLoader.h"

#include "avatar/context/DovinaContext.h"
#include "avatar/loaders/DovinaPlatformKit.h"
#include "avatarclient/web/DovinaService.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

namespace qv {

engine::Routine DovinaCharacterCustomLoader::LoadMetadata(MetadataCallback callback) {
    // Copied before the first wait: the text in force when the load began is the one applied, even
    // if the field is edited meanwhile.
    const std::optional<std::string> deformationText = deformations;
    std::unique_ptr<DovinaMetadata> metadata;
    if (auto provider = metadataProvider) {
        // A std::function must be copyable, so the callback captures a shared holder instead of
        // the move-only unique_ptr itself.
        auto made = std::make_shared<std::unique_ptr<DovinaMetadata>>();
        engine::Routine load = provider->LoadMetadata([made](std::unique_ptr<DovinaMetadata> value) { *made = std::move(value); });
        co_await load;
        metadata = std::move(*made);
    } else {
        std::string text;
        if (!Hashcode.empty()) {
            auto answer = std::make_shared<std::string>();
            engine::Routine fetch = DovinaCustomMetadataProvider::FetchCharacter(DovinaService::APIHost(), Hashcode, answer);
            co_await fetch;
            // A failed fetch leaves the answer empty, and CharacterText turns that into an empty
            // text, the same input Parse gets without a hash.
            text = DovinaCustomMetadataProvider::CharacterText(*answer);
        }
        metadata = DovinaMetadata::Parse(text);
        // Only text fetched for a hash is filtered here; a provider applies the same rule to its
        // own hash answers.
        if (metadata && !Hashcode.empty()) DovinaPlatformKit::RefuseOutsidePaths(*metadata);
    }
    if (metadata && deformationText) {
        auto items = DovinaMetadata::DeformationItem::Parse(*deformationText);
        metadata->SetDeformations(&items);
    }
    callback(std::move(metadata));
}

void DovinaCharacterCustomLoader::OnEndInitialize(const DovinaMetadata* metadata) {
    // The base raises OnInitialized first, so listeners have run before the loader may destroy
    // itself.
    DovinaCharacterLoaderBase::OnEndInitialize(metadata);
    if (destroyWhenContextLoaded) {
        GetScene().Destroy(this);
        return;
    }
    StartRoutine(Watch(engine::Ref<DovinaCharacterCustomLoader>(this)));
}

engine::Routine DovinaCharacterCustomLoader::ApplyProvider(engine::Ref<DovinaCharacterCustomLoader> self, std::shared_ptr<DovinaCustomMetadataProvider> provider) {
    auto made = std::make_shared<std::unique_ptr<DovinaMetadata>>();
    engine::Routine load = provider->LoadMetadata([made](std::unique_ptr<DovinaMetadata> value) { *made = std::move(value); });
    co_await load;
    // The load can span many frames, and the loader may be gone by now.
    if (!self) co_return;
    if (DovinaContext* context = self->Context(); context && *made) context->WaitApplyMetadata(made->get());
}

engine::Routine DovinaCharacterCustomLoader::Watch(engine::Ref<DovinaCharacterCustomLoader> self) {
    // What each watcher saw last; the first look reports the asset and colour as they are.
    struct Seen {
        std::optional<DovinaCustomMetadataProvider::CustomAsset> asset;
        std::optional<engine::Color> color;
    };
    std::vector<Seen> seen;
    std::shared_ptr<DovinaCustomMetadataProvider> provider = self ? self->metadataProvider : nullptr;
    std::optional<std::string> deformationText = self ? self->deformations : std::nullopt;
    while (self) {
        // Fetched again on each pass, since neither pointer is held across the frame wait. Without
        // a context or metadata the watching ends for good.
        DovinaContext* context = self->Context();
        DovinaMetadata* metadata = context ? context->Metadata() : nullptr;
        if (metadata == nullptr) co_return;
        // State belongs to the index, not the flag. When the list grows from 2 to 3, the new entry
        // has both optionals empty, so its asset and colour are reported on this pass.
        seen.resize(self->allProperties.size());
        for (std::size_t i = 0; i < self->allProperties.size(); ++i) {
            const auto& property = self->allProperties[i];
            if (!seen[i].asset || !(*seen[i].asset == property.asset)) {
                // Recorded even while the property is inactive: the comparison is with the last
                // value looked at, not the last one applied.
                seen[i].asset = property.asset;
                if (property.active) {
                    engine::Log::Warning("Change " + std::string(DovinaPropertyFlagName(property.flag)));
                    DovinaCustomMetadataProvider::SetAssetValue(*metadata, property.flag, property.asset);
                }
            }
            if (!seen[i].color || !(*seen[i].color == property.color)) {
                seen[i].color = property.color;
                if (property.active) metadata->SetColor(property.flag, property.color);
            }
        }
        // Compared by pointer, so editing fields inside the same provider starts no load.
        if (self->metadataProvider != provider) {
            provider = self->metadataProvider;
            if (provider) self->StartRoutine(ApplyProvider(self, provider));
        }
        // No text and an empty text differ: the first passes nullptr, the second a pointer to the
        // parsed list.
        if (self->deformations != deformationText) {
            deformationText = self->deformations;
            if (deformationText) {
                auto items = DovinaMetadata::DeformationItem::Parse(*deformationText);
                metadata->SetDeformations(&items);
            } else {
                metadata->SetDeformations(nullptr);
            }
        }
        co_await engine::NextFrame{};
    }
}

} // namespace qv
