/*
 * Turns the properties a metadata reports as needing assets into requests and stores the outcomes
 * back into it. Create issues the requests and settles those that finish at once; a routine then
 * waits for the rest, one after another in list order. Both paths end in OnAssetRequestComplete,
 * which stores the result, falls back to a default or gives the result back. The metadata pointer
 * doubles as the cancel signal: once it is null, nothing more is stored.
 */
#include "avatarclient/requests/DovinaAssetPrepareRequests.h"

#include "avatarclient/requests/DovinaAssetDependency.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "engine/Log.h"
#include "engine/Object.h"

#include <chrono>

namespace qv {

using Flag = DovinaPropertyFlag;

std::shared_ptr<DovinaAssetPrepareRequests> DovinaAssetPrepareRequests::Create(DovinaMetadata& metadata, DovinaAssetPrepareOptions options) {
    std::shared_ptr<DovinaAssetPrepareRequests> self(new DovinaAssetPrepareRequests());
    self->options = std::move(options);
    self->metadata = &metadata;
    std::vector<Request> entries = metadata.ensureRequiredAssets(self->options.disableProperties);
    // The metadata pointer has to be set by now, because requests that complete immediately are
    // stored during this call.
    self->EnsureAssetRequests(entries);
    self->count = static_cast<std::int32_t>(entries.size());
    if (self->count == 0) {
        self->isCompleted = true;
        return self;
    }
    // The routine holds self by shared pointer, so the preparation goes on even if the caller
    // drops the returned object.
    DovinaRoutineRunner::Start(OnPrepareAssets(self, std::move(entries)));
    return self;
}

// The waiting routine notices the null pointer when it next resumes and hands its remaining
// requests to ReleaseLateResults.
void DovinaAssetPrepareRequests::Cancel() {
    metadata = nullptr;
    isCompleted = true;
}

std::shared_ptr<DovinaAssetRequest> DovinaAssetPrepareRequests::CreateAssetRequest(Flag property, const std::string& path,
                                                                                 DovinaTextureQuality textureQuality) {
    using T = DovinaAssetRequest::AssetType;
    const auto* attribute = DovinaMetadata::GetEditablePropertyAttribute(property);
    // Texture quality matters only for textures. A property without an attribute is treated as a
    // texture too.
    if (attribute && attribute->AssetType() != T::Texture) return DovinaAssetRequest::Create(path, attribute->AssetType());
    switch (textureQuality) {
    case DovinaTextureQuality::VeryFast: return DovinaAssetRequest::Create(path, T::QuadTexture);
    case DovinaTextureQuality::Fast: return DovinaAssetRequest::Create(path, T::HalfTexture);
    default: return DovinaAssetRequest::Create(path, T::Texture);
    }
}

void DovinaAssetPrepareRequests::EnsureAssetRequests(std::vector<Request>& list) {
    for (auto it = list.begin(); it != list.end();) {
        try {
            it->request = CreateAssetRequest(it->property, it->path, options.textureQuality);
        } catch (const std::exception& e) {
            // A value that is no asset path: it gets what a failed request gets.
            engine::Log::Error(std::string(DovinaPropertyFlagName(it->property)) + ": " + e.what());
            SetFallbackAsset(it->property);
            it = list.erase(it);
            continue;
        }
        // Settled entries leave the list, so what remains is exactly what the routine must wait
        // for.
        if (it->request->isComplete()) {
            OnAssetRequestComplete(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

engine::Routine DovinaAssetPrepareRequests::OnPrepareAssets(std::shared_ptr<DovinaAssetPrepareRequests> self, std::vector<Request> list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Request& entry = list[i];
        // Each entry gets its own deadline, counted from when its turn comes. All requests are
        // already running by then, so later entries have often finished before they are looked at.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kMaxWaitSeconds);
        while (entry.request && !entry.request->isComplete() && self->metadata != nullptr) {
            if (std::chrono::steady_clock::now() > deadline) break;
            co_await engine::NextFrame{};
        }
        // The list handed over starts at i: earlier entries have been dealt with, while the
        // current one may still be running.
        if (self->metadata == nullptr) {
            // Cancelled: nobody stores what is still coming, so each late result is given back.
            DovinaRoutineRunner::Start(ReleaseLateResults(std::vector<Request>(list.begin() + static_cast<std::ptrdiff_t>(i), list.end())));
            co_return;
        }
        if (entry.request && !entry.request->isComplete()) {
            engine::Log::Warning(std::string(DovinaPropertyFlagName(entry.property)) + " request timed out");
            self->SetFallbackAsset(entry.property);
            continue;
        }
        self->OnAssetRequestComplete(entry);
    }
    self->isCompleted = true;
}

// Takes the list by value and no self, so the cancelled preparation need not outlive its cancel.
// One deadline covers the whole list.
engine::Routine DovinaAssetPrepareRequests::ReleaseLateResults(std::vector<Request> list) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kMaxWaitSeconds);
    for (const Request& entry : list) {
        while (entry.request && !entry.request->isComplete()) {
            if (std::chrono::steady_clock::now() > deadline) co_return;
            co_await engine::NextFrame{};
        }
        if (entry.request && entry.request->GetResult()) DovinaAssetDependency::Destroy(entry.request->GetResult());
    }
}

void DovinaAssetPrepareRequests::OnAssetRequestComplete(const Request& entry) {
    if (!entry.request || metadata == nullptr) return;
    // A failure while storing one property is logged here, so that the remaining properties are
    // still handled.
    try {
        const auto& result = entry.request->GetResult();
        // The property may have been given another path while this one loaded. If "a" was
        // requested and the metadata now says "b", the result for "a" is released instead of
        // overwriting the newer choice.
        if (metadata->Get(entry.property) == entry.path) {
            if (result && result->HasAsset()) {
                // Preload information is made before the asset is stored, so it already exists
                // when the slot is filled.
                if (engine::Object* object = result->LiveObject()) DovinaAssetRequest::EnsurePreloadAsset(*object, result);
                metadata->SetAsset(entry.property, result);
            } else {
                SetFallbackAsset(entry.property);
            }
        } else if (result) {
            engine::Log::Warning(std::string(DovinaPropertyFlagName(entry.property)) + " request canceled.. destroy");
            DovinaAssetDependency::Destroy(result);
        }
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(DovinaPropertyFlagName(entry.property)) + ": " + e.what());
    }
}

void DovinaAssetPrepareRequests::SetFallbackAsset(Flag property) {
    if (metadata == nullptr) return;
    switch (property) {
    case Flag::ClothesBottom: metadata->SetAsset(Flag::ClothesBottom, DovinaMetadata::SharedResult(DovinaMetadata::DefaultClothBottom())); break;
    case Flag::ClothesTop: metadata->SetAsset(Flag::ClothesTop, DovinaMetadata::SharedResult(DovinaMetadata::DefaultClothTop())); break;
    // A dress stands in for both top and bottom, so without it both get their defaults.
    case Flag::ClothesDress:
        metadata->SetAsset(Flag::ClothesTop, DovinaMetadata::SharedResult(DovinaMetadata::DefaultClothTop()));
        metadata->SetAsset(Flag::ClothesBottom, DovinaMetadata::SharedResult(DovinaMetadata::DefaultClothBottom()));
        break;
    default: metadata->SetAsset(property, nullptr); break;
    }
}

} // namespace qv
