#pragma once
// The group and customizer of an editable property flag, and the kind of asset the flag asks for.
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaCustomizerFlag.h"
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "avatarclient/metadata/DovinaPropertyGroupFlag.h"

namespace qv {

class DovinaEditablePropertyAttribute {
public:
    DovinaPropertyGroupFlag group = DovinaPropertyGroupFlag::None;
    DovinaCustomizerFlag customizer = DovinaCustomizerFlag::None;

    constexpr DovinaEditablePropertyAttribute() = default;
    // The customizer follows from the group; a group without one logs a warning.
    explicit DovinaEditablePropertyAttribute(DovinaPropertyGroupFlag group_);
    constexpr DovinaEditablePropertyAttribute(DovinaPropertyGroupFlag group_, DovinaCustomizerFlag customizer_)
        : group(group_), customizer(customizer_) {}

    DovinaAssetRequest::AssetType AssetType() const;

    // The attribute a flag is declared with; nullptr for the flags without one (None, Face, Nose,
    // Mouth and the retired members).
    static const DovinaEditablePropertyAttribute* Declared(DovinaPropertyFlag flag);
};

} // namespace qv
