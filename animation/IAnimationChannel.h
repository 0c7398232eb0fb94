#pragma once
// A keyframe channel of a facial clip: one key per frame at the channel's frame rate.
#include "engine/Vector3.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TransformBase;

class IAnimationChannel {
public:
    using TransformList = std::vector<std::shared_ptr<TransformBase>>;
    // The key mapper of a binding: turns a rotation key into what the face expects.
    using KeyMapper = std::function<engine::Vector3(const engine::Vector3&)>;

    virtual ~IAnimationChannel() = default;

    virtual bool Enabled() const = 0;
    virtual void Animate(int frameNumber, float transition) = 0;
    virtual void Bind(const std::shared_ptr<TransformBase>& animationTransform) = 0;
    virtual void Bind(const TransformList& animationTransforms) = 0;
    virtual void Bind(const TransformList& animationTransforms, KeyMapper mapKeys) = 0;
    virtual int GetLength() const = 0;
    virtual const std::string& GetChannelName() const = 0;
    virtual bool CanChannelLoop() const = 0;
    virtual bool CanChannelMirror() const = 0;
    virtual void MirrorChannel(const engine::Vector3& axis) = 0;
    virtual void OffsetChannel(const engine::Vector3& offset) = 0;
    virtual bool IsLipsyncChannel() const = 0;
    virtual std::shared_ptr<IAnimationChannel> Copy() const = 0;
    virtual void AddFadeout(float duration) = 0;
    virtual void AddFadein(float duration) = 0;
    virtual void Smooth() = 0;
};

using AnimationChannelList = std::vector<std::shared_ptr<IAnimationChannel>>;

} // namespace qv
