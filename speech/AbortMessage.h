#pragma once
// Why a voice recording ended early, and whether the screens show it as an error.
#include <string>
#include <utility>

namespace qv {

struct AbortMessage {
    AbortMessage(std::string message, bool error, bool displayError)
        : Message(std::move(message)), Error(error), DisplayError(displayError) {}

    std::string Message;
    bool Error;
    bool DisplayError;
};

} // namespace qv
