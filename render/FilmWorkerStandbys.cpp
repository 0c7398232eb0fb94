/*
 * Keeps a pool of started worker processes, each with a socket for its job and a pipe for its
 * output. Fill drops the dead and the mismatched, then starts more. Take moves one out, after
 * which its process, descriptors and log are the caller's to look after, and Tell can give it one
 * job. Those still in the pool are ended with it.
 */
#include "render/FilmWorkerStandbys.h"

#include "render/FilmSegmentWorkers.h"

#include "engine/Json.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace qv {

FilmWorkerStandbys::~FilmWorkerStandbys() { KillAll(); }

long long FilmWorkerStandbys::AvailableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string name;
    long long kilobytes = 0;
    std::string unit;
    while (in >> name >> kilobytes) {
        // Swallows the rest of the line, with its unit if it has one, so that the next read starts
        // on a name.
        std::getline(in, unit);
        if (name == "MemAvailable:") return kilobytes * 1024;
    }
    return -1;
}

void FilmWorkerStandbys::Reap() {
    for (std::size_t i = 0; i < standbys.size();) {
        int status = 0;
        // WNOHANG returns 0 at once for a child still running, so looking over the pool does not
        // wait.
        if (::waitpid(standbys[i].pid, &status, WNOHANG) == standbys[i].pid) {
            // It went (its time ran out, or it was killed): it is no standby any more, and its
            // reaped pid is nobody's to kill.
            standbys[i].pid = -1;
            End(standbys[i]);
            standbys.erase(standbys.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

int FilmWorkerStandbys::Fill(const std::string& program, int count, const std::vector<std::string>& environment,
                             const std::string& folder) {
    Reap();
    for (std::size_t i = 0; i < standbys.size();) {
        if (standbys[i].environment != environment) {
            End(standbys[i]);
            standbys.erase(standbys.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A pool already larger than count is left alone: with three waiting and a count of 2, this
    // returns 3.
    while (!program.empty() && Waiting() < count) {
        const long long available = AvailableMemory();
        // Measured again before each start. The bar is 2048 + 160 = 2208 MiB; an unknown amount
        // (-1) does not stop the filling.
        if (available >= 0 && available < KEEP_FREE_BYTES + STANDBY_BYTES) break;
        int sockets[2];
        // Close-on-exec keeps this process's end out of programs started later: a copy held there
        // would keep the stream open after Tell closes it.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) break;
        Standby standby;
        standby.environment = environment;
        standby.logPath = (std::filesystem::path(folder) / ("standby-" + std::to_string(++started) + ".log")).string();
        std::string error;
        const bool spawned = FilmSegmentWorkers::Spawn({program, "--film-segment", STANDBY_FLAG}, environment, standby.logPath,
                                                       sockets[1], standby.pid, standby.output, error);
        ::close(sockets[1]);
        if (!spawned) {
            ::close(sockets[0]);
            break;
        }
        standby.input = sockets[0];
        standbys.push_back(std::move(standby));
    }
    return Waiting();
}

std::optional<FilmWorkerStandbys::Standby> FilmWorkerStandbys::Take(const std::vector<std::string>& environment) {
    Reap();
    for (std::size_t i = 0; i < standbys.size(); ++i) {
        if (standbys[i].environment != environment) continue;
        Standby taken = std::move(standbys[i]);
        standbys.erase(standbys.begin() + static_cast<std::ptrdiff_t>(i));
        return taken;
    }
    return std::nullopt;
}

bool FilmWorkerStandbys::Tell(Standby& standby, const std::vector<std::string>& arguments) {
    if (standby.input < 0) return false;
    const std::string line = engine::Json(arguments).dump() + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        // A send may take only part of the line, so the loop goes on from what was sent; an
        // interrupted call is simply repeated.
        const ssize_t n = ::send(standby.input, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(standby.input);
    standby.input = -1;
    // True means the socket took the whole line, not that the standby has read it.
    return sent == line.size();
}

void FilmWorkerStandbys::End(Standby& standby) {
    if (standby.pid > 0) FilmSegmentWorkers::Kill(standby.pid);
    standby.pid = -1;
    if (standby.input >= 0) ::close(standby.input);
    if (standby.output >= 0) ::close(standby.output);
    standby.input = standby.output = -1;
    std::error_code ec;
    std::filesystem::remove(standby.logPath, ec);
}

void FilmWorkerStandbys::KillAll() {
    for (Standby& standby : standbys) End(standby);
    standbys.clear();
}

} // namespace qv
