/*
 * Drives the microphone recorder through its C interface and checks the phonemes, calibration, log
 * lines and sound files it produces. A configured source, either a WAV file or silence, takes the
 * place of a real microphone. The recorder reports through plain function pointers, which store
 * everything in a Reports object reached through one global that the fixture sets and clears.
 * Recognised phonemes are compared with a reference timeline by kind of sound, since the two use
 * different phoneme alphabets. The remaining tests cover unusable sources, broken files, trimming
 * and the calibration arithmetic.
 */
#include "native/MicrophoneRecorder.h"
#include "native/MonoWavReader.h"
#include "native/MonoWavWriter.h"
#include "native/RecorderSession.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kFixtures = std::string(QV_TEST_FIXTURES) + "/recording";

// Used both for phonemes the recogniser reports and for those in the reference timeline, so the
// same helpers work on either list. Times are in seconds from the start of the sound.
struct Heard {
    std::string phoneme;
    float start = 0;
    float end = 0;
};

// What the recorder's callbacks report, from any of its threads.
struct Reports {
    // Held by each callback while it appends. It is not recursive, so a test that holds it must
    // not call Phonemes().
    std::mutex mutex;
    std::vector<Heard> phonemes;
    std::vector<std::pair<float, float>> calibrations;
    std::vector<std::string> logs;

    // Returns a copy made under the lock, so a test can walk the list while the recorder goes on
    // adding to the original.
    std::vector<Heard> Phonemes() {
        std::lock_guard lock(mutex);
        return phonemes;
    }
};
// The callbacks are plain functions and carry no context, so this pointer is how they find the
// current test's reports. They use it without a null check, so it must be set before they are
// installed and stay set until they are removed.
Reports* gReports = nullptr;

void OnPhoneme(const MicrophonePhoneme* p) {
    std::lock_guard lock(gReports->mutex);
    // The phoneme text is copied into a std::string here, so the stored report does not depend on
    // the recorder's struct after the callback returns.
    gReports->phonemes.push_back({p->phoneme, p->start, p->end});
}
void OnCalibration(float mean, float scale) {
    std::lock_guard lock(gReports->mutex);
    gReports->calibrations.emplace_back(mean, scale);
}
void OnLog(const char* text) {
    std::lock_guard lock(gReports->mutex);
    gReports->logs.emplace_back(text);
}

// The recogniser and espeak-ng name their phonemes differently. These three kinds are coarse
// enough to be compared across both alphabets.
enum class Kind { Silence, Vowel, Consonant };

// A name outside the vowel set that is not "sil" counts as a consonant, so a new vowel in the
// recogniser's alphabet has to be added to the set or it will lower the agreement score.
Kind AliasKind(const std::string& alias) {
    static const std::set<std::string> vowels = {"aa", "a", "uh", "ao", "au", "ai", "e", "@@",
                                                 "ei", "i", "ii", "oo", "oi", "u", "uu"};
    if (alias == "sil") return Kind::Silence;
    return vowels.count(alias) ? Kind::Vowel : Kind::Consonant;
}

// espeak-ng's mnemonics: "_" pauses, vowels begin with a vowel letter or one of "@", "3", "0", "V".
Kind SpokenKind(const std::string& phoneme) {
    if (phoneme.empty() || phoneme[0] == '_') return Kind::Silence;
    // Only the first character decides, so a length mark or variant digit after it makes no
    // difference: "i:" is a vowel just like "i".
    return std::string("aeiouAEIOU@30V").find(phoneme[0]) != std::string::npos ? Kind::Vowel : Kind::Consonant;
}

struct Spoken {
    std::vector<Heard> phonemes;
    float total = 0;
};

Spoken ReadSpoken() {
    std::ifstream in(kFixtures + "/spoken.phonemes.json");
    const auto json = nlohmann::json::parse(in);
    Spoken spoken;
    for (const auto& p : json.at("phonemes")) {
        spoken.phonemes.push_back({p.at("phoneme").get<std::string>(), p.at("start").get<float>(), p.at("end").get<float>()});
    }
    // The length of the line is taken as the end of the last phoneme, so the fixture must list at
    // least one and keep them in time order.
    spoken.total = spoken.phonemes.back().end;
    return spoken;
}

template <class Of>
Kind KindAt(const std::vector<Heard>& phonemes, float t, Of kindOf) {
    // Intervals include their start and exclude their end. With phonemes at 0 to 0.1 and 0.1 to
    // 0.2, a time of 0.1 belongs to the second one only. A time in a gap or past the end counts as
    // silence.
    for (const Heard& p : phonemes) {
        if (p.start <= t && t < p.end) return kindOf(p.phoneme);
    }
    return Kind::Silence;
}

float FirstSpeech(const std::vector<Heard>& phonemes, Kind (*kindOf)(const std::string&)) {
    for (const Heard& p : phonemes) {
        if (kindOf(p.phoneme) != Kind::Silence) return p.start;
    }
    // The value -1 means nothing but silence was found. Compared with a real start time and a
    // tolerance of 0.1 it makes the check fail, so a silent result cannot pass.
    return -1;
}
float LastSpeech(const std::vector<Heard>& phonemes, Kind (*kindOf)(const std::string&)) {
    for (auto it = phonemes.rbegin(); it != phonemes.rend(); ++it) {
        if (kindOf(it->phoneme) != Kind::Silence) return it->end;
    }
    return -1;
}

// The recogniser's phones follow the spoken ones: in time order without gaps or overlaps, speech
// starting and ending where espeak-ng spoke, the pause between the two phrases heard as silence,
// and over most of the line the same kind of sound (silence, vowel or consonant) at the same time.
void ExpectPhonemesMatchSpoken(const std::vector<Heard>& heard, const Spoken& spoken) {
    // ASSERT leaves only this helper, not the test that called it. It has to come first because
    // the checks below rely on there being phonemes.
    ASSERT_FALSE(heard.empty());
    for (std::size_t i = 1; i < heard.size(); ++i) {
        EXPECT_NEAR(heard[i].start, heard[i - 1].end, 1e-4) << "phoneme " << i;
        EXPECT_LT(heard[i].start, heard[i].end) << "phoneme " << i;
    }
    EXPECT_NEAR(FirstSpeech(heard, AliasKind), FirstSpeech(spoken.phonemes, SpokenKind), 0.1);
    EXPECT_NEAR(LastSpeech(heard, AliasKind), LastSpeech(spoken.phonemes, SpokenKind), 0.15);
    for (const Heard& pause : spoken.phonemes) {
        if (pause.phoneme != "_:") continue;
        // The closing pause is skipped because only pauses between phrases are tested here. On a 2
        // s line a pause ending at 1.95 s or later is taken as the closing one.
        if (pause.end >= spoken.total - 0.05f) continue;  // the end of the line
        // Testing the middle of the pause keeps small timing differences at its edges from
        // mattering.
        const float middle = (pause.start + pause.end) / 2;
        EXPECT_EQ(KindAt(heard, middle, AliasKind), Kind::Silence) << "the pause at " << middle << " s";
    }
    int agree = 0, frames = 0;
    // Samples the middle of each 10 ms frame: 0.005, 0.015, 0.025 and so on. A 2 s line gives
    // about 200 frames, of which roughly 130 have to agree to reach 0.65.
    for (float t = 0.005f; t < spoken.total; t += 0.01f, ++frames) {
        if (KindAt(heard, t, AliasKind) == KindAt(spoken.phonemes, t, SpokenKind)) ++agree;
    }
    EXPECT_GE(static_cast<double>(agree) / frames, 0.65) << agree << " of " << frames << " frames agree";
    // The agreement score alone could be helped along by silence and consonants, so a minimum
    // number of vowels is asked for as well.
    int vowels = 0;
    for (const Heard& p : heard) vowels += AliasKind(p.phoneme) == Kind::Vowel;
    EXPECT_GE(vowels, 8) << "a vowel for most syllables of the line";
}

class MicrophoneRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the callbacks are installed, since a report arriving earlier would go through
        // a null pointer.
        gReports = &reports;
        SetPhonemeCallback(&OnPhoneme);
        SetCalibrationCallback(&OnCalibration);
        SetDebugLog(&OnLog);
        // The test's name keeps the folders of different tests apart. A run with the same seed
        // gets the same path again, so leftovers are deleted before the folder is created.
        folder = std::filesystem::temp_directory_path() /
                 ("qv_recorder_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The order matters: the recorder is shut down first, then the callbacks are removed, and
        // only then is gReports cleared, because a callback still running would go through it. The
        // files are deleted last, once nothing is recording into them.
        Bridge_Destroy();
        DestroyCallbacks();
        MicrophoneRecorder_ConfigureSource(nullptr, 0);
        gReports = nullptr;
        std::filesystem::remove_all(folder);
    }

    // Waits, at most timeout, until the phonemes heard reach past seconds.
    bool WaitForPhonemesUpTo(float seconds, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto heard = reports.Phonemes();
            // Looks at the end of the newest phoneme, which is enough because phonemes arrive in
            // time order. A false result means the deadline passed, so callers assert on it.
            if (!heard.empty() && heard.back().end >= seconds) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    Reports reports;
    std::filesystem::path folder;
};

TEST_F(MicrophoneRecorderTest, AnalysisOfASpokenLineFindsItsPhonemes) {
    // The analysis is finished when this call returns, so the phonemes are read straight away
    // without waiting.
    Bridge_CalulcatePhonemesFromWav((kFixtures + "/spoken.wav").c_str());
    const Spoken spoken = ReadSpoken();
    ExpectPhonemesMatchSpoken(reports.Phonemes(), spoken);
    EXPECT_NEAR(reports.Phonemes().back().end, spoken.total, 0.02) << "the whole file is analysed";
    EXPECT_TRUE(reports.calibrations.empty());
}

TEST_F(MicrophoneRecorderTest, RecordingASpokenLineWritesItsSoundAndReportsPhonemesWhileItIsSpoken) {
    const std::string source = kFixtures + "/spoken.wav";
    MicrophoneRecorder_ConfigureSource(source.c_str(), 1);
    ASSERT_EQ(Bridge_IsMicrophoneAvailible(), 1);
    const Spoken spoken = ReadSpoken();
    const std::string out = (folder / "recording.wav").string();

    Bridge_InitRecording();
    // The final argument asks for calibration: here it is 1 and exactly one report is expected,
    // while the silence test passes 0 and expects none.
    Bridge_StartRecording(0, out.c_str(), 0, 1.0f, 1);
    // The line is played in real time; the first phrase is heard before the recording stops.
    const float firstPhraseEnd = 1.0f;
    // The assertion also guarantees that the snapshot taken next is not empty, which live.back()
    // needs.
    ASSERT_TRUE(WaitForPhonemesUpTo(firstPhraseEnd, std::chrono::seconds(30)));
    const auto live = reports.Phonemes();
    EXPECT_LT(live.back().end, spoken.total) << "phonemes arrive while the line is still being spoken";
    // The silence after the line stays open until the stop.
    ASSERT_TRUE(WaitForPhonemesUpTo(LastSpeech(spoken.phonemes, SpokenKind) - 0.15f, std::chrono::seconds(30)));
    // Stopping closes the last open phoneme, and Destroy ends the recorder before the final
    // reports and the file are read. Reading earlier could miss the closing silence.
    Bridge_StopRecording(0);
    Bridge_Destroy();

    const auto heard = reports.Phonemes();
    ExpectPhonemesMatchSpoken(heard, spoken);
    // The snapshot taken during recording must be a prefix of the final list. Only the names are
    // compared here, not the times.
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(heard[i].phoneme, live[i].phoneme) << "a live phoneme is never revised";
    }
    EXPECT_GE(heard.back().end, spoken.total) << "the silence after the line is reported at the stop";

    std::string error;
    const auto recorded = native::MonoWavReader::Read(out, error);
    const auto original = native::MonoWavReader::Read(source, error);
    ASSERT_TRUE(recorded && original) << error;
    EXPECT_EQ(recorded->rate, original->rate);
    // The size is asserted first because the comparison below reads as many recorded samples as
    // the original has and would run past a shorter recording.
    ASSERT_GE(recorded->samples.size(), original->samples.size());
    EXPECT_TRUE(std::equal(original->samples.begin(), original->samples.end(), recorded->samples.begin()))
        << "the recording holds the spoken sound unchanged";
    // The source goes on after the file has ended, delivering zeros until the stop, so what
    // follows the spoken part has to be pure silence.
    EXPECT_TRUE(std::all_of(recorded->samples.begin() + static_cast<std::ptrdiff_t>(original->samples.size()),
                            recorded->samples.end(), [](std::int16_t s) { return s == 0; }));
    // Length follows from the sample count and the rate: 44100 samples at 22050 per second are 2
    // s.
    const double seconds = static_cast<double>(recorded->samples.size()) / recorded->rate;
    EXPECT_NEAR(heard.back().end, seconds, 0.05) << "phonemes cover the whole recording";

    ASSERT_EQ(reports.calibrations.size(), 1u);
    const auto [mean, scale] = reports.calibrations[0];
    EXPECT_GT(mean, 0.05f);
    EXPECT_LE(mean, 1.0f);
    // The scale is the factor that lifts the measured mean to the target level: with a target of
    // 0.5, a mean of 0.25 gives 2.
    EXPECT_NEAR(scale, native::RecorderSession::TargetLevel / mean, 1e-4);
}

TEST_F(MicrophoneRecorderTest, RecordingSilenceGivesSilentPhonemesAndASilentFile) {
    MicrophoneRecorder_ConfigureSource("silence", 1);
    ASSERT_EQ(Bridge_IsMicrophoneAvailible(), 1);
    const std::string out = (folder / "silence.wav").string();
    Bridge_InitRecording();
    Bridge_StartRecording(0, out.c_str(), 0, 1.0f, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Bridge_StopRecording(0);
    Bridge_StopRecording(0);  // a second stop changes nothing
    Bridge_Destroy();

    for (const Heard& p : reports.Phonemes()) EXPECT_EQ(p.phoneme, "sil");
    std::string error;
    const auto recorded = native::MonoWavReader::Read(out, error);
    ASSERT_TRUE(recorded) << error;
    // Asks for more than 4000 samples, a quarter of a second at 16 kHz, after a sleep of half a
    // second. The margin allows for a slow start of the recording thread.
    EXPECT_GT(recorded->samples.size(), 16000u / 4);
    EXPECT_TRUE(std::all_of(recorded->samples.begin(), recorded->samples.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(reports.calibrations.empty()) << "no calibration was asked for";
}

TEST_F(MicrophoneRecorderTest, AvailabilityFollowsTheSource) {
    MicrophoneRecorder_ConfigureSource((folder / "missing.wav").c_str(), 1);
    EXPECT_EQ(Bridge_IsMicrophoneAvailible(), 0);
    // A null source means no microphone, even with the second argument set to 1.
    MicrophoneRecorder_ConfigureSource(nullptr, 1);
    EXPECT_EQ(Bridge_IsMicrophoneAvailible(), 0);
    MicrophoneRecorder_ConfigureSource("silence", 1);
    EXPECT_EQ(Bridge_IsMicrophoneAvailible(), 1);

    // Without a source nothing is recorded, and the recorder says why.
    MicrophoneRecorder_ConfigureSource((folder / "missing.wav").c_str(), 1);
    const std::string out = (folder / "none.wav").string();
    Bridge_StartRecording(0, out.c_str(), 0, 1.0f, 1);
    Bridge_StopRecording(0);
    Bridge_Destroy();
    // The output file must not be created at all when there is no source, not even as an empty
    // one.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(reports.Phonemes().empty());
    // Taken only after the Phonemes() call above, which locks the same mutex and would deadlock if
    // this lock were already held.
    std::lock_guard lock(reports.mutex);
    EXPECT_NE(std::find(reports.logs.begin(), reports.logs.end(), "no microphone to record from"), reports.logs.end());
}

TEST_F(MicrophoneRecorderTest, MalformedFilesAreNotAnalysed) {
    const auto write = [&](const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before its path is returned and opened by the recorder.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    };
    // The two binary cases give their length, 12 and 36 bytes, because without it the string would
    // end at the first zero byte.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty.wav", ""},
        {"text.wav", "not a sound at all"},
        {"riff-only.wav", std::string("RIFF\x04\0\0\0WAVE", 12)},
        {"bad-format.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x07\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0", 36)},
    };
    for (const auto& [name, bytes] : cases) {
        Bridge_CalulcatePhonemesFromWav(write(name, bytes).c_str());
        EXPECT_TRUE(reports.Phonemes().empty()) << name;
    }
    Bridge_CalulcatePhonemesFromWav((folder / "missing.wav").c_str());
    Bridge_CalulcatePhonemesFromWav(nullptr);
    EXPECT_TRUE(reports.Phonemes().empty());
    std::lock_guard lock(reports.mutex);
    // Five lines are expected: four for the malformed files and one for the missing file. The null
    // path is ignored without a log line.
    EXPECT_EQ(reports.logs.size(), cases.size() + 1) << "each unreadable file is reported";
}

TEST_F(MicrophoneRecorderTest, ATruncatedFileIsAnalysedAsFarAsItGoes) {
    std::ifstream in(kFixtures + "/spoken.wav", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = (folder / "cut.wav").string();
    // Keeps 44 header bytes and 22050 samples of two bytes, 44144 bytes in all. The header is
    // copied as it was and still announces the full length, so the reader has to settle for the
    // samples that are there.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 44 + 22050 * 2);  // the first second
    Bridge_CalulcatePhonemesFromWav(cut.c_str());
    const auto heard = reports.Phonemes();
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(heard.back().end, 1.0f, 0.08f);
}

TEST_F(MicrophoneRecorderTest, TrimKeepsTheSpanScaled) {
    const std::string path = (folder / "trim.wav").string();
    std::vector<std::int16_t> samples(16000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i % 100);
    ASSERT_TRUE(native::MonoWavWriter::Write(path, 16000, samples));
    // The two times are the start and end of the span, not start and length: 0.25 to 0.5 s at
    // 16000 samples per second is samples 4000 to 7999, which gives the 4000 expected below. The
    // file is replaced in place.
    Bridge_TrimRecording(path.c_str(), 0.25f, 0.5f, 2.0f);
    std::string error;
    const auto trimmed = native::MonoWavReader::Read(path, error);
    ASSERT_TRUE(trimmed) << error;
    ASSERT_EQ(trimmed->samples.size(), 4000u);
    for (std::size_t i = 0; i < trimmed->samples.size(); ++i) {
        // Sample i comes from position 4000 + i of the ramp, doubled: i = 7 gives 4007 % 100 = 7,
        // so 14. The largest value is 198, so clipping plays no part. ASSERT stops at the first
        // mismatch instead of reporting thousands.
        ASSERT_EQ(trimmed->samples[i], static_cast<std::int16_t>(((4000 + i) % 100) * 2)) << i;
    }
}

TEST(RecorderSessionCalibration, MeasuresTheMeanOfVoicedBlocks) {
    struct Case {
        std::vector<float> peaks;
        float mean;
        float scale;
    };
    // In the first row the block at 0.01 is left out, so the mean is (0.2 + 0.4) / 2 = 0.3 and the
    // scale 0.5 / 0.3, about 1.67. With no blocks at all the mean is 0, and the silence level
    // takes its place as the divisor so that the scale stays finite.
    const std::vector<Case> cases = {
        {{0.2f, 0.4f, 0.01f}, 0.3f, 0.5f / 0.3f},   // silent blocks do not count
        {{0.5f}, 0.5f, 1.0f},
        {{0.01f, 0.0f}, 0.005f, 0.5f / 0.005f},     // only silence: its own mean
        {{}, 0.0f, 0.5f / native::RecorderSession::SilenceLevel},
    };
    for (const Case& c : cases) {
        const auto [mean, scale] = native::RecorderSession::Calibration(c.peaks);
        EXPECT_NEAR(mean, c.mean, 1e-6);
        // The scale gets a wider tolerance than the mean because dividing by a small mean
        // magnifies rounding: the silent row has a mean of 0.005 and a scale of 100.
        EXPECT_NEAR(scale, c.scale, 1e-3);
    }
}

} // namespace
