#pragma once
// Hair for the synthetic body: the head's skin over the crown (long down the back and sides, or
// short), a little outside it, as an avatar bundle of our archive format. Like the top it has no
// bones of its own: each vertex names the head vertex it lies on, so it follows the head. One
// colour, on a white texture. The same bytes every time.
#include "engine/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class SyntheticDovinaHair {
public:
    struct Garment {
        std::vector<engine::Vector3> vertices;
        std::vector<std::int32_t> bodyVertices;  // per hair vertex
        std::vector<std::uint32_t> triangles;
    };
    static Garment Make(bool longHair);
    // The bundle: "assets/<id>.prefab" (primary), holding a part "hair" with its skinned renderer,
    // its mesh, material, texture and extra values.
    static std::vector<std::uint8_t> Bundle(const std::string& id, bool longHair, const engine::Color& colour);
};

} // namespace qv
