/*
 * Collects the editable makeup flags into one list on first use, and passes that same list both to
 * marking them dirty and to the dirty query.
 */
#include "avatarclient/metadata/DovinaMetadataExtensions.h"

#include "avatarclient/metadata/DovinaMetadata.h"

namespace qv {

const std::vector<DovinaPropertyFlag>& DovinaMetadataExtensions::MakeupProperties() {
    static const auto flags = [] {
        std::vector<DovinaPropertyFlag> out;
        for (DovinaPropertyFlag flag : DovinaMetadata::EditableProperties()) {
            const auto* attribute = DovinaMetadata::GetEditablePropertyAttribute(flag);
            // The null test must come first, since the group is read through the pointer. EyeLash
            // is left out even when its attribute says makeup.
            if (attribute && attribute->group == DovinaPropertyGroupFlag::Makeup && flag != DovinaPropertyFlag::EyeLash) {
                out.push_back(flag);
            }
        }
        return out;
    }();
    return flags;
}

void DovinaMetadataExtensions::SetDirtyAllMakeupAssets(DovinaMetadata& metadata) { metadata.SetDirtyFlags(MakeupProperties()); }

bool DovinaMetadataExtensions::HasMakeupDirty(const DovinaMetadata& metadata) { return metadata.HasDirtyFlags(MakeupProperties()); }

} // namespace qv
