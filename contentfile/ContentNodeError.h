#pragma once
// A node of a content file whose record does not hold together; it ends the load.
#include <stdexcept>
#include <string>

namespace qv {

class ContentNodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qv
