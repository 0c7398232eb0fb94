/*
 * Reads and compares character templates held as JSON, tolerating missing members and wrong types
 * instead of throwing. The comparisons treat this object as the old template and the argument as
 * the new one. Most lookups go through the "definition" object, where each part has an entry with
 * an "id" and a "variation".
 */
#include "characters/data/ExtendedJObject.h"

#include <cctype>
#include <cmath>

namespace qv {
namespace {

using engine::Json;

std::string TextOf(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const Json* Definition(const Json& json) {
    auto it = json.find("definition");
    return it != json.end() && it->is_object() ? &*it : nullptr;
}

float Channel(const Json& colour, const char* key) {
    auto it = colour.find(key);
    return it != colour.end() && it->is_number() ? it->get<float>() : 0.0f;
}

} // namespace

std::string ExtendedJObject::Text(const std::string& key) const { return TextOf(json_, key.c_str()); }

std::vector<Json> ExtendedJObject::FindDifferingProperties(const ExtendedJObject& newTemplate) const {
    std::vector<Json> out;
    for (auto& [key, value] : FindDifferingEntries(newTemplate)) out.push_back(std::move(value));
    return out;
}

std::vector<std::pair<std::string, Json>> ExtendedJObject::FindDifferingEntries(const ExtendedJObject& newTemplate) const {
    std::vector<std::pair<std::string, Json>> out;
    const Json* mine = Definition(json_);
    const Json* theirs = Definition(newTemplate.json_);
    if (!mine || !theirs) return out;
    for (auto it = theirs->begin(); it != theirs->end(); ++it) {
        auto old = mine->find(it.key());
        // A part found only in the new definition is not reported, nor is one found only in the
        // old.
        if (old == mine->end()) continue;
        const std::string newId = TextOf(*it, "id"), oldId = TextOf(*old, "id");
        const std::string newVariation = TextOf(*it, "variation"), oldVariation = TextOf(*old, "variation");
        const bool variationsDiffer = !newVariation.empty() && !oldVariation.empty() && newVariation != oldVariation;
        // When either id is blank, the variation alone decides, and a blank variation never counts
        // as a change. Old "a"/"red" against new ""/"blue" differs; against new ""/"" it does not.
        const bool differs = (newId.empty() || oldId.empty()) ? variationsDiffer : (newId != oldId || variationsDiffer);
        if (differs) out.emplace_back(it.key(), *it);
    }
    return out;
}

bool ExtendedJObject::HasBackgroundColorChanged(const ExtendedJObject& newTemplate, float threshold) const {
    auto theirs = newTemplate.json_.find("backgroundColor");
    if (theirs == newTemplate.json_.end() || !theirs->is_object()) return false;
    auto mine = json_.find("backgroundColor");
    // A colour where there was none is a change whatever the threshold; a new template without one
    // is never a change.
    if (mine == json_.end() || !mine->is_object()) return true;
    float sum = 0.0f;
    // Differences add up over the channels: red 0.2 to 0.5 and blue 0.1 to 0 make about 0.4, a
    // change at threshold 0.3. A missing channel counts as 0.
    for (const char* c : {"r", "g", "b", "a"}) sum += std::fabs(Channel(*theirs, c) - Channel(*mine, c));
    return sum > threshold;
}

void ExtendedJObject::ClearIDForProperty(const std::string& part) {
    auto def = json_.find("definition");
    if (def == json_.end() || !def->is_object()) return;
    auto entry = def->find(part);
    // "none" is a non-blank id, so FindDifferingEntries later sees any real item for this part as
    // different.
    if (entry != def->end() && entry->is_object()) (*entry)["id"] = "none";
}

std::string ExtendedJObject::GetSkinColorProperty() const {
    const Json* def = Definition(json_);
    // The default applies only without a definition; a definition lacking a skin colour gives an
    // empty text.
    if (!def) return "skin.gradient.light";
    auto skin = def->find("skincolor");
    return skin != def->end() ? TextOf(*skin, "variation") : std::string();
}

std::optional<Json> ExtendedJObject::GetVoiceToken() const {
    const Json* def = Definition(json_);
    if (!def) return std::nullopt;
    auto voice = def->find("voice");
    if (voice == def->end() || voice->is_null()) return std::nullopt;
    return *voice;
}

bool ExtendedJObject::IsQuorvaneCharacter() const {
    auto type = json_.find("type");
    if (type == json_.end() || !type->is_string()) return true;
    std::string upper = type->get<std::string>();
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "QUORVANE";
}

} // namespace qv
