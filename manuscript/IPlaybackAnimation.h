#pragma once
// The animation manager's playing mode as playback switches it; the staging subsystem implements
// it and the program provides it.
#include <cstdint>

namespace qv {

class IPlaybackAnimation {
public:
    virtual ~IPlaybackAnimation() = default;
    virtual void StartPlaying() = 0;
    virtual void StopPlaying() = 0;
    virtual void SetSelectedInstructionIndex(std::int32_t index) = 0;

    static IPlaybackAnimation* Current();
    static void Provide(IPlaybackAnimation* animation);
};

} // namespace qv
