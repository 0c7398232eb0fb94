#include "render/FilmSegment.h"

#include <algorithm>

namespace qv {

namespace {

std::optional<FilmSegment>& WorkerJobSlot() {
    static std::optional<FilmSegment> job;
    return job;
}

std::function<void()>& PreRollSlot() {
    static std::function<void()> step;
    return step;
}

} // namespace

std::vector<FilmSegment> FilmSegment::Split(int frames, int parts, int keyInterval) {
    std::vector<FilmSegment> segments;
    if (frames <= 0) return segments;
    keyInterval = std::max(1, keyInterval);
    const int keys = (frames + keyInterval - 1) / keyInterval;
    parts = std::clamp(parts, 1, std::min(MAX_SEGMENTS, keys));
    int start = 0;
    for (int i = 0; i < parts && start < frames; ++i) {
        // The key frames left shared out over the segments left.
        const int keysLeft = (frames - start + keyInterval - 1) / keyInterval;
        const int take = (keysLeft + (parts - i) - 1) / (parts - i);
        const int end = i + 1 == parts ? frames : std::min(frames, start + take * keyInterval);
        segments.push_back(FilmSegment{start, end - start, {}, false});
        start = end;
    }
    if (!segments.empty()) segments.back().last = true;
    return segments;
}

int FilmSegment::ChooseCount(int frames, unsigned cores) {
    if (frames < 2 * MIN_FRAMES_PER_SEGMENT || cores < 4) return 1;
    // Each worker's renderer gets two threads or more.
    const int byCores = static_cast<int>(cores / 2);
    const int byLength = frames / MIN_FRAMES_PER_SEGMENT;
    return std::clamp(std::min(byCores, byLength), 1, MAX_SEGMENTS);
}

int FilmSegment::RenderThreadsFor(int count, unsigned cores) {
    // A worker's render threads wait while its main thread steps the frame: twice the cores are
    // shared out, so the others' threads fill those gaps, and no worker gets more than all of them.
    const int all = std::max(1, static_cast<int>(cores));
    return std::clamp(2 * all / std::max(1, count), 1, all);
}

const std::optional<FilmSegment>& FilmSegment::WorkerJob() { return WorkerJobSlot(); }

void FilmSegment::SetWorkerJob(std::optional<FilmSegment> job) { WorkerJobSlot() = std::move(job); }

namespace {
bool g_filming = false;
} // namespace

void FilmSegment::SetFilming(bool filming) { g_filming = filming; }
bool FilmSegment::Filming() { return g_filming; }

void FilmSegment::SetPreRollStep(std::function<void()> step) { PreRollSlot() = std::move(step); }

bool FilmSegment::RunPreRollFrame() {
    // The step may clear itself: it runs from a copy.
    const std::function<void()> step = PreRollSlot();
    if (!step) return false;
    step();
    return true;
}

} // namespace qv
