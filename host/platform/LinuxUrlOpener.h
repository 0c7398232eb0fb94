#pragma once
// Opens web addresses with xdg-open, started without a shell with the address as its one argument.
#include "host/platform/IUrlOpener.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace qv {

class LinuxUrlOpener : public IUrlOpener {
public:
    // xdg-open from PATH.
    LinuxUrlOpener();
    // This program instead (none: the desktop cannot open addresses).
    explicit LinuxUrlOpener(std::optional<std::string> program);
    ~LinuxUrlOpener() override;

    // Refuses (false) what IsOpenableAddress refuses. Does not wait for the program; it is
    // reaped by a later call or by the destructor.
    bool OpenUrl(const std::string& address) override;
    const std::optional<std::string>& Program() const { return program_; }
    // Started programs not yet reaped.
    std::size_t Running();

private:
    void Reap();

    std::optional<std::string> program_;
    std::vector<pid_t> running_;
};

} // namespace qv
