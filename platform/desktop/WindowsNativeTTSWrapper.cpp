/*
 * Speaks through a separate helper program, run once per request. The constructor asks it for the
 * voices and Speak has it write a WAV file; both go through executeProcess, which runs RunAndRead
 * on its own thread and posts the result to the callback queue. Voices and readiness live in a
 * shared state, so a result that is delivered late does not depend on this object.
 */
#include "platform/desktop/WindowsNativeTTSWrapper.h"

#include "engine/Guid.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "native/CallbackQueue.h"
#include "native/MonoWavReader.h"
#include "viewkit/LogText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

extern char** environ;

namespace qv {
namespace {

namespace fs = std::filesystem;

// Entries of the helper's listing beyond this number are dropped.
constexpr std::size_t kMaxVoices = 1000;

std::string Without(std::string text, const std::string& marker) {
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) text.erase(at, marker.size());
    return text;
}

} // namespace

// Looks for the helper beside the running executable, falling back to the bare name when the link
// cannot be read.
std::string WindowsNativeTTSWrapper::DefaultHelperPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("quorvane-speech") : (self.parent_path() / "quorvane-speech").string();
}

WindowsNativeTTSWrapper::WindowsNativeTTSWrapper(std::string helperPath) : processPath_(std::move(helperPath)) {
    // Returns before the listing arrives; until then ListVoices gives an empty list. The callback
    // captures the state and not this, since it may run after destruction.
    executeProcess({"list"}, [state = state_](std::optional<std::string> output) {
        std::vector<VoiceInfo> voices = ParseListing(output);
        {
            std::lock_guard lock(state->mutex);
            state->voices = std::move(voices);
        }
        // A helper that did not run has not started: no voices, and never ready.
        if (output) state->initialized.store(true);
    });
}

// Joins each thread, so destruction waits for helpers that are still running.
WindowsNativeTTSWrapper::~WindowsNativeTTSWrapper() {
    std::lock_guard lock(threadsMutex_);
    for (Run& run : runs_) {
        if (run.thread.joinable()) run.thread.join();
    }
}

std::vector<VoiceInfo> WindowsNativeTTSWrapper::ListVoices() const {
    std::lock_guard lock(state_->mutex);
    return state_->voices;
}

// Accepts output such as "@return:[...]" by removing the marker first. Malformed JSON parses to a
// value that is not an array and so gives no voices; array entries that are not objects are
// skipped.
std::vector<VoiceInfo> WindowsNativeTTSWrapper::ParseListing(const std::optional<std::string>& output) {
    std::vector<VoiceInfo> voices;
    if (!output || output->empty()) return voices;
    const engine::Json list = engine::Json::parse(Without(*output, "@return:"), nullptr, false);
    if (!list.is_array()) {
        engine::Log::Warning("WindowsNativeTTSWrapper: the voice listing is not a JSON array");
        return voices;
    }
    for (const engine::Json& entry : list) {
        if (voices.size() >= kMaxVoices) break;
        if (entry.is_object()) voices.emplace_back(entry);
    }
    return voices;
}

void WindowsNativeTTSWrapper::Speak(const std::string& text, const std::string& voiceId, const std::string& filePath,
                                    CompletedListener listener) {
    // The name is new for each call, so overlapping requests do not write to the same file.
    const std::string file = (fs::path(filePath) / (engine::Guid::NewGuid().ToString('D') + ".wav")).string();
    executeProcess({"speak", "--file", file, "--text", text, "--voice", voiceId},
                   [file, listener = std::move(listener)](std::optional<std::string> output) {
                       engine::Log::Info("NativeTTSWrapper::Speak Command line output:" +
                                         viewkit::LogText(output.value_or("(the helper did not run)"), 2000));
                       // The helper reports trouble by printing: no output (nullopt) and any
                       // printed text both count as failure; only an empty text is success.
                       const bool success = output && output->empty();
                       // The rate of the audio the helper wrote, not a fixed one.
                       int rate = 0;
                       if (success) {
                           std::string error;
                           if (const auto sound = native::MonoWavReader::Read(file, error)) rate = sound->rate;
                       }
                       // Success also needs a readable WAV with a positive rate. On failure the
                       // listener still gets the file path, with rate 0.
                       if (listener) listener(success && rate > 0, file, rate, 2, 1);
                   });
}

void WindowsNativeTTSWrapper::executeProcess(std::vector<std::string> args, std::function<void(std::optional<std::string>)> onDone) {
    std::vector<std::string> argv;
    argv.push_back(processPath_);
    for (std::string& arg : args) argv.push_back(std::move(arg));
    std::lock_guard lock(threadsMutex_);
    // Runs that ended are joined here, so the list holds only the ones still running.
    for (auto it = runs_.begin(); it != runs_.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = runs_.erase(it);
        } else {
            ++it;
        }
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The result is posted, so onDone runs where the queue is served and not on this thread. The
    // finished flag is set last, which keeps the join in a later executeProcess short.
    std::thread thread([argv = std::move(argv), onDone = std::move(onDone), finished]() mutable {
        std::optional<std::string> output = RunAndRead(argv, HelperTimeout);
        native::CallbackQueue::Shared().Post([onDone = std::move(onDone), output = std::move(output)]() mutable {
            if (onDone) onDone(std::move(output));
        });
        finished->store(true);
    });
    runs_.push_back(Run{std::move(thread), std::move(finished)});
}

// Gives the helper's standard output, possibly empty, or nullopt when it could not start, ran out
// of time or was ended by a signal. The exit code itself is not passed on.
std::optional<std::string> WindowsNativeTTSWrapper::RunAndRead(const std::vector<std::string>& argv,
                                                              std::chrono::milliseconds timeout) {
    if (argv.empty()) return std::nullopt;
    int out[2];
    // Close-on-exec keeps a helper started at the same moment by another thread from inheriting
    // the write end and delaying end of file.
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The actions run in order: the pipe has to become standard output before descriptors from 3
    // upwards are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> raw;
    for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or read would never see end of file.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        engine::Log::Warning("WindowsNativeTTSWrapper: cannot start " + viewkit::LogText(argv[0], 400));
        return std::nullopt;
    }
    std::string text;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    for (;;) {
        // The time left is worked out anew each round, so interrupted or partial reads do not
        // extend the limit. With 250 ms left poll waits 250 ms, with 5000 ms left just 1000 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd{out[0], POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the bound the rest is read away, so the helper never blocks on a full pipe.
        if (text.size() < MAX_OUTPUT_BYTES) text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // Killed before waitpid, which would otherwise wait for a hung helper. The wait also runs
    // after a kill, so no zombie process remains.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status)) return std::nullopt;
    return text;
}

} // namespace qv
