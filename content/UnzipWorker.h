#pragma once
// One archive's extraction on its own thread. The main thread polls Finished once per frame and
// joins only a finished worker; one that is dropped unfinished is told to stop and left to end
// on its own, so the caller never blocks on it.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qv {

struct UnzipOutcome {
    bool valid = false;    // the archive passed the test
    bool complete = false; // every entry was handled and the archive deleted
    bool archiveDeleted = false;
    std::vector<std::filesystem::path> voiceMetaFiles; // written voice meta files, in stored order
    std::vector<std::string> skipped;                  // entries refused, as named in the archive
    std::string error;                                 // empty when all went well
};

class UnzipWorker {
public:
    using Job = std::function<UnzipOutcome(const std::filesystem::path& archive, const std::atomic<bool>& cancel)>;

    UnzipWorker(std::filesystem::path archive, Job job);
    ~UnzipWorker();
    UnzipWorker(const UnzipWorker&) = delete;
    UnzipWorker& operator=(const UnzipWorker&) = delete;

    bool Finished() const;
    void Cancel();
    // The outcome of a finished worker; an empty outcome with an error when it has not finished.
    UnzipOutcome Join();

private:
    struct State {
        std::atomic<bool> finished{false};
        std::atomic<bool> cancel{false};
        UnzipOutcome outcome;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace qv
