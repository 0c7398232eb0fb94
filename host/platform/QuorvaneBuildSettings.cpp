/*
 * Loads the build settings from a JSON resource, caches them for the process and answers which
 * setting is active. Load and Unload share one cache behind a mutex, but the mutex does not cover
 * the settings object itself, which every caller of Load shares. The pointers returned by the
 * lookup methods point into its list and stay valid only until the list grows or is replaced.
 */
#include "host/platform/QuorvaneBuildSettings.h"

#include "engine/Log.h"
#include "engine/Resources.h"

#include <mutex>

namespace qv {

namespace {

std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<QuorvaneBuildSettings>& Cache() {
    static std::shared_ptr<QuorvaneBuildSettings> cache;
    return cache;
}

} // namespace

std::shared_ptr<QuorvaneBuildSettings> QuorvaneBuildSettings::Load() {
    std::lock_guard lock(CacheMutex());
    // A resource that was not found leaves the cache empty, so the next call tries again. The lock
    // is held while loading, so two threads do not load twice.
    if (!Cache()) {
        if (auto json = engine::Resources::LoadJson(RESOURCE_PATH)) Cache() = FromJson(*json);
    }
    return Cache();
}

void QuorvaneBuildSettings::Unload() {
    std::lock_guard lock(CacheMutex());
    // Callers that still hold the old settings keep them alive; the next Load builds a separate
    // object.
    Cache().reset();
}

std::shared_ptr<QuorvaneBuildSettings> QuorvaneBuildSettings::FromJson(const engine::Json& json) {
    auto settings = std::make_shared<QuorvaneBuildSettings>();
    if (!json.is_object()) return settings;
    auto it = json.find("QuorvaneBuildOptions");
    if (it == json.end() || !it->is_array()) return settings;
    // A present but empty list differs from a missing one: GetActiveBuildSetting adds a default to
    // the first and returns null for the second.
    settings->QuorvaneBuildOptions.emplace();
    for (auto& entry : *it) {
        if (!entry.is_object()) {
            engine::Log::Warning("QuorvaneBuildSettings: skipping an entry that is not an object");
            continue;
        }
        settings->QuorvaneBuildOptions->push_back(BuildSetting::FromJson(entry));
    }
    return settings;
}

engine::Json QuorvaneBuildSettings::ToJson() const {
    engine::Json out = engine::Json::object();
    // Leaving the key out when there is no list preserves that difference when the output is read
    // back.
    if (QuorvaneBuildOptions) {
        engine::Json list = engine::Json::array();
        for (auto& s : *QuorvaneBuildOptions) list.push_back(s.ToJson());
        out["QuorvaneBuildOptions"] = std::move(list);
    }
    return out;
}

// Not a plain lookup: when no entry is active it marks the first one, or adds a default to an
// empty list, so that later calls agree.
BuildSetting* QuorvaneBuildSettings::GetActiveBuildSetting() {
    if (!QuorvaneBuildOptions) return nullptr;
    auto& list = *QuorvaneBuildOptions;
    for (auto& s : list) {
        if (s.Active) return &s;
    }
    if (!list.empty()) {
        list.front().Active = true;
        return &list.front();
    }
    list.push_back(ConstructDefaultBuildSetting());
    return &list.back();
}

BuildSetting* QuorvaneBuildSettings::RetrieveBuildSetting(std::string_view niceName) {
    if (!QuorvaneBuildOptions) return nullptr;
    for (auto& s : *QuorvaneBuildOptions) {
        if (s.NiceName == niceName) return &s;
    }
    return nullptr;
}

void QuorvaneBuildSettings::SetActiveBuildSetting(std::string_view id) {
    if (!QuorvaneBuildOptions) return;
    // Assigns every entry, so an unknown id clears them all, and entries that share the id all
    // become active; GetActiveBuildSetting then returns the first of those.
    for (auto& s : *QuorvaneBuildOptions) s.Active = s.BundleIdentifier == id;
}

void QuorvaneBuildSettings::ResetAllActiveStates() {
    if (!QuorvaneBuildOptions) return;
    for (auto& s : *QuorvaneBuildOptions) s.Active = false;
}

BuildSetting QuorvaneBuildSettings::ConstructDefaultBuildSetting() {
    BuildSetting s;
    s.Active = true;
    // The voices shipped with the program are the default voice of each gender.
    s.DefaultFemaleVoice = "voice.calyra.en-us";
    s.DefaultMaleVoice = "voice.calyra.en-gb";
    return s;
}

} // namespace qv
