#pragma once
// An exception that remembers the call stack at the point it was made, so that error reports
// can carry a trace. Other exceptions carry none; their report shows the type and message.
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class TracedException : public std::runtime_error {
public:
    explicit TracedException(const std::string& message);

    // One line per frame, innermost first: "  at <function>". No file or line information.
    std::string StackTrace() const;

private:
    std::vector<void*> frames_;
};

} // namespace qv
