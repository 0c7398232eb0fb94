#pragma once
// The element types of a character data file; an element's signature is the member's name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class QCDdataType : std::int32_t {
    None = 0,
    Avtr = 1,
    TmpL = 2,
    CGeo = 3,
    DAtl = 4,
    NAtl = 5,
    SBns = 6,
    LEye = 7,
    REye = 8,
    Tnge = 9,
    UTth = 10,
    LTth = 11,
    Accr = 12,
    FcHa = 13,
    AtPo = 14,
    VxID = 15,
    Vec3 = 16,
    Head = 17,
    HBPM = 18,
};

inline constexpr int kQCDdataTypeCount = 19;

// The member's name: always four letters.
std::string_view QCDdataTypeName(QCDdataType type);
// The member a signature names; nullopt for a signature of no member.
std::optional<QCDdataType> QCDdataTypeFromName(std::string_view signature);

} // namespace qv
