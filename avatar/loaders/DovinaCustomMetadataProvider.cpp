/*
 * LoadMetadata builds a description in layers: base text, path filter, deformations, then the
 * active properties in list order, so an entry can overwrite what the base text said.
 * FetchCharacter and CharacterText are the two halves of getting the base text for a hash, the
 * request and the extraction. SetAssetValue puts engine objects and textures into the shared
 * DovinaAssetCache, and the metadata keeps only the key. The beta host is shared too, one string
 * for all providers.
 */
#include "avatar/loaders/DovinaCustomMetadataProvider.h"

#include "avatar/loaders/DovinaPlatformKit.h"

#include "avatarclient/requests/DovinaAssetCache.h"
#include "avatarclient/web/DovinaService.h"
#include "avatarclient/web/DovinaServiceRequest.h"
#include "avatarclient/requests/IDovinaContent.h"
#include "avatarclient/requests/IDovinaContentProvider.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Texture.h"

#include <chrono>

namespace qv {
namespace {

// Built on first use, so it exists even if another static's initialisation asks for it; empty
// until SetBetaHost is called.
std::string& BetaHost() {
    static std::string host;
    return host;
}

// The generation goes above the low 32 bits, the slot into them: generation 2, slot 5 gives 2 *
// 4294967296 + 5 = 8589934597. A slot reused under a new generation so gets a new number. The cast
// comes before the shift to keep the upper half.
std::string InstanceNumber(const engine::HandleId& handle) {
    return std::to_string((static_cast<std::uint64_t>(handle.generation) << 32) | handle.slot);
}

} // namespace

// A destroyed object or texture reads as null through its Ref, so such an asset counts as unset.
bool DovinaCustomMetadataProvider::CustomAsset::IsSet() const { return object.Get() || texture.Get() || content; }

// Compares identity, not contents. The custom loader's Watch relies on this to notice a change.
bool DovinaCustomMetadataProvider::CustomAsset::operator==(const CustomAsset& other) const {
    return object.Get() == other.object.Get() && texture.Get() == other.texture.Get() && content == other.content;
}

const std::string& DovinaCustomMetadataProvider::BETA_HOST() { return BetaHost(); }

void DovinaCustomMetadataProvider::SetBetaHost(std::string host) { BetaHost() = std::move(host); }

void DovinaCustomMetadataProvider::SetAssetValue(DovinaMetadata& metadata, DovinaPropertyFlag flag, const CustomAsset& asset) {
    const std::string name(DovinaPropertyFlagName(flag));
    if (!asset.IsSet()) {
        const std::string current = metadata.Get(flag);
        // A leading "$" marks a cache key, so only then is there an entry to remove; the key is
        // what follows the sign.
        if (current.starts_with("$")) DovinaAssetCache::Remove(current.substr(1));
        metadata.Set(flag, "");
        return;
    }
    // Content wins over an object, and an object over a texture, when more than one is set.
    if (asset.content) {
        metadata.Set(flag, asset.content->Path());
        return;
    }
    // For a flag named N and an object in generation 1, slot 3, the key is N4294967299 and the
    // property's value $N4294967299.
    std::string key;
    if (engine::Object* object = asset.object.Get()) {
        key = name + InstanceNumber(object->Handle());
        DovinaAssetCache::Set(key, DovinaEngineAsset{engine::Ref<engine::Object>(object), {}, false});
    } else if (engine::Texture* texture = asset.texture.Get()) {
        key = name + InstanceNumber(texture->Handle());
        DovinaAssetCache::Set(key, DovinaEngineAsset{{}, engine::Ref<engine::Texture>(texture), false});
    }
    metadata.Set(flag, "$" + key);
}

std::string DovinaCustomMetadataProvider::CharacterText(const std::string& answer) {
    // An oversized answer is not parsed and ends in the warning below, as does one that is not
    // JSON. Only a top-level member counts here, whereas the hash loader searches at any depth.
    const engine::Json document = answer.size() <= DovinaMetadata::kMaxDocumentBytes * 4 ? engine::ParseJson(answer, false) : engine::Json();
    if (document.is_object()) {
        auto member = document.find("character");
        if (member != document.end()) {
            if (member->is_string()) return member->get<std::string>();
            if (member->is_object()) return member->dump();
        }
    }
    engine::Log::Warning("[DovinaCustomMetadataProvider] no character in: " + answer.substr(0, 2048));
    return {};
}

// Host and hash are taken by value because a coroutine can outlive its caller's arguments. On
// failure the text is left untouched, so callers pass in an empty string.
engine::Routine DovinaCustomMetadataProvider::FetchCharacter(std::string host, std::string hash, std::shared_ptr<std::string> text) {
    std::unique_ptr<DovinaServiceRequest> request = DovinaService::GetMetadataFromHash(host, hash, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (request && request->keepWaiting()) {
        if (std::chrono::steady_clock::now() > deadline) break;
        co_await engine::NextFrame{};
    }
    if (request && request->isCompleted() && request->StatusCode() == 200) *text = request->Text();
}

engine::Routine DovinaCustomMetadataProvider::LoadMetadata(MetadataCallback callback) const {
    // The provider may change while this runs: work from a copy.
    const DovinaCustomMetadataProvider self = *this;
    std::string text;
    // A failed fetch does not fall back to DefaultMetadata; it leaves the text empty.
    if (!self.Hashcode.empty()) {
        auto answer = std::make_shared<std::string>();
        engine::Routine fetch = FetchCharacter(self.isBeta ? BETA_HOST() : DovinaService::APIHost(), self.Hashcode, answer);
        co_await fetch;
        text = CharacterText(*answer);
    } else if (self.DefaultMetadata) {
        text = *self.DefaultMetadata;
    }
    std::unique_ptr<DovinaMetadata> metadata = DovinaMetadata::Parse(text);
    // Runs before the deformations and listed properties go in, so it sees the fetched text only,
    // and is skipped for a default text.
    if (metadata && !self.Hashcode.empty()) DovinaPlatformKit::RefuseOutsidePaths(*metadata);
    if (metadata) {
        if (self.Deformations) {
            auto items = DovinaMetadata::DeformationItem::Parse(*self.Deformations);
            metadata->SetDeformations(&items);
        }
        for (const auto& property : self.allProperties) {
            if (!property.active) continue;
            // A set asset wins over an id; an id that finds no content leaves the property as it
            // was.
            if (property.asset.IsSet()) {
                SetAssetValue(*metadata, property.flag, property.asset);
            } else if (!property.assetId.empty()) {
                if (const IDovinaContent* content = DovinaMetadata::ContentProvider().FindContent(property.assetId)) metadata->SetContent(content);
            }
        }
    }
    callback(std::move(metadata));
}

} // namespace qv
