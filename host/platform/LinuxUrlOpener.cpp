/*
 * Hands accepted web addresses to a program, by default xdg-open, and does not wait for it.
 * OpenUrl adds each started pid to running_, and Reap later takes out those that have ended,
 * logging a warning for a bad status. Reap runs at the start of OpenUrl, in Running and in the
 * destructor.
 */
#include "host/platform/LinuxUrlOpener.h"

#include "host/platform/ChildProcess.h"

#include "engine/Log.h"

#include <algorithm>
#include <system_error>

namespace qv {

LinuxUrlOpener::LinuxUrlOpener() : program_(ChildProcess::FindOnPath("xdg-open")) {}

LinuxUrlOpener::LinuxUrlOpener(std::optional<std::string> program) : program_(std::move(program)) {}

LinuxUrlOpener::~LinuxUrlOpener() {
    // Whatever is still running finishes on its own and is adopted by the system.
    Reap();
}

void LinuxUrlOpener::Reap() {
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](pid_t pid) {
                                      const std::optional<int> status = ChildProcess::Poll(pid);
                                      // Poll reaps the child as it reports, so a pid with a value
                                      // must leave the list in the same pass.
                                      if (status && *status != 0) {
                                          engine::Log::Warning("openUrl: the desktop could not open the address (status " +
                                                               std::to_string(*status) + ")");
                                      }
                                      return status.has_value();
                                  }),
                   running_.end());
}

std::size_t LinuxUrlOpener::Running() {
    Reap();
    return running_.size();
}

bool LinuxUrlOpener::OpenUrl(const std::string& address) {
    Reap();
    // An accepted address begins with http or https, so the program cannot take it for an option.
    if (!IsOpenableAddress(address)) return false;
    if (!program_) {
        engine::Log::Warning("openUrl: no xdg-open on this desktop");
        return false;
    }
    try {
        // True means only that the program started; if it fails later, that shows up as a warning
        // from Reap.
        running_.push_back(ChildProcess::Start({*program_, address}));
        return true;
    } catch (const std::system_error& e) {
        engine::Log::Warning(std::string("openUrl: ") + e.what());
        return false;
    }
}

} // namespace qv
