#pragma once
// A shader keyword switched by a float property of the material: on at 1 or more, off below.
#include <string_view>

namespace engine {
class Material;
}

namespace qv {

class MaterialExtensions {
public:
    static void ApplyKeyword(engine::Material& material, std::string_view propertyName, std::string_view keyword);
};

} // namespace qv
