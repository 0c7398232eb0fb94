/*
 * Maps element types to their four-letter signatures and back through one table; a value or text
 * outside it gives an empty view or nullopt.
 */
#include "characters/data/QCDdataType.h"

#include <array>

namespace qv {
namespace {

// Indexed by enum value, so the order must follow QCDdataType: 7 is "LEye".
constexpr std::array<std::string_view, kQCDdataTypeCount> kNames = {
    "None", "Avtr", "TmpL", "CGeo", "DAtl", "NAtl", "SBns", "LEye", "REye", "Tnge",
    "UTth", "LTth", "Accr", "FcHa", "AtPo", "VxID", "Vec3", "Head", "HBPM",
};

} // namespace

std::string_view QCDdataTypeName(QCDdataType type) {
    const auto i = static_cast<std::size_t>(type);
    return i < kNames.size() ? kNames[i] : std::string_view();
}

std::optional<QCDdataType> QCDdataTypeFromName(std::string_view signature) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == signature) return static_cast<QCDdataType>(i);
    }
    return std::nullopt;
}

} // namespace qv
