#pragma once
// The key of a two-actor interaction: stance, interaction kind, role and variant. Texts compare
// ignoring case; stance, role and modifier also match the wildcard "any", the interaction only
// itself.
#include <memory>
#include <string>

namespace qv {

class InteractionTypeData {
public:
    static constexpr const char* ANY_STRING = "any";
    static constexpr const char* NONE_STRING = "none";

    // All four "none".
    InteractionTypeData();
    // Null or empty texts become "none".
    InteractionTypeData(std::string stance, std::string interaction, std::string role, std::string modifier);

    // A new value with all four texts "none".
    static InteractionTypeData None() { return InteractionTypeData(); }

    std::string stance;
    std::string interaction;
    std::string role;
    std::string modifier;

    bool Equals(const InteractionTypeData& other) const;
    friend bool operator==(const InteractionTypeData& a, const InteractionTypeData& b) { return a.Equals(b); }
};

} // namespace qv
