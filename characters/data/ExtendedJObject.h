#pragma once
// A character template: the JSON description of a character (id, name, type, gender, icon, its
// parts' items in "definition", backdrop colour), with the comparisons the character object and
// the catalogue make on it.
#include "engine/Json.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class ExtendedJObject {
public:
    ExtendedJObject() : json_(engine::Json::object()) {}
    // A copy of a parsed object; anything but an object gives an empty template.
    explicit ExtendedJObject(const engine::Json& json) : json_(json.is_object() ? json : engine::Json::object()) {}

    const engine::Json& Data() const { return json_; }
    engine::Json& Data() { return json_; }
    // A text member; empty when missing or not a text.
    std::string Text(const std::string& key) const;

    // The "definition" entries of the new template whose item or variation differ from this one's.
    std::vector<engine::Json> FindDifferingProperties(const ExtendedJObject& newTemplate) const;
    // The same, each with its key, in the new definition's order.
    std::vector<std::pair<std::string, engine::Json>> FindDifferingEntries(const ExtendedJObject& newTemplate) const;
    bool HasBackgroundColorChanged(const ExtendedJObject& newTemplate, float threshold) const;
    void ClearIDForProperty(const std::string& part);
    std::string GetSkinColorProperty() const;
    // The definition's "voice" entry ({"id", "variation"}); nullopt without a definition or voice.
    std::optional<engine::Json> GetVoiceToken() const;
    // "Quorvane" in any letter case, or no "type" at all.
    bool IsQuorvaneCharacter() const;

private:
    engine::Json json_;
};

} // namespace qv
