#pragma once
// The parts of a creator item's id: kind, gender, category, id and the CRC-32 of its file.
#include "characters/data/BundleType.h"

#include <cstdint>
#include <string>

namespace qv {

struct CCItemID {
    qv::BundleType BundleType = qv::BundleType::UnknownType;
    std::string Gender;
    std::string Category;
    std::string ID;
    std::uint32_t Checksum = 0;
    bool operator==(const CCItemID&) const = default;
};

} // namespace qv
