/*
 * Collects phonemes and keeps the time span they cover up to date. Phonemes enter through
 * AddPhoneme, padding included, which widens the span and reports whether the buffer is full;
 * TrimBufferSilence cuts the tail and recomputes the span itself before any padding goes on.
 */
#include "speech/InternalBuffer.h"

#include "engine/Guid.h"

#include <algorithm>

namespace qv {
namespace {
constexpr const char* kSilence = "sil";
constexpr int kPaddingPhonemes = 4;
constexpr int kMaxExpectedPhonemes = 4096;
} // namespace

InternalBuffer::InternalBuffer(float length, int expectedPhonemeCount)
    : bufferLength(length), bufferId(engine::Guid::NewGuid().ToString()) {
    // A negative estimate would become a huge size in the cast, so it is clamped first.
    buffer.reserve(static_cast<std::size_t>(std::clamp(expectedPhonemeCount, 0, kMaxExpectedPhonemes)));
}

bool InternalBuffer::AddPhoneme(const PhonemeContainer& phoneme) {
    if (buffer.empty()) firstStartTime = phoneme.Start;
    // A phoneme that ends before an earlier one does not shrink the span: 0 to 0.5 s followed by
    // 0.2 to 0.4 s still gives 0.5.
    if (lastEndTime <= phoneme.End) lastEndTime = phoneme.End;
    currentBufferLength = lastEndTime - firstStartTime;
    buffer.push_back(phoneme);
    return bufferLength <= currentBufferLength;
}

void InternalBuffer::SetDefaultValues(float startTime, float timeSpan, int numberOfPhonemes) {
    float start = startTime;
    for (int i = 0; i < numberOfPhonemes; ++i) {
        const float end = timeSpan / static_cast<float>(numberOfPhonemes) + start;
        AddPhoneme(PhonemeContainer{start, end, std::string(kSilence)});
        start = end;
    }
}

void InternalBuffer::Clear() {
    buffer.clear();
    firstStartTime = 0.0f;
    lastEndTime = 0.0f;
}

void InternalBuffer::TrimBufferSilence(bool padding, float paddingTime) {
    // base() of this reverse iterator points just past the phoneme found, so the erase takes
    // trailing silence and leaves pauses between phonemes.
    const auto last = std::find_if(buffer.rbegin(), buffer.rend(),
                                   [](const PhonemeContainer& p) { return p.Phoneme != std::string_view(kSilence); });
    if (last == buffer.rend()) {
        buffer.clear();
        currentBufferLength = 0.0f;
        return;
    }
    // A lone first phoneme is a real utterance too: it stays.
    buffer.erase(last.base(), buffer.end());
    firstStartTime = buffer.front().Start;
    lastEndTime = buffer.back().End;
    currentBufferLength = lastEndTime - firstStartTime;
    if (padding) SetDefaultValues(buffer.back().End, paddingTime, kPaddingPhonemes);
}

} // namespace qv
