/*
 * Brings a shader keyword of a material into line with the current value of one of its float
 * properties.
 */
#include "avatarclient/helpers/MaterialExtensions.h"

#include "engine/Material.h"

namespace qv {

void MaterialExtensions::ApplyKeyword(engine::Material& material, std::string_view propertyName, std::string_view keyword) {
    if (material.GetFloat(propertyName) >= 1.0f) {
        material.EnableKeyword(keyword);
    } else {
        // Switched off explicitly, or a keyword enabled at an earlier value of 1 would stay on at
        // 0.5.
        material.DisableKeyword(keyword);
    }
}

} // namespace qv
