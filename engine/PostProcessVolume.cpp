/*
 * Keeps the settings of post-processing volumes and a shared list through which they are found. A
 * volume joins the list in Awake and leaves it in OnDestroy or its destructor; All, Find and
 * Active read that list. The list holds plain pointers and owns nothing.
 */
#include "engine/PostProcessVolume.h"

#include "engine/Log.h"
#include "engine/Object.h"

#include <algorithm>

namespace engine {

namespace {

std::vector<PostProcessVolume*>& Registry() {
    static std::vector<PostProcessVolume*> volumes;
    return volumes;
}

void Unregister(PostProcessVolume* v) {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), v), all.end());
}

} // namespace

// Covers a volume that is deleted without OnDestroy; removing one that is not listed changes
// nothing.
PostProcessVolume::~PostProcessVolume() { Unregister(this); }

void PostProcessVolume::Awake() { Registry().push_back(this); }
void PostProcessVolume::OnDestroy() { Unregister(this); }

void PostProcessVolume::SetEffect(std::string effect, Json parameters) { effects_[std::move(effect)] = std::move(parameters); }

// The pointer leads into effects_, so it should not be kept across a change to the effects.
const Json* PostProcessVolume::GetEffect(std::string_view effect) const {
    auto it = effects_.find(effect);
    return it == effects_.end() ? nullptr : &*it;
}

void PostProcessVolume::RemoveEffect(std::string_view effect) {
    auto it = effects_.find(effect);
    if (it != effects_.end()) effects_.erase(it);
}

void PostProcessVolume::LoadProfile(const Json& profile) {
    if (!profile.is_object()) {
        Log::Warning("Post-processing profile of \"" + Name() + "\" is not an object");
        return;
    }
    // A member of the wrong type counts as absent: a weight given as the string "0.5" leaves
    // weight_ as it was.
    if (auto it = profile.find("weight"); it != profile.end() && it->is_number()) weight_ = it->get<float>();
    if (auto it = profile.find("priority"); it != profile.end() && it->is_number()) priority_ = it->get<float>();
    if (auto it = profile.find("isGlobal"); it != profile.end() && it->is_boolean()) isGlobal_ = it->get<bool>();
    if (auto it = profile.find("effects"); it != profile.end() && it->is_object()) effects_ = *it;
}

// This is the live list, not a copy: a volume that awakes or is destroyed during a loop over it
// invalidates the iterators.
const std::vector<PostProcessVolume*>& PostProcessVolume::All() { return Registry(); }

PostProcessVolume* PostProcessVolume::Find(std::string_view name) {
    for (PostProcessVolume* v : Registry()) {
        // When several volumes share a name, the one that awoke first is returned.
        if (!v->IsDestroyed() && v->Name() == name) return v;
    }
    return nullptr;
}

std::vector<PostProcessVolume*> PostProcessVolume::Active() {
    std::vector<PostProcessVolume*> out;
    for (PostProcessVolume* v : Registry()) {
        if (v->IsActiveAndEnabled() && v->weight_ > 0.0f) out.push_back(v);
    }
    // Stable, so equal priorities keep their list order: A, B, C with priorities 1, 0, 1 come out
    // as B, A, C.
    std::stable_sort(out.begin(), out.end(), [](const PostProcessVolume* a, const PostProcessVolume* b) {
        return a->priority_ < b->priority_;
    });
    return out;
}

} // namespace engine
