/*
 * Runs one job on its own thread, sharing the flags and the outcome through a State that both
 * sides own, so either may end first.
 */
#include "content/UnzipWorker.h"

#include <exception>

namespace qv {

UnzipWorker::UnzipWorker(std::filesystem::path archive, Job job) : state_(std::make_shared<State>()) {
    // The thread holds the state and the job itself, so it may outlive this object.
    thread_ = std::thread([state = state_, archive = std::move(archive), job = std::move(job)] {
        try {
            state->outcome = job(archive, state->cancel);
        } catch (const std::exception& e) {
            state->outcome = UnzipOutcome{};
            state->outcome.error = e.what();
        } catch (...) {
            state->outcome = UnzipOutcome{};
            state->outcome.error = "unknown failure";
        }
        // The release store comes after the outcome is written and pairs with the acquire load in
        // Finished, so a caller that sees true also sees the whole outcome.
        state->finished.store(true, std::memory_order_release);
    });
}

UnzipWorker::~UnzipWorker() {
    if (!thread_.joinable()) return;
    if (Finished()) {
        thread_.join();
        return;
    }
    state_->cancel.store(true);
    // Destroying a std::thread that is still joinable would terminate the program.
    thread_.detach();
}

bool UnzipWorker::Finished() const { return state_->finished.load(std::memory_order_acquire); }

void UnzipWorker::Cancel() { state_->cancel.store(true); }

UnzipOutcome UnzipWorker::Join() {
    if (!Finished()) {
        UnzipOutcome none;
        none.error = "not finished";
        return none;
    }
    if (thread_.joinable()) thread_.join();
    // Moves the outcome out, so call Join once.
    return std::move(state_->outcome);
}

} // namespace qv
