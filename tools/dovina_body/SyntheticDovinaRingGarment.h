#pragma once
// A garment of the synthetic body's rings, a little outside the skin, as an avatar bundle of our
// archive format: the top and the bottom are two of them. It has no bones of its own: each vertex
// names the body vertex it lies on (its extra values), so the kit's rigging gives it the body's
// weights and it follows the body. One colour, on a white texture. The same bytes every time.
#include "engine/Color.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class SyntheticDovinaRingGarment {
public:
    // The body rings it covers, how far outside the skin it lies (a factor on the radius) and the
    // name of its part (also its extra values' text).
    struct Rings {
        int first = 0;
        int last = 0;
        float loose = 1.0f;
        const char* part = "";
    };
    struct Garment {
        std::vector<engine::Vector3> vertices;
        std::vector<std::int32_t> bodyVertices;  // per garment vertex
    };
    static Garment Make(const Rings& rings);
    // The bundle: "assets/<id>.prefab" (primary), holding the part with its skinned renderer, its
    // mesh, material, texture and extra values.
    static std::vector<std::uint8_t> Bundle(const Rings& rings, const std::string& id, const engine::Color& colour);
};

} // namespace qv
