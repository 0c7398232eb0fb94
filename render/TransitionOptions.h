#pragma once
// An instruction's choice of in or out transition, as stored ({"id", "value"}) and as the page's
// editor lists it. Value is the share of the play length the transition takes.
#include "render/TransitionType.h"

#include "engine/Json.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TransitionOptions {
public:
    static constexpr float DEFAULT_TRANSITION_DURATION = 0.1f;

    // A null token is None with 0; a token without "value" takes the default duration.
    explicit TransitionOptions(const engine::Json& token);
    TransitionOptions(TransitionType type, float value) : Type(type), Value(value) {}

    // {"transitions": the side's list, "selectedTransition": the selected one}. The selection
    // is null when the type has no name on that side.
    engine::Json SerializeToJObject(bool isInTransition) const;
    engine::Json GetTransitionList(bool isInTransition) const;
    // Null when the type has no name on that side.
    engine::Json GetJSONTransition(TransitionType type, bool isInTransition) const;

    static const std::vector<std::pair<TransitionType, std::string>>& NiceNameMapping(bool isInTransition);

    TransitionType Type = TransitionType::None;
    float Value = 0.0f;
};

} // namespace qv
