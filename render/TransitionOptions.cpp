/*
 * Reads a stored transition choice and writes it back as the list an editor can offer plus the
 * selected entry. The two name tables drive both: GetTransitionList walks the table of one side,
 * and GetJSONTransition looks a type up in it. Reading tolerates bad input by logging a warning
 * and keeping or filling in defaults.
 */
#include "render/TransitionOptions.h"

#include "engine/Log.h"

namespace qv {
namespace {

const std::vector<std::pair<TransitionType, std::string>> niceNameMappingOut = {
    {TransitionType::None, "None"},
    {TransitionType::FadeOutBlack, "Black"},
    {TransitionType::FadeOutWhite, "White"},
    {TransitionType::FadeOutPixel, "Pixelated"},
    {TransitionType::FadeOutBlur, "Blur"},
};

// The names match the other table but the types differ: "Black" is id 2 here and id 1 there. A
// type therefore has to be looked up on its own side.
const std::vector<std::pair<TransitionType, std::string>> niceNameMappingIn = {
    {TransitionType::None, "None"},
    {TransitionType::FadeInBlack, "Black"},
    {TransitionType::FadeInWhite, "White"},
    {TransitionType::FadeInPixel, "Pixelated"},
    {TransitionType::FadeInBlur, "Blur"},
};

} // namespace

TransitionOptions::TransitionOptions(const engine::Json& token) {
    // Leaving early keeps the member defaults, None and 0, and not the default duration.
    if (token.is_null()) return;
    if (!token.is_object()) {
        engine::Log::Warning("Transition options are not an object: " + token.dump());
        return;
    }
    if (auto id = token.find("id"); id != token.end() && id->is_number()) {
        // Any number is accepted; one that no table lists is kept in Type and serializes as a null
        // selection.
        Type = static_cast<TransitionType>(id->get<int>());
    } else {
        engine::Log::Warning("Transition options without an id: " + token.dump());
    }
    auto value = token.find("value");
    Value = value != token.end() && value->is_number() ? value->get<float>() : DEFAULT_TRANSITION_DURATION;
}

const std::vector<std::pair<TransitionType, std::string>>& TransitionOptions::NiceNameMapping(bool isInTransition) {
    return isInTransition ? niceNameMappingIn : niceNameMappingOut;
}

engine::Json TransitionOptions::SerializeToJObject(bool isInTransition) const {
    engine::Json out = engine::Json::object();
    out["transitions"] = GetTransitionList(isInTransition);
    out["selectedTransition"] = GetJSONTransition(Type, isInTransition);
    return out;
}

engine::Json TransitionOptions::GetTransitionList(bool isInTransition) const {
    engine::Json list = engine::Json::array();
    for (const auto& [type, name] : NiceNameMapping(isInTransition)) list.push_back(GetJSONTransition(type, isInTransition));
    return list;
}

// The entry carries this object's Value whatever type is asked for, so all entries of a list share
// it. FadeInBlack with 0.5 gives id 2, "Black" and 0.5 on the in side, and null on the out side.
engine::Json TransitionOptions::GetJSONTransition(TransitionType type, bool isInTransition) const {
    for (const auto& [known, name] : NiceNameMapping(isInTransition)) {
        if (known != type) continue;
        engine::Json entry = engine::Json::object();
        entry["id"] = static_cast<int>(type);
        entry["name"] = name;
        entry["value"] = Value;
        return entry;
    }
    return nullptr;
}

} // namespace qv
