#pragma once
#include <stdexcept>
#include <string>

namespace qv {

// Bytes that do not decode as the expected serialized type, or a value the encoder cannot write.
class SerializationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qv
