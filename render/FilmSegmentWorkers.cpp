/*
 * Runs one child process per film segment and follows each through a pipe on its standard output.
 * Start takes a waiting standby or spawns a new process for each job; the owner then calls Poll
 * again and again until it gives Done or Failed. Poll reads lines such as "frames 12", collects
 * exit statuses and checks for silence. The segments stand or fall together: one that fails has
 * the others killed. Workers are kept in the order of their jobs, which gives the segment numbers
 * in the messages.
 */
#include "render/FilmSegmentWorkers.h"

#include "render/FilmWorkerStandbys.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

extern char** environ;

namespace qv {

namespace {

// The last line of the worker's log that says something, for the failure's message.
std::string LastLogLine(const std::string& path) {
    // A log that cannot be opened gives an empty text, and Describe then leaves out the brackets.
    std::ifstream in(path);
    std::string line, last;
    // A log can be long: only its tail is kept, a line at a time.
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    }
    constexpr std::size_t MAX = 300;
    if (last.size() > MAX) last = last.substr(0, MAX) + "...";
    return last;
}

// This process's environment with the additions (a name given again takes the new value).
std::vector<std::string> Environment(const std::vector<std::string>& additions) {
    std::map<std::string, std::string> byName;
    std::vector<std::string> order;
    auto put = [&](const std::string& entry) {
        // An entry without "=" is its own name, as find then gives npos and substr takes it whole.
        const std::string name = entry.substr(0, entry.find('='));
        // A name keeps its first place while its value is replaced, so the child sees one entry
        // per name and no older value can hide the addition.
        if (!byName.count(name)) order.push_back(name);
        byName[name] = entry;
    };
    for (char** e = environ; e && *e; ++e) put(*e);
    for (const std::string& entry : additions) put(entry);
    std::vector<std::string> out;
    for (const std::string& name : order) out.push_back(byName[name]);
    return out;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn is
// over; the closing null ends the list as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

FilmSegmentWorkers::~FilmSegmentWorkers() { KillAll(); }

// On success the caller owns the process, which has to be reaped, and the read end of the pipe. On
// failure both pipe ends are closed again. A negative input gives the child an empty standard
// input.
bool FilmSegmentWorkers::Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                               const std::string& logPath, int input, pid_t& pid, int& output, std::string& error) {
    int pipeFds[2];
    if (arguments.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "no pipe";
        return false;
    }
    // A log that cannot be opened does not stop the worker: its error output then goes to
    // /dev/null.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // dup2 leaves the copy open across exec although the pipe itself is close-on-exec. This
    // process closes its own write end after the spawn; otherwise Read would never see the end of
    // the stream.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    if (log >= 0) {
        posix_spawn_file_actions_adddup2(&actions, log, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // Whatever else is open here (the page server's sockets among them, some opened without
    // close-on-exec by libraries) stays out of the worker: a held page connection never closes.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = Environment(environment);
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);
    // posix_spawn takes argv[0] as a path, without searching PATH, and returns the error number
    // itself instead of setting errno.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (log >= 0) ::close(log);
    if (rc != 0) {
        ::close(pipeFds[0]);
        error = std::strerror(rc);
        return false;
    }
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    output = pipeFds[0];
    return true;
}

// Starts all jobs or none: workers of an earlier run are killed first, and a job that cannot be
// started takes those already running with it.
bool FilmSegmentWorkers::Start(std::vector<Job> jobs, std::string& error, FilmWorkerStandbys* standbys) {
    KillAll();
    workers.clear();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        Worker w;
        w.job = std::move(jobs[i]);
        if (standbys && w.job.arguments.size() >= 2) {
            // A standby already has the program loaded: it is given the job's arguments.
            while (std::optional<FilmWorkerStandbys::Standby> standby = standbys->Take(w.job.environment)) {
                // The first two arguments are left out for a standby, hence the size check above.
                const std::vector<std::string> rest(w.job.arguments.begin() + 2, w.job.arguments.end());
                if (FilmWorkerStandbys::Tell(*standby, rest)) {
                    w.pid = standby->pid;
                    w.output = standby->output;
                    // The standby already writes to its own log, so Describe and LogPaths must
                    // look there and not at the job's path.
                    w.job.logPath = standby->logPath;
                    break;
                }
                // A standby that cannot be told its job is ended and the next one tried; when none
                // is left, the pid is still negative and a new process is spawned.
                FilmWorkerStandbys::End(*standby);
            }
        }
        std::string why;
        if (w.pid < 0 && !Spawn(w.job.arguments, w.job.environment, w.job.logPath, -1, w.pid, w.output, why)) {
            error = "The film's segment " + std::to_string(i + 1) + " could not be started: " + why + ".";
            KillAll();
            return false;
        }
        // Poll measures the wait for the first frame from here.
        w.lastNews = std::chrono::steady_clock::now();
        workers.push_back(std::move(w));
    }
    return true;
}

std::vector<std::string> FilmSegmentWorkers::LogPaths() const {
    std::vector<std::string> paths;
    for (const Worker& w : workers) paths.push_back(w.job.logPath);
    return paths;
}

// Takes in whatever the pipe holds. The pipe is non-blocking, so a quiet worker does not hold up
// Poll.
void FilmSegmentWorkers::Read(Worker& w) {
    if (w.output < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(w.output, buffer, sizeof buffer);
        if (n > 0) {
            w.pending.append(buffer, static_cast<std::size_t>(n));
            // Only whole lines count; a worker that writes without end is cut off.
            if (w.pending.size() > 64 * 1024) w.pending.erase(0, w.pending.size() - 1024);
            // A line split over two reads waits in pending until its newline arrives.
            for (std::size_t end; (end = w.pending.find('\n')) != std::string::npos;) {
                const std::string line = w.pending.substr(0, end);
                w.pending.erase(0, end + 1);
                if (line.rfind("frames ", 0) == 0) {
                    const int frames = std::atoi(line.c_str() + 7);
                    // Only a rising count is news: a worker that repeats the same number still
                    // runs into the timeout. Counts beyond the job's frames are ignored unless the
                    // job runs to the film's end.
                    if (frames > w.filmed && (frames <= w.job.frames || w.job.toTheEnd)) {
                        w.filmed = frames;
                        w.lastNews = std::chrono::steady_clock::now();
                    }
                }
            }
            continue;
        }
        if (n == 0) {
            ::close(w.output);
            w.output = -1;
        }
        return; // EAGAIN or the end
    }
}

std::string FilmSegmentWorkers::Describe(const Worker& w, std::size_t index, const std::string& what) const {
    std::string text = "The film's segment " + std::to_string(index + 1) + " of " + std::to_string(workers.size()) + " " + what;
    const std::string last = LastLogLine(w.job.logPath);
    if (!last.empty()) text += " (" + last + ")";
    return text;
}

// One pass over the workers without waiting for them. Done needs every worker to have ended well;
// an empty list is Done at once.
FilmSegmentWorkers::State FilmSegmentWorkers::Poll(std::string& error) {
    const auto now = std::chrono::steady_clock::now();
    bool running = false;
    for (std::size_t i = 0; i < workers.size(); ++i) {
        Worker& w = workers[i];
        Read(w);
        if (!w.exited) {
            int status = 0;
            const pid_t r = ::waitpid(w.pid, &status, WNOHANG);
            if (r == w.pid) {
                w.exited = true;
                w.status = status;
                // The worker may have written its last counts between the first read and its exit,
                // so the pipe is emptied once more before the frames are judged.
                Read(w);
            }
        }
        if (w.exited) {
            std::string what;
            if (WIFSIGNALED(w.status)) {
                what = "was ended by signal " + std::to_string(WTERMSIG(w.status)) + ".";
            } else if (!WIFEXITED(w.status) || WEXITSTATUS(w.status) != 0) {
                // A clean exit is not enough: with 120 frames asked for, 119 is a failure. A job
                // that runs to the end has no exact count and needs at least one frame.
                what = "failed.";
            } else if (w.job.toTheEnd ? w.filmed == 0 : w.filmed != w.job.frames) {
                what = "made " + std::to_string(w.filmed) + " of its " + std::to_string(w.job.frames) + " frames.";
            }
            if (!what.empty()) {
                error = Describe(w, i, what);
                KillAll();
                return State::Failed;
            }
            continue;
        }
        running = true;
        const double quiet = std::chrono::duration<double>(now - w.lastNews).count();
        // Until the first frame the start timeout applies, afterwards the frame timeout, counted
        // from the last rise in frames.
        if (quiet > (w.filmed == 0 ? startTimeout : frameTimeout)) {
            error = Describe(w, i, "stopped making frames.");
            KillAll();
            return State::Failed;
        }
    }
    return running ? State::Running : State::Done;
}

int FilmSegmentWorkers::FramesFilmed() const {
    int total = 0;
    // A job that runs to the end may report more frames than planned; the cap keeps it from
    // raising the total above the plan.
    for (const Worker& w : workers) total += std::min(w.filmed, w.job.frames);
    return total;
}

// Returns the wait status, or 0 when the process could not be reaped within five seconds.
int FilmSegmentWorkers::Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    // A killed process is reaped at once, but not waited for without end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) ::usleep(2000);
    return status;
}

// Can be called repeatedly: ended workers and closed pipes are skipped.
void FilmSegmentWorkers::KillAll() {
    for (Worker& w : workers) {
        // A reaped pid may already belong to another process, and kill with 0 or -1 would signal a
        // whole group or more, so both are kept out.
        if (!w.exited && w.pid > 0) {
            w.status = Kill(w.pid);
            w.exited = true;
        }
        if (w.output >= 0) {
            ::close(w.output);
            w.output = -1;
        }
    }
}

} // namespace qv
