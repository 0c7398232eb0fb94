/*
 * Turns a timed phoneme list into animation keys. StreamedTextToSpeech rebuilds the tracks and the
 * map, feeds each phoneme through AddSym, then steps through time: GetFrame samples the tracks,
 * MapFrame reduces their values to the outputs and AppendKeys writes those to the bound channels.
 * Sampling advances the filters inside the tracks, so frames have to be taken in rising time. A
 * channel not bound before the conversion gets no keys from it.
 */
#include "speech/LipSyncData.h"

#include "engine/Log.h"
#include "engine/Mathf.h"
#include "engine/Vector3.h"
#include "speech/ParMap.h"
#include "speech/PhoneDefines.h"
#include "speech/SymMap.h"
#include "speech/Track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {
namespace {

// Start x 1000 in single precision, truncated toward zero. Out-of-range and NaN times are clamped
// instead of overflowing the conversion.
int MillisecondsOf(float seconds) {
    const float ms = seconds * 1000.0f;
    // NaN is tested first because it fails both comparisons below and would reach the cast, which
    // is undefined for it. An ordinary 0.0335 s gives 33.5 and then 33.
    if (std::isnan(ms)) return 0;
    if (ms >= 2147483520.0f) return std::numeric_limits<int>::max();  // largest float below 2^31
    if (ms <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(ms);
}

} // namespace

// The alias table is ready from construction, while tracks and parMap stay empty until
// StreamedTextToSpeech fills them.
LipSyncData::LipSyncData() : symMap(qv::SymMap::FillMap()) {}

// Defined here because the header only forward-declares Track, and destroying the vector needs the
// complete type.
LipSyncData::~LipSyncData() = default;

void LipSyncData::SetLipSyncChannel(std::string_view channelName,
                                    const std::shared_ptr<IAnimationChannel>& animationChannel, float weight) {
    auto asMorph = [&] { return std::dynamic_pointer_cast<MorphChannel>(animationChannel); };
    if (channelName == "Mid_Head_Jnt_03") {
        jawChannel = std::dynamic_pointer_cast<RotationChannel>(animationChannel);
        jawWeight = weight;
    } else if (channelName == "Corner_In") {
        cornerinChannel = asMorph();
        cornerInWeight = weight;
    } else if (channelName == "I") {
        iChannel = asMorph();
        iChannelWeight = weight;
    } else if (channelName == "Lip_LowerUp") {
        lowerUpChannel = asMorph();
        lowerUpWeight = weight;
    } else if (channelName == "Lip_LowerDown") {
        lowerDownChannel = asMorph();
        lowerDownWeight = weight;
    } else if (channelName == "Lip_UpperUp") {
        upperUpChannel = asMorph();
        upperUpWeight = weight;
    } else if (channelName == "Lip_UpperDown") {
        upperDownChannel = asMorph();
        upperDownWeight = weight;
    }
}

void LipSyncData::AddSym(std::string_view sym, int time) {
    const auto alias = symMap.find(sym);
    const std::string_view symbol = alias != symMap.end() ? std::string_view(alias->second) : sym;
    for (Track& track : tracks) track.AddPhone(symbol, static_cast<std::int64_t>(time));
}

std::vector<float> LipSyncData::GetFrame(float time) {
    const auto t = static_cast<std::int64_t>(time);
    std::vector<float> values;
    values.reserve(tracks.size());
    for (Track& track : tracks) values.push_back(track.GetFilteredValue(t));
    // Without a map, as before the first conversion, the raw track values are the answer.
    if (parMap.empty()) return values;
    return MapFrame(values);
}

std::vector<float> LipSyncData::MapFrame(const std::vector<float>& x) const {
    if (parMap.empty()) return {};
    // Row 0 is the bias and row k belongs to value k - 1, so nine values need ten rows.
    if (parMap.size() != x.size() + 1) {
        engine::Log::Warning("Frame size and parmap mismatch");
        return {};
    }
    const auto biasRow = parMap.find(0);
    if (biasRow == parMap.end()) return {};
    const std::vector<float>& bias = biasRow->second;
    // The rows looked up once per frame, not once per output and input.
    std::vector<const std::vector<float>*> rows(x.size());
    for (std::size_t k = 1; k <= x.size(); ++k) {
        const auto found = parMap.find(static_cast<int>(k));
        rows[k - 1] = found == parMap.end() ? nullptr : &found->second;
    }
    std::vector<float> out(bias.size());
    for (std::size_t j = 0; j < bias.size(); ++j) {
        float sum = bias[j];
        // With bias 0.5, values 2 and -1, and row entries 0.1 and 0.3 for this output, the sum is
        // 0.5 + 0.2 - 0.3 = 0.4. A missing or short row adds nothing.
        for (std::size_t k = 1; k <= x.size(); ++k) {
            const std::vector<float>* row = rows[k - 1];
            if (row == nullptr || j >= row->size()) continue;
            sum += x[k - 1] * (*row)[j];
        }
        out[j] = sum;
    }
    return out;
}

bool LipSyncData::StreamedTextToSpeech(const std::vector<PhonemeContainer>& phonemes, float streamOffset,
                                       float maxSeconds) {
    if (phonemes.empty()) return true;

    // Fresh tracks on each call keep the points and filter state of an earlier line out of this
    // one.
    tracks = PhoneDefines::FillTracks();
    parMap = qv::ParMap::FillMap();

    for (const PhonemeContainer& phoneme : phonemes) {
        // An absent symbol is one that no table holds: it only ends the segments before it.
        AddSym(phoneme.Phoneme ? std::string_view(*phoneme.Phoneme) : std::string_view(), MillisecondsOf(phoneme.Start));
    }
    for (Track& track : tracks) track.PushPointsToVector();

    // A time from outside data decides how many keys are made: bounded before it sizes anything.
    // An audio length that is no number counts as unknown.
    const float limit = std::isnan(maxSeconds) ? MaxLengthSeconds : std::clamp(maxSeconds, 0.0f, MaxLengthSeconds);
    float lastEnd = phonemes.back().End;
    bool complete = true;
    // Written as a negation so that a NaN end also lands here; it then becomes 0 and no sample is
    // taken.
    if (!(lastEnd <= limit)) {
        engine::Log::Warning("Lip sync cut at " + std::to_string(limit) + " s: the phonemes claim to end at " +
                             std::to_string(lastEnd) + " s");
        lastEnd = std::isnan(lastEnd) ? 0.0f : limit;
        complete = false;
    }
    const float endTime = (lastEnd + static_cast<float>(LipFadeOutTime)) * 1000.0f;
    const float offsetTime = streamOffset * 1000.0f;
    // The filters advance through every sample, also through those before the offset.
    bool advancing = true;
    // A line ending at 0.05 s is sampled at 0 and about 33.3 ms, as the next step passes 50. With
    // a streamOffset of 0.02 s both samples are taken but only the second makes keys.
    for (float t = 0.0f; advancing && t < endTime;) {
        std::vector<float> frame = GetFrame(t);
        // AppendKeys reads four outputs without checking. MapFrame answers an empty frame when the
        // map does not fit, and zeros then stand in for it.
        if (frame.size() < 4) frame.resize(4, 0.0f);
        if (t >= offsetTime) AppendKeys(t, frame);
        const float next = t + SampleStepMs;
        advancing = next != t;  // a time so large that the step vanishes ends the sampling
        t = next;
    }
    return complete;
}

void LipSyncData::AppendKeys(float t, const std::vector<float>& frame) {
    if (jawChannel != nullptr) {
            // The opening is 2.5 at an output of -1 and falls to -5 once the output is 1 or more
            // away from it; -0.5 gives 2.5 - 7.5 x 0.5 = -1.25, before the weight. The key at time
            // 0 is fixed at zero.
            const float z = t == 0.0f
                                ? 0.0f
                                : (2.5f + (-5.0f - 2.5f) * engine::Mathf::Clamp(std::fabs(frame[0] + 1.0f), 0.0f, 1.0f)) * jawWeight;
            jawChannel->AddKeyframe(engine::Vector3(0.0f, 0.0f, z));
        }
        // One signed output drives two opposed shapes: 0.4 puts 40 x weight on cornerinChannel and
        // 0 on iChannel, -0.4 puts 0 and -40 x weight. The idle side still gets its key, so bound
        // channels stay in step.
        const float m1 = frame[1] * 100.0f;
        if (cornerinChannel != nullptr) cornerinChannel->AddKeyframe(m1 >= 0.0f ? m1 * cornerInWeight : 0.0f);
        if (iChannel != nullptr) iChannel->AddKeyframe(m1 < 0.0f ? m1 * iChannelWeight : 0.0f);
        const float m2 = frame[2] * 100.0f;
        if (lowerUpChannel != nullptr) lowerUpChannel->AddKeyframe(m2 >= 0.0f ? m2 * lowerUpWeight : 0.0f);
        if (lowerDownChannel != nullptr) lowerDownChannel->AddKeyframe(m2 < 0.0f ? m2 * lowerDownWeight : 0.0f);
        // Here the positive side goes to the Down channel, the reverse of the lower lip.
        const float m3 = frame[3] * 100.0f;
        if (upperDownChannel != nullptr) upperDownChannel->AddKeyframe(m3 >= 0.0f ? m3 * upperDownWeight : 0.0f);
        if (upperUpChannel != nullptr) upperUpChannel->AddKeyframe(m3 < 0.0f ? m3 * upperUpWeight : 0.0f);
}

void LipSyncData::SmoothForVoiceRecording() {
    for (MorphChannel* channel : {cornerinChannel.get(), upperDownChannel.get(), upperUpChannel.get(),
                                  lowerDownChannel.get(), lowerUpChannel.get(), iChannel.get()}) {
        if (channel != nullptr) channel->Smooth();
    }
}

} // namespace qv
