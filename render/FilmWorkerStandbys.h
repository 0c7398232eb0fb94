#pragma once
// Segment workers started ahead of a recording: each has loaded the program and its graphics
// driver and waits for its job on standard input (`quorvane --film-segment --standby`), so that a
// recording's workers start filming sooner. A standby reads nothing of the data folder before its
// job comes, so it cannot be out of date; it is told its job as one line, a JSON array of the
// worker's arguments. Standbys are started only while the machine's free memory allows, and are
// killed with the pool.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace qv {

class FilmWorkerStandbys {
public:
    // What a standby may hold at most before its job, and what the machine must keep free besides.
    static constexpr long long STANDBY_BYTES = 160LL * 1024 * 1024;
    static constexpr long long KEEP_FREE_BYTES = 2LL * 1024 * 1024 * 1024;
    static constexpr const char* STANDBY_FLAG = "--standby";

    struct Standby {
        pid_t pid = -1;
        int input = -1;  // the job goes here (a socket: a standby that died makes no SIGPIPE)
        int output = -1; // its standard output
        std::string logPath;
        std::vector<std::string> environment;
    };

    FilmWorkerStandbys() = default;
    ~FilmWorkerStandbys();
    FilmWorkerStandbys(const FilmWorkerStandbys&) = delete;
    FilmWorkerStandbys& operator=(const FilmWorkerStandbys&) = delete;

    // Starts standbys of program until count wait with this environment (added to this
    // process's), their logs in folder; those waiting with another environment are ended first.
    // Returns how many wait.
    int Fill(const std::string& program, int count, const std::vector<std::string>& environment, const std::string& folder);
    // A live standby started with exactly this environment, handed over; none when there is none.
    std::optional<Standby> Take(const std::vector<std::string>& environment);
    // Sends a taken standby its job (the worker's arguments after the program and its flag) and
    // closes its input; false when it could not be told (it died meanwhile).
    static bool Tell(Standby& standby, const std::vector<std::string>& arguments);
    // Kills a standby and reaps it (one already reaped has no pid), closes its pipes and removes
    // its log.
    static void End(Standby& standby);
    int Waiting() const { return static_cast<int>(standbys.size()); }
    void KillAll();

    // Bytes the system could give without swapping ("MemAvailable"), -1 when unknown.
    static long long AvailableMemory();

private:
    void Reap();

    std::vector<Standby> standbys;
    int started = 0;
};

} // namespace qv
