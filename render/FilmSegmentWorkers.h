#pragma once
// The processes that record a film's segments: each started from an argument vector (never a
// shell) with its own environment additions, its standard output read for the frames it has
// filmed ("frames N" lines), its standard error kept in a log file. Poll is called once a frame;
// a worker that exits with a failure, makes too few frames, or says nothing for too long fails the
// whole recording, and the others are killed. Killing is also what the destructor does to workers
// still running.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qv {

class FilmWorkerStandbys;

class FilmSegmentWorkers {
public:
    // How long a worker may take to film its first frame (it starts the program and opens the
    // manuscript), and then to film each next one.
    static constexpr double START_TIMEOUT_SECONDS = 180.0;
    static constexpr double FRAME_TIMEOUT_SECONDS = 60.0;

    struct Job {
        std::vector<std::string> arguments; // arguments[0] is the program
        std::vector<std::string> environment; // "NAME=value" set on top of this process's
        std::string logPath;
        int frames = 0; // what the worker must film
        // The last segment's worker films to the end of the film as it times it, which may be a
        // few frames off what this process reckoned: any number of frames will do.
        bool toTheEnd = false;
    };

    enum class State { Running, Done, Failed };

    FilmSegmentWorkers() = default;
    ~FilmSegmentWorkers();
    FilmSegmentWorkers(const FilmSegmentWorkers&) = delete;
    FilmSegmentWorkers& operator=(const FilmSegmentWorkers&) = delete;

    // Starts every job, on a standby worker of the same environment where one waits; false (and
    // every started one killed) when one cannot be started.
    bool Start(std::vector<Job> jobs, std::string& error, FilmWorkerStandbys* standbys = nullptr);
    // Starts arguments (never through a shell) with environment added to this process's: standard
    // input from input (-1: nothing), standard output into output (a pipe, not blocking),
    // standard error into the file logPath. False with error set when it could not be started.
    static bool Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      const std::string& logPath, int input, pid_t& pid, int& output, std::string& error);
    // Kills a child process and reaps it, waiting a few seconds at most; its wait status.
    static int Kill(pid_t pid);
    // The log of each started job (a standby's own log for a job it took).
    std::vector<std::string> LogPaths() const;
    // Reads what the workers said and who has exited; Failed sets error and kills the rest.
    State Poll(std::string& error);
    // Frames filmed so far by every worker together.
    int FramesFilmed() const;
    void KillAll();
    // For tests: shorter waits.
    void SetTimeouts(double startSeconds, double frameSeconds) {
        startTimeout = startSeconds;
        frameTimeout = frameSeconds;
    }

private:
    struct Worker {
        Job job;
        pid_t pid = -1;
        int output = -1;
        std::string pending;
        int filmed = 0;
        bool exited = false;
        int status = 0;
        std::chrono::steady_clock::time_point lastNews;
    };
    void Read(Worker& worker);
    std::string Describe(const Worker& worker, std::size_t index, const std::string& what) const;

    std::vector<Worker> workers;
    double startTimeout = START_TIMEOUT_SECONDS;
    double frameTimeout = FRAME_TIMEOUT_SECONDS;
};

} // namespace qv
