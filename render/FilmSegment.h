#pragma once
// A run of a film's frames recorded by a process of its own: the renderer gives the same picture
// for the same film time, so a film can be recorded as segments side by side and joined by the
// muxer without re-encoding. Segments start on key frames. A process that records one (a segment
// worker) sets its job here; its recorder then plays the film from the start, steps the frames
// before the segment without drawing them (the worker's frame loop asks RunPreRollFrame instead
// of rendering) and films only the segment's frames.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class FilmSegment {
public:
    // Fewer frames than this per segment do not pay for a process's start.
    static constexpr int MIN_FRAMES_PER_SEGMENT = 60;
    static constexpr int MAX_SEGMENTS = 16;

    int first = 0;
    int count = 0;
    // The segment's silent video, an absolute path.
    std::string output;
    // The last segment gets the film's end-frame video.
    bool last = false;

    // The segments of a film of frames frames in at most parts pieces, each but the last a
    // multiple of keyInterval frames long; one piece when there is nothing to split.
    static std::vector<FilmSegment> Split(int frames, int parts, int keyInterval);
    // How many segments a film of frames frames is recorded in on a machine of cores cores: one
    // when it is short, else enough to use every core (each process draws on a few threads).
    static int ChooseCount(int frames, unsigned cores);
    // Threads of the software renderer each of count processes gets on cores cores (more than
    // their share: the cores are busy while some of them wait).
    static int RenderThreadsFor(int count, unsigned cores);

    // The segment this process records, if it is a segment worker.
    static const std::optional<FilmSegment>& WorkerJob();
    static void SetWorkerJob(std::optional<FilmSegment> job);

    // Set by the recorder while the frames before its segment are stepped; null otherwise.
    static void SetPreRollStep(std::function<void()> step);
    // Steps one frame without drawing when a pre-roll is on: true when it did (the frame is then
    // not rendered).
    static bool RunPreRollFrame();
    // Set by the recorder from the start of its capture until its segment's last frame is taken:
    // a worker draws no other frame (nobody sees them).
    static void SetFilming(bool filming);
    static bool Filming();
};

} // namespace qv
