#pragma once
// A bottom for the synthetic body: the body's rings from above the ankles to the waist, a little
// outside the skin and inside a top, as an avatar bundle of our archive format. Like the top it has
// no bones of its own: each vertex names the body vertex it lies on (its extra values), so the
// kit's rigging gives it the body's weights. One colour, on a white texture. The same bytes every
// time.
#include "engine/Color.h"
#include "tools/dovina_body/SyntheticDovinaRingGarment.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class SyntheticDovinaBottom {
public:
    // The body rings the bottom covers (its last is the top's first, under the top), and how far
    // outside the skin it lies (a factor on the radius, below the top's).
    static constexpr int kFirstRing = 2;
    static constexpr int kLastRing = 11;
    static constexpr float kLoose = 1.06f;

    using Garment = SyntheticDovinaRingGarment::Garment;
    static Garment Make();
    // The bundle: "assets/<id>.prefab" (primary), holding a part "bottom" with its skinned
    // renderer, its mesh, material, texture and extra values.
    static std::vector<std::uint8_t> Bundle(const std::string& id, const engine::Color& colour);
};

} // namespace qv
