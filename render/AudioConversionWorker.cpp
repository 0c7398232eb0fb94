/*
 * Runs the converter on its own thread and settles with one atomic exchange who deals with the
 * outcome. Either the thread moves the phase from Running to Finished, or the owner moves it to
 * Abandoned; the loser sees that it lost. Both sides share the state, so the thread can outlive
 * the object.
 */
#include "render/AudioConversionWorker.h"

#include "engine/Log.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace qv {

AudioConversionWorker::AudioConversionWorker(Converter converter, std::string input, std::string output, bool mono)
    : state_(std::make_shared<State>()),
      worker_([state = state_, converter = std::move(converter), input = std::move(input), output = std::move(output), mono] {
          int answer = -1;
          try {
              answer = converter ? converter(input, output, mono) : -1;
          } catch (const std::exception& e) {
              engine::Log::Error("AudioConversionWorker: the conversion of " + input + " failed: " + e.what());
          }
          // Stored before the phase changes: a reader that sees Finished through the acquire load
          // also sees this value.
          state->result.store(answer, std::memory_order_relaxed);
          int running = Running;
          if (!state->phase.compare_exchange_strong(running, Finished, std::memory_order_acq_rel)) {
              // Nobody takes this result any more: what was written goes.
              std::error_code ec;
              std::filesystem::remove(output, ec);
          }
      }) {}

AudioConversionWorker::~AudioConversionWorker() {
    if (Abandon()) {
        // The conversion is over here, so joining waits only for the thread to end.
        worker_.Join();
    } else {
        worker_.Detach();
    }
}

bool AudioConversionWorker::IsDone() const { return state_->phase.load(std::memory_order_acquire) == Finished; }

int AudioConversionWorker::Result() const { return IsDone() ? state_->result.load(std::memory_order_relaxed) : -1; }

bool AudioConversionWorker::Abandon() {
    int running = Running;
    // A second call finds Abandoned, fails the exchange and answers false again.
    if (state_->phase.compare_exchange_strong(running, Abandoned, std::memory_order_acq_rel)) return false;
    return state_->phase.load(std::memory_order_acquire) == Finished;
}

} // namespace qv
