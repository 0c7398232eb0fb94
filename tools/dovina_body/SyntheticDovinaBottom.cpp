/*
 * Hands one set of ring settings to the shared ring garment builder, so the garment and its bundle
 * cover the same rings at the same looseness.
 */
#include "tools/dovina_body/SyntheticDovinaBottom.h"

namespace qv {

namespace {
constexpr SyntheticDovinaRingGarment::Rings kRings{SyntheticDovinaBottom::kFirstRing, SyntheticDovinaBottom::kLastRing, SyntheticDovinaBottom::kLoose, "bottom"};
} // namespace

SyntheticDovinaBottom::Garment SyntheticDovinaBottom::Make() { return SyntheticDovinaRingGarment::Make(kRings); }

std::vector<std::uint8_t> SyntheticDovinaBottom::Bundle(const std::string& id, const engine::Color& colour) {
    return SyntheticDovinaRingGarment::Bundle(kRings, id, colour);
}

} // namespace qv
