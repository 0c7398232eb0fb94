#pragma once
#include <cstdint>

namespace qv {

// Declared kind of a resource record's metadata. Stored and exposed; node kinds know their own format.
enum class MetaDataType : std::int32_t {
    UNKOWN = 0,
    JSON = 1,
    BINARY = 2,
    PROTOBUF = 3,
};

} // namespace qv
