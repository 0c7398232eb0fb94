#pragma once
// The recorder of this system, on the desktop road: the engine steps 1/30 s per frame from the
// poster check on, and the screen and background settings are left alone. Frames go to the
// working H.264 capture over the native encoder, read back after each render of the capture
// renderer. Whatever the native side reports is checked: a film is complete only when the
// encoder and the muxer succeeded and the film file is there.
#include "render/RecorderBase.h"

#include "render/RenderEvent.h"

#include <memory>

namespace qv {

class AndroidScreenCapture;
class PreviewRenderer;

class LinuxRecorder : public RecorderBase {
public:
    // Free space below which a failed write is put down to a full disk.
    static constexpr std::uintmax_t LOW_SPACE_BYTES = 32u * 1024u * 1024u;
    // Frames the play loop runs beyond the manuscript's length before it gives up on playback.
    static constexpr int PLAY_MARGIN_FRAMES = 30 * FRAMERATE;
    // Frames whose read-back is in flight while the next ones are drawn.
    static constexpr int READBACK_DEPTH = 3;

    LinuxRecorder(ManuscriptManager* manager, PreviewGetter preview, IManuscriptStateHost* host);
    ~LinuxRecorder() override;

    engine::Routine Record(Manuscript* manuscript, ISubtitleDrawer* subtitleDrawer, VideoContent* posterVideo) override;

    void OnPreRenderFrame();
    void OnPostRenderFrame();

    // Frames handed to the capture in the last recording.
    int CapturedFrames() const { return capturedFrames; }

private:
    engine::Routine Recording(engine::Ref<Manuscript> manuscript, engine::Ref<ISubtitleDrawer> subtitleDrawer, VideoContent* posterVideo);
    void Detach();
    // The message of a write that failed in folder.
    static std::string WriteFailure(const std::string& what, const std::string& folder);

    std::unique_ptr<AndroidScreenCapture> capturer;
    engine::Ref<PreviewRenderer> hooked;
    RenderEvent::Handle preHandle = 0;
    RenderEvent::Handle postHandle = 0;
    int capturedFrames = 0;
    // Frames the film holds: its length at the frame rate. Playback notices its end a few frames
    // late; those frames still move the clock but are not filmed.
    int frameBudget = 0;
};

} // namespace qv
