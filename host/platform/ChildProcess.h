#pragma once
// Starting desktop helper programs without a shell: a full program path and a fixed argument
// vector go to posix_spawn as they are, so no text from outside is ever parsed as a command.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class ChildProcess {
public:
    // The full path of the executable `name` found on PATH; none when missing or when the name
    // holds a "/".
    static std::optional<std::string> FindOnPath(const std::string& name);

    // Starts argv[0] (a full path) with argv. Its stdout and stderr go to /dev/null; its stdin
    // reads `input` and then ends, or /dev/null without input. Writing the input waits at most
    // `timeout`. Throws std::system_error when the program cannot be started or fed.
    static pid_t Start(const std::vector<std::string>& argv, const std::optional<std::string>& input = std::nullopt,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // The exit status; none when it did not end in time (it is then killed and reaped) or was
    // ended by a signal.
    static std::optional<int> Wait(pid_t pid, std::chrono::milliseconds timeout);
    // Reaps it when it has ended: its exit status, -1 when a signal ended it; none while it runs.
    static std::optional<int> Poll(pid_t pid);
};

} // namespace qv
