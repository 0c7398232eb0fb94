/*
 * Copies text by feeding it to an external clipboard command that is chosen once, at construction.
 * SetText keeps the text, starts the command with the text as its input and waits for the exit
 * status. A missing command, a failed start and a non-zero status all reach the caller as
 * ClipboardError.
 */
#include "host/platform/LinuxClipboard.h"

#include "host/platform/ChildProcess.h"

#include <cstdlib>
#include <system_error>

namespace qv {

namespace {

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as not set.
    return value && *value;
}

} // namespace

LinuxClipboard::LinuxClipboard() : command_(SessionCommand()) {}

LinuxClipboard::LinuxClipboard(std::vector<std::string> command) : command_(std::move(command)) {}

std::vector<std::string> LinuxClipboard::SessionCommand() {
    // Wayland sessions often set DISPLAY as well, so Wayland is asked first; without wl-copy the X
    // programs still get their turn.
    if (Set("WAYLAND_DISPLAY")) {
        if (auto path = ChildProcess::FindOnPath("wl-copy")) return {*path};
    }
    if (Set("DISPLAY")) {
        if (auto path = ChildProcess::FindOnPath("xclip")) return {*path, "-selection", "clipboard", "-in"};
        if (auto path = ChildProcess::FindOnPath("xsel")) return {*path, "--clipboard", "--input"};
    }
    return {};
}

void LinuxClipboard::SetText(const std::string& text) {
    // Stored before anything can throw, so Text() holds the new text even when the copy fails.
    text_ = text;
    if (command_.empty()) {
        throw ClipboardError("No desktop clipboard (wl-copy, xclip or xsel with a display); the text is kept in the program");
    }
    std::optional<int> status;
    try {
        // The limit applies to feeding and to waiting separately, so a call can block for about
        // two timeouts.
        const pid_t pid = ChildProcess::Start(command_, text, TIMEOUT);
        // The clipboard programs serve the text from a child of their own and return at once.
        status = ChildProcess::Wait(pid, TIMEOUT);
    } catch (const std::system_error& e) {
        throw ClipboardError(std::string("Unable to copy to the clipboard: ") + e.what());
    }
    if (!status || *status != 0) {
        throw ClipboardError("Unable to copy to the clipboard: " + command_[0] +
                             (status ? " ended with status " + std::to_string(*status) : std::string(" did not end")));
    }
}

} // namespace qv
