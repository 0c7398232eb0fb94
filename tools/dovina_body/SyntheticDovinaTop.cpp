/*
 * Fixes the ring garment's settings to the top's, so that Make and Bundle are sure to use the same
 * rings, looseness and part name.
 */
#include "tools/dovina_body/SyntheticDovinaTop.h"

namespace qv {

namespace {
constexpr SyntheticDovinaRingGarment::Rings kRings{SyntheticDovinaTop::kFirstRing, SyntheticDovinaTop::kLastRing, SyntheticDovinaTop::kLoose, "top"};
} // namespace

SyntheticDovinaTop::Garment SyntheticDovinaTop::Make() { return SyntheticDovinaRingGarment::Make(kRings); }

std::vector<std::uint8_t> SyntheticDovinaTop::Bundle(const std::string& id, const engine::Color& colour) {
    return SyntheticDovinaRingGarment::Bundle(kRings, id, colour);
}

} // namespace qv
