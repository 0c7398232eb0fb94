/*
 * Test doubles that append what each call passes to public vectors, in call order, so a test can
 * compare the sequence afterwards. No animation runs and nothing is removed, and the stored shared
 * pointers keep clips and channels alive as long as the fake.
 */
#pragma once
// A facial animation component and a clip that record what the live lip sync asks of them.
#include "speech/IFacialAnimation.h"
#include "speech/IFacialAnimationClip.h"

#include <memory>
#include <vector>

namespace qv::testing {

class FakeFacialClip : public IFacialAnimationClip {
public:
    void AddAnimationChannel(const std::shared_ptr<IAnimationChannel>& channel) override { channels.push_back(channel); }
    AnimationChannelList channels;
};

class FakeFacialAnimation : public IFacialAnimation {
public:
    // PlayFacialAnimation fills this by position, so the fields must keep its parameter order.
    struct Play {
        std::shared_ptr<IFacialAnimationClip> clip;
        bool transition;
        std::int32_t transitionMS;
        std::int32_t playTimeMS;
    };
    void PlayFacialAnimation(const std::shared_ptr<IFacialAnimationClip>& clip, bool transition, std::int32_t transitionMS,
                             std::int32_t playTimeMS) override {
        played.push_back({clip, transition, transitionMS, playTimeMS});
    }
    void StopFacialAnimation(const std::shared_ptr<IFacialAnimationClip>& clip) override { stopped.push_back(clip); }
    // Overwrites instead of recording: earlier speeds are lost.
    void SetSpeed(float value) override { speed = value; }
    float speed = 1.0f;

    std::vector<Play> played;
    std::vector<std::shared_ptr<IFacialAnimationClip>> stopped;
};

} // namespace qv::testing
