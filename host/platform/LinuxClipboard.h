#pragma once
// The desktop clipboard through the session's clipboard program: wl-copy under Wayland, xclip
// (or xsel) under X. The text always stays here as well, so that the last copy is never lost
// when the desktop has no clipboard program or no display.
#include "host/platform/IClipboard.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class LinuxClipboard : public IClipboard {
public:
    static constexpr std::chrono::milliseconds TIMEOUT{2000};

    // Picks the clipboard program of the session.
    LinuxClipboard();
    // Uses this command (a full program path and its arguments; the text goes to its stdin).
    // An empty command means the desktop has no clipboard.
    explicit LinuxClipboard(std::vector<std::string> command);

    // The command for a session: wl-copy with WAYLAND_DISPLAY, else xclip or xsel with DISPLAY.
    static std::vector<std::string> SessionCommand();

    void SetText(const std::string& text) override;
    // The last text copied, whether or not the desktop took it.
    const std::optional<std::string>& Text() const { return text_; }
    const std::vector<std::string>& Command() const { return command_; }

private:
    std::vector<std::string> command_;
    std::optional<std::string> text_;
};

} // namespace qv
