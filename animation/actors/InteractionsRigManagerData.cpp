/*
 * Reads the interaction rig data from JSON and answers which template belongs to a type. Loading
 * takes two passes: the named templates are collected first, then each entry is tied to one of
 * them by name. A bad template or entry is logged and skipped, while the rest still loads. The
 * order of the entries is preserved, as lookups take the first match.
 */
#include "animation/actors/InteractionsRigManagerData.h"

#include "engine/Log.h"
#include "engine/Resources.h"

#include <map>

namespace qv {

namespace {

// A missing or non-string value reads as empty text, which the key's constructor later turns into
// "none". The contains test must come first, since a const lookup needs an existing key.
std::string Field(const engine::Json& json, const char* key) {
    return json.contains(key) && json[key].is_string() ? json[key].get<std::string>() : std::string();
}

} // namespace

std::string InteractionsRigManagerData::Describe(const InteractionTypeData& type) {
    return type.stance + " - " + type.interaction + " - " + type.role + " - " + type.modifier;
}

std::shared_ptr<const InteractionsRigManagerData> InteractionsRigManagerData::Load(std::string_view path) {
    const std::optional<engine::Json> json = engine::Resources::LoadJson(path);
    if (!json) {
        engine::Log::Error("Interaction rig data not found: " + std::string(path));
        return nullptr;
    }
    return FromJson(*json);
}

std::shared_ptr<const InteractionsRigManagerData> InteractionsRigManagerData::FromJson(const engine::Json& json) {
    // Only "entries" is required. Without "controllers" the result is an empty directory rather
    // than null, because each entry then fails its template lookup.
    if (!json.is_object() || !json.contains("entries") || !json["entries"].is_array()) {
        engine::Log::Error("Interaction rig data is not rig data");
        return nullptr;
    }
    std::map<std::string, std::shared_ptr<const InteractionControllerTemplate>> templates;
    if (json.contains("controllers") && json["controllers"].is_object()) {
        for (const auto& [name, settings] : json["controllers"].items()) {
            // Counts accepted templates only; those skipped below for their class don't use up the
            // limit.
            if (templates.size() >= MAX_ENTRIES) break;
            auto tpl = std::make_shared<InteractionControllerTemplate>();
            tpl->objectName = name;
            tpl->controllerClass = Field(settings, "class");
            if (settings.is_object()) tpl->settings = settings;
            // Settings that aren't an object end up here too, since their class reads as empty
            // text.
            if (!InteractionControllerTemplate::IsKnownClass(tpl->controllerClass)) {
                engine::Log::Error("Interaction rig data: template \"" + name + "\" has no known controller class");
                continue;
            }
            templates[name] = std::move(tpl);
        }
    }
    auto data = std::make_shared<InteractionsRigManagerData>();
    for (const engine::Json& entry : json["entries"]) {
        // The limit applies to kept entries. With 256 kept, the next one triggers a single warning
        // and ends the loop.
        if (data->entries.size() >= MAX_ENTRIES) {
            engine::Log::Warning("Interaction rig data: entries beyond " + std::to_string(MAX_ENTRIES) + " are ignored");
            break;
        }
        const std::string controller = Field(entry, "controller");
        const auto found = templates.find(controller);
        // An entry whose template was rejected above also lands here, so one bad class can log
        // twice.
        if (found == templates.end()) {
            engine::Log::Error("Interaction rig data: no template \"" + controller + "\"");
            continue;
        }
        // Entries naming the same template share it through the shared pointer; nothing is copied.
        TypeControllerPair pair(InteractionTypeData(Field(entry, "stance"), Field(entry, "interaction"), Field(entry, "role"),
                                                    Field(entry, "modifier")),
                                found->second);
        // Puts the interaction first, unlike Describe: "hug - any - Actor - none - Hug". It's a
        // label; lookups compare the type.
        pair.Name = pair.type.interaction + " - " + pair.type.stance + " - " + pair.type.role + " - " + pair.type.modifier + " - " +
                    found->second->objectName;
        data->entries.push_back(std::move(pair));
    }
    return data;
}

std::shared_ptr<const InteractionControllerTemplate> InteractionsRigManagerData::GetController(const InteractionTypeData& type) const {
    for (const TypeControllerPair& pair : entries) {
        if (pair.type == type) return pair.controllerTemplate;
    }
    engine::Log::Error("Did not find a BaseInterctorContoller for " + Describe(type));
    return nullptr;
}

} // namespace qv
