/*
 * Normalises the four texts of an interaction key and compares two keys. Blank texts are replaced
 * on construction, so comparison needs no case for them.
 */
#include "animation/actors/InteractionTypeData.h"

#include <utility>

namespace qv {

namespace {

std::string OrNone(std::string text) { return text.empty() ? std::string(InteractionTypeData::NONE_STRING) : text; }

// Folds only the letters A to Z, independent of locale; other bytes must be identical.
bool Same(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The wildcard works from either side, so a rig entry or a request may carry it.
bool Matches(const std::string& a, const std::string& b) {
    return Same(a, b) || Same(a, InteractionTypeData::ANY_STRING) || Same(b, InteractionTypeData::ANY_STRING);
}

} // namespace

InteractionTypeData::InteractionTypeData() : InteractionTypeData({}, {}, {}, {}) {}

InteractionTypeData::InteractionTypeData(std::string stance, std::string interaction, std::string role,
                                         std::string modifier)
    : stance(OrNone(std::move(stance))), interaction(OrNone(std::move(interaction))), role(OrNone(std::move(role))),
      modifier(OrNone(std::move(modifier))) {}

// This relation isn't transitive: stance "any" equals both "sit" and "stand", which differ from
// each other. Use it for ordered searches, not for hashing or sorting.
bool InteractionTypeData::Equals(const InteractionTypeData& other) const {
    if (this == &other) return true;
    return Matches(stance, other.stance) && Same(interaction, other.interaction) && Matches(role, other.role) &&
           Matches(modifier, other.modifier);
}

} // namespace qv
