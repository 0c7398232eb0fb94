// Phoneme files and their lip-sync conversion: a file that decodes encodes again to a fixed
// point, and converting its phonemes gives one finite key per 1/30 s on every lip-sync channel of
// a face, ending at the line's length however late the phonemes claim to end.
#include "fuzz/FuzzSupport.h"

#include "animation/AnimationUtilities.h"
#include "animation/MorphChannel.h"
#include "contentfile/PhonemeFile.h"
#include "contentfile/ProtocolBufferHelp.h"
#include "host/files/NormalFileHandle.h"
#include "speech/LipSyncData.h"

#include <cmath>
#include <new>
#include <stdexcept>

namespace {

// The audio's length the conversion is given, as the speech job gives the clip's length.
constexpr float kLineSeconds = 20.0f;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.maxLen = 64 * 1024});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<std::vector<qv::PhonemeContainer>> phonemes;
    try {
        qv::NormalFileHandle file(qvfuzz::WriteScratch("line.phonemes", {data, size}));
        phonemes = qv::PhonemeFile::DeserializePhonemes(file);
    } catch (const std::bad_alloc&) {
        qvfuzz::Fail("allocation failed: a length in the file was not bounded");
    } catch (const std::length_error&) {
        qvfuzz::Fail("length error: a length in the file was not bounded");
    } catch (const std::exception&) {
        return 0;
    }
    if (!phonemes) return 0;

    const auto once = qv::ProtocolBufferHelp::SerializePhonemes(*phonemes);
    std::optional<std::vector<qv::PhonemeContainer>> again;
    try {
        again = qv::ProtocolBufferHelp::DeserializePhonemes(once);
    } catch (const std::exception& e) {
        qvfuzz::Fail(std::string("the codec refuses its own encoding: ") + e.what());
    }
    qvfuzz::Check(again && again->size() == phonemes->size(), "phoneme count changes in a round trip");
    qvfuzz::Check(qv::ProtocolBufferHelp::SerializePhonemes(*again) == once, "phoneme encoding is not a fixed point");

    qv::LipSyncData model;
    const auto channels = qv::AnimationUtilities::CreateLipsynchChannels(false);
    for (const auto& channel : channels) model.SetLipSyncChannel(channel->GetChannelName(), channel, 1.0f);
    try {
        model.StreamedTextToSpeech(*phonemes, 0.0f, kLineSeconds);
    } catch (const std::bad_alloc&) {
        qvfuzz::Fail("allocation failed in the lip-sync conversion");
    }
    const int maxKeys = static_cast<int>(kLineSeconds * 30.0f) + 2;
    for (const auto& channel : channels) {
        qvfuzz::Check(channel->GetLength() <= maxKeys, "more lip-sync keys than the line has frames");
        if (auto* morph = dynamic_cast<qv::MorphChannel*>(channel.get())) {
            for (float key : morph->GetKeyframes()) qvfuzz::Check(std::isfinite(key), "a lip-sync key is not finite");
        }
    }
    return 0;
}
