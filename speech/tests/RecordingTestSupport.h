#pragma once
// The recording tests' driver: steps the current recording state once per frame while its status
// is Running, then calls its ExitState, as the manuscript does; and the results it reports.
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "speech/RecordingMachineBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::testing {

struct RecordingResults {
    int started = 0;
    std::vector<std::int32_t> stopped;  // each call of the stop handler
};

class RecordingDriver {
public:
    explicit RecordingDriver(float frameSeconds) : stepper(loop, frameSeconds) {}

    // Starts the recording with handlers that count into results; onStart runs in the start handler.
    void Begin(RecordingStatePtr state, RecordingResults& results, std::function<void()> onStart = {}) {
        state->SetStartCallback([&results, onStart = std::move(onStart)] {
            ++results.started;
            if (onStart) onStart();
        });
        state->SetStopCallback([&results](std::int32_t ms) { results.stopped.push_back(ms); });
        Set(std::move(state));
    }
    void Set(RecordingStatePtr state) {
        if (current) current->ExitState();
        current = std::move(state);
        finished = false;
        if (current) current->EnterState();
    }
    // One frame; false once the recording has ended.
    bool Step() {
        if (!current || finished) return false;
        if (current->GetRecordingStatus() != RecordingStatus::Running) {
            current->ExitState();
            finished = true;
            return false;
        }
        stepper.Step(1);
        if (RecordingStatePtr next = current->HandleState()) {
            current->ExitState();
            current = std::move(next);
            current->EnterState();
        }
        return true;
    }
    // Steps until the recording ends or frames have run; whether it ended.
    bool Run(int frames, const std::function<void(int frame)>& eachFrame = {}) {
        for (int i = 0; i < frames; ++i) {
            if (eachFrame) eachFrame(i);
            if (!Step()) return true;
        }
        return false;
    }

    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper;
    RecordingStatePtr current;
    bool finished = false;
};

} // namespace qv::testing
