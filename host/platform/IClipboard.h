#pragma once
// The system clipboard.
#include <stdexcept>
#include <string>

namespace qv {

class ClipboardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Throws ClipboardError when the text could not be put on the clipboard.
    virtual void SetText(const std::string& text) = 0;
};

} // namespace qv
