#include "contentfile/EngineAnimationClipNode.h"

#include "contentfile/AnimationClipUtils.h"
#include "contentfile/NodeAssets.h"
#include "contentfile/NodeMetadata.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "engine/Log.h"

namespace qv {

EngineAnimationClipNode::EngineAnimationClipNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::ANIMATIONCLIP, referenceID) {}

engine::WrapMode EngineAnimationClipNode::ToWrapMode(std::int64_t value) {
    switch (value) {
        case 1: return engine::WrapMode::Once;
        case 2: return engine::WrapMode::Loop;
        case 4: return engine::WrapMode::PingPong;
        case 8: return engine::WrapMode::ClampForever;
        default: return engine::WrapMode::Default;
    }
}

engine::AnimationCurve EngineAnimationClipNode::CreateAnimationCurve(
    std::int32_t postWrapMode, std::int32_t preWrapMode, const std::vector<SerializedAnimationKeyFrame>& keyFrames) {
    std::vector<engine::Keyframe> keys;
    keys.reserve(keyFrames.size());
    for (const auto& k : keyFrames) keys.emplace_back(k.Time, k.Value, k.InTagent, k.OutTangent);
    engine::AnimationCurve curve;
    curve.SetKeys(std::move(keys));
    curve.postWrapMode = ToWrapMode(postWrapMode);
    curve.preWrapMode = ToWrapMode(preWrapMode);
    return curve;
}

void EngineAnimationClipNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                          const ResponsePtr& resourceResponse, PostInstallActions&, bool) {
    if (isDeserialized_) return;
    const auto record = GetRecord(dataBlocks);
    if (!record) {
        isDeserialized_ = true;
        return;
    }
    const engine::Json meta = ParseMetadata(*record, "animation clip");
    animationClip_ = std::make_shared<engine::AnimationClip>(nodemeta::Text(meta, "name"));
    if (auto it = meta.find("frameRate"); it != meta.end() && it->is_number()) animationClip_->SetFrameRate(it->get<float>());
    if (auto it = meta.find("wrapMode"); it != meta.end() && it->is_number_integer()) {
        animationClip_->SetWrapMode(ToWrapMode(it->get<std::int64_t>()));
    }
    animationClip_->SetLegacy(true);

    std::optional<SerializedAnimationClip> message;
    if (const auto& data = record->GetResourceData()) message = ProtocolBufferSerializer::DeserializeAnimationClipData(*data);
    if (message && message->AnimationChannels) {
        for (const auto& [channelId, keyFrames] : *message->AnimationChannels) {
            const auto property = AnimationClipUtils::FindAnimationClipChannelName(channelId);
            if (!property) {
                engine::Log::Warning(Describe() + ": animation channel " + std::to_string(channelId) +
                                     " is not one of 1 to 10; skipped");
                continue;
            }
            animationClip_->SetCurve("", std::string(*property),
                                     CreateAnimationCurve(message->PostWrapMode, message->PreWrapMode, keyFrames));
        }
    }
    StoreValue(resourceResponse, false, nodemeta::Text(meta, "fieldName"), animationClip_);
    isDeserialized_ = true;
}

void EngineAnimationClipNode::Destroy(bool editorMode) {
    // At the end of the frame even in editor mode: an animation may still sample it this frame.
    nodeassets::ReleaseAsset(animationClip_, false);
    EngineNodeBase::Destroy(editorMode);
}

} // namespace qv
