#pragma once
// The lip-sync model: timed phonemes become keys, 30 a second, on the seven lip-sync channels of
// a face. Phones are folded through the alias table, place targets on nine articulatory tracks
// that are interpolated and smoothed, and a fixed linear map turns the nine track values into
// four outputs: the jaw and three signed mouth shapes.
#include "animation/IAnimationChannel.h"
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "contentfile/PhonemeContainer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class Track;

class LipSyncData {
public:
    // One point of a track's curve.
    struct Point {
        std::int64_t t = 0;  // ms
        float v = 0.0f;
    };
    // The target values of one phone on one track, in order.
    struct PhoneDefine {
        std::vector<float> targets;
    };
    // A track's phone definitions and the time constant of its smoothing filter.
    struct Parameter {
        using DefineMap = std::map<std::string, PhoneDefine, std::less<>>;
        // Read only; shared between the tracks of all conversions.
        std::shared_ptr<const DefineMap> defs = std::make_shared<const DefineMap>();
        float maxvel = 0.0f;  // ms
    };
    using SymbolMap = std::map<std::string, std::string, std::less<>>;
    using ParameterMap = std::map<int, std::vector<float>>;

    // Seconds added to the end of the last phoneme.
    static constexpr int LipFadeOutTime = 0;
    // The float nearest 100/3: sample times accumulate it, so their count follows float rounding.
    static constexpr float SampleStepMs = 100.0f / 3.0f;

    LipSyncData();
    ~LipSyncData();
    LipSyncData(const LipSyncData&) = delete;
    LipSyncData& operator=(const LipSyncData&) = delete;

    // Binds the channel of that name: "Mid_Head_Jnt_03" must be a rotation channel, "Corner_In",
    // "I", "Lip_LowerUp", "Lip_LowerDown", "Lip_UpperUp" and "Lip_UpperDown" morph channels. A
    // channel of another kind empties the slot (the weight is kept); other names change nothing.
    void SetLipSyncChannel(std::string_view channelName, const std::shared_ptr<IAnimationChannel>& animationChannel,
                           float weight);

    // The longest line converted unless the caller knows the audio's length: the longest
    // recording the program allows (ten minutes).
    static constexpr float MaxLengthSeconds = 600.0f;

    // Appends one key per 1/30 s up to the end of the last phoneme to every bound channel; samples
    // before streamOffset seconds are taken but append nothing. The list is used in its order.
    // The keys end at maxSeconds (the audio's length, when known) however late the phonemes claim
    // to end: a cut is logged and answered false. Linear in the line's length.
    bool StreamedTextToSpeech(const std::vector<PhonemeContainer>& phonemes, float streamOffset,
                              float maxSeconds = MaxLengthSeconds);

    // Smooths the six mouth channels of a recorded line; the jaw is left alone.
    void SmoothForVoiceRecording();

    // Feeds one phone, aliased, to every track at time (ms).
    void AddSym(std::string_view sym, int time);
    // The mapped outputs of every track sampled at time (ms, truncated to whole ms).
    std::vector<float> GetFrame(float time);
    // Bias row plus the track values times their rows; empty (and a warning) when the map does
    // not have one row more than x has values.
    std::vector<float> MapFrame(const std::vector<float>& x) const;

    const std::vector<Track>& Tracks() const { return tracks; }
    const SymbolMap& SymMap() const { return symMap; }
    const ParameterMap& ParMap() const { return parMap; }

private:
    // One key on each bound channel from the four outputs of a sample.
    void AppendKeys(float t, const std::vector<float>& frame);

    std::vector<Track> tracks;
    SymbolMap symMap;
    ParameterMap parMap;
    std::shared_ptr<RotationChannel> jawChannel;
    std::shared_ptr<MorphChannel> cornerinChannel;
    std::shared_ptr<MorphChannel> iChannel;
    std::shared_ptr<MorphChannel> lowerUpChannel;
    std::shared_ptr<MorphChannel> lowerDownChannel;
    std::shared_ptr<MorphChannel> upperUpChannel;
    std::shared_ptr<MorphChannel> upperDownChannel;
    float jawWeight = 1.0f;
    float cornerInWeight = 1.0f;
    float iChannelWeight = 1.0f;
    float lowerUpWeight = 1.0f;
    float lowerDownWeight = 1.0f;
    float upperUpWeight = 1.0f;
    float upperDownWeight = 1.0f;
};

} // namespace qv
