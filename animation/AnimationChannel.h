#pragma once
// The common part of the channel kinds, over the key type (float weights or Euler-angle vectors).
// The key list is shared, not copied: channels made from stored records share the stored lists.
#include "animation/IAnimationChannel.h"
#include "engine/Mathf.h"
#include "engine/Vector3.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

template <class T>
class AnimationChannel : public IAnimationChannel {
public:
    using KeyList = std::vector<T>;

    AnimationChannel() : keyframes(std::make_shared<KeyList>()) {}
    AnimationChannel(std::string channelName, std::shared_ptr<KeyList> keyframes, bool canLoop, bool canMirror,
                     bool isStreamed, bool lipsyncChannel, int framerate)
        : channelName(std::move(channelName)),
          keyframes(keyframes != nullptr ? std::move(keyframes) : std::make_shared<KeyList>()),
          canLoop(canLoop), canMirror(canMirror), isStreamed(isStreamed), lipsyncChannel(lipsyncChannel),
          framerate(framerate) {}

    bool Enabled() const override { return enabled; }
    void Animate(int /*frameNumber*/, float /*transition*/) override {}
    void Bind(const std::shared_ptr<TransformBase>& /*animationTransform*/) override {}
    void Bind(const TransformList& /*animationTransforms*/) override {}
    void Bind(const TransformList& /*animationTransforms*/, KeyMapper /*mapKeys*/) override {}
    int GetLength() const override { return static_cast<int>(keyframes->size()); }
    const std::string& GetChannelName() const override { return channelName; }
    bool CanChannelLoop() const override { return canLoop; }
    bool CanChannelMirror() const override { return canMirror; }
    // Takes effect only in a channel that can mirror.
    void MirrorChannel(const engine::Vector3& axis) override {
        mirrorAxis = axis;
        mirrorChannel = true;
    }
    void OffsetChannel(const engine::Vector3& newOffset) override { offset = newOffset; }
    bool IsLipsyncChannel() const override { return lipsyncChannel; }
    void AddFadeout(float /*duration*/) override {}
    void AddFadein(float /*duration*/) override {}
    void Smooth() override {}

    bool IsStreamed() const { return isStreamed; }
    int GetFramerate() const { return framerate; }
    void ToggleChannel(bool value) { enabled = value; }
    void AddKeyframe(const T& key) { keyframes->push_back(key); }
    KeyList& GetKeyframes() { return *keyframes; }
    const KeyList& GetKeyframes() const { return *keyframes; }
    const std::shared_ptr<KeyList>& GetKeyframeList() const { return keyframes; }

    // Past the last key a looping channel wraps modulo (count - 1), so the last key and the first
    // share a frame; a non-looping one holds the last key. Frames before 0 hold the first key, and
    // a looping channel of a single key holds it.
    T CalculateKeyframe(int frameNumber) const {
        const KeyList& keys = *keyframes;
        if (keys.empty()) return T{};
        const int last = static_cast<int>(keys.size()) - 1;
        if (frameNumber <= 0) return keys.front();
        if (!canLoop) return keys[static_cast<std::size_t>(std::min(frameNumber, last))];
        if (frameNumber > last) return last == 0 ? keys.front() : keys[static_cast<std::size_t>(frameNumber % last)];
        return keys[static_cast<std::size_t>(frameNumber)];
    }

protected:
    // framerate x duration keys falling from the last key to half of it; the factor floors at 0.5.
    void AppendFadeoutKeys(float duration) {
        const int n = static_cast<int>(static_cast<float>(framerate) * duration);
        const T last = keyframes->empty() ? T{} : keyframes->back();
        for (int i = 0; i < n; ++i) {
            const float factor = engine::Mathf::Clamp(1.0f - static_cast<float>(i) / static_cast<float>(n), 0.5f, 1.0f);
            keyframes->push_back(last * factor);
        }
    }

    // Ramps the first keys up from zero; never touches the last key, except in a single-key list.
    void ScaleFadeinKeys(float duration) {
        KeyList& keys = *keyframes;
        if (keys.empty()) return;
        const int wanted = static_cast<int>(static_cast<float>(framerate) * duration);
        const int count = std::max(1, std::min(static_cast<int>(keys.size()) - 1, wanted));
        for (int i = 0; i < count; ++i) {
            keys[static_cast<std::size_t>(i)] =
                keys[static_cast<std::size_t>(i)] * engine::Mathf::Clamp01(static_cast<float>(i) / static_cast<float>(count));
        }
    }

    std::string channelName;
    std::shared_ptr<KeyList> keyframes;
    bool canLoop = true;
    bool canMirror = true;
    bool isStreamed = false;
    bool enabled = true;
    bool mirrorChannel = false;
    bool lipsyncChannel = false;
    int framerate = 30;
    engine::Vector3 mirrorAxis = engine::Vector3::One();
    engine::Vector3 offset = engine::Vector3::Zero();
    KeyMapper mapKey;
};

} // namespace qv
