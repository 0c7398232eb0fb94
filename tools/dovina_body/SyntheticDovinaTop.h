#pragma once
// A top for the synthetic body: the body's rings from the waist to the chest, a little outside the
// skin, as an avatar bundle of our archive format. The garment has no bones of its own: each vertex
// names the body vertex it lies on (its extra values), so the kit's rigging gives it the body's
// weights and it follows the body. One colour, on a white texture. The same bytes every time.
#include "engine/Color.h"
#include "tools/dovina_body/SyntheticDovinaRingGarment.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Mesh;
}

namespace qv {

class SyntheticDovinaTop {
public:
    // The body rings the top covers, and how far outside the skin it lies (a factor on the radius).
    static constexpr int kFirstRing = 11;
    static constexpr int kLastRing = 18;
    static constexpr float kLoose = 1.1f;

    using Garment = SyntheticDovinaRingGarment::Garment;
    static Garment Make();
    // The bundle: "assets/<id>.prefab" (primary), holding a part "top" with its skinned renderer,
    // its mesh, material, texture and extra values.
    static std::vector<std::uint8_t> Bundle(const std::string& id, const engine::Color& colour);
};

} // namespace qv
