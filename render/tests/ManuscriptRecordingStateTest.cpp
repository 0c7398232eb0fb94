// Leaving the recording state, or the program quitting, ends a recording that still runs; nothing
// else of the film then goes on behind the editor.
#include "render/ManuscriptRecordingState.h"

#include "render/RecorderBase.h"

#include "engine/Routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qv {
namespace {

// A recorder that counts its cancels is handed to a fresh recording state, which owns it from then
// on. The test keeps a raw pointer only to switch recording on before it calls ExitState or
// OnQuit. The count lives in the test's own variable, which the recorder reaches by reference.
class HeldRecorder : public RecorderBase {
public:
    explicit HeldRecorder(int& cancels) : RecorderBase(nullptr, nullptr, nullptr), cancels_(cancels) {}
    ~HeldRecorder() override { SetIsRecording(false); }
    engine::Routine Record(Manuscript*, ISubtitleDrawer*, VideoContent*) override { co_return; }
    void Begin() { SetIsRecording(true); }
    void Cancel() override {
        // Counts the call, then still runs the base class's own cancel, so that the override adds
        // the count and takes nothing away.
        ++cancels_;
        RecorderBase::Cancel();
    }

private:
    int& cancels_;
};

TEST(ManuscriptRecordingState, LeavingTheStateOrQuittingCancelsARunningRecordingOnly) {
    const struct {
        const char* what;
        bool recording;
        std::function<void(ManuscriptRecordingState&)> act;
        int cancels;
    } cases[] = {
        {"leaving the state", true, [](ManuscriptRecordingState& s) { s.ExitState(); }, 1},
        {"quitting", true, [](ManuscriptRecordingState& s) { s.OnQuit(); }, 1},
        {"leaving with nothing recording", false, [](ManuscriptRecordingState& s) { s.ExitState(); }, 0},
    };
    for (const auto& c : cases) {
        // Declared before the state so that it outlives the recorder, which holds a reference to
        // it.
        int cancels = 0;
        ManuscriptRecordingState state(nullptr, nullptr, nullptr, nullptr);
        auto recorder = std::make_unique<HeldRecorder>(cancels);
        HeldRecorder* held = recorder.get();
        state.UseRecorder(std::move(recorder));
        if (c.recording) held->Begin();
        c.act(state);
        EXPECT_EQ(cancels, c.cancels) << c.what;
        EXPECT_FALSE(state.Recorder().GetIsRecording()) << c.what;
    }
}

} // namespace
} // namespace qv
