/*
 * Computes music and sounds sample by sample, encodes them and packs them into content files.
 * SynthesiseClip picks a recipe by name; the recipe layers tones into a Mix, whose Tone method
 * does the panning and adding, and Finished then scales the sum before encoding. AudioContentFile
 * takes the finished clip inside its spec and stores it next to the description from AudioMeta.
 * Noise comes from a fixed seed and the version stamp is constant, so neither varies from run to
 * run.
 */
#include "tools/builtin_content/AudioContent.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/ogg/OggWriter.h"
#include "tools/qcf/QcfBytes.h"
#include "tools/qcf/QcfContentBuilder.h"
#include "tools/qcf/QcfSceneActorFiles.h"

namespace qv::tools {
namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Note 69 is 440 Hz and twelve notes double the frequency, so note 60 gives about 261.6 Hz.
float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// Stereo buffer with mixing helpers.
class Mix {
public:
    // Left and right samples alternate, so 2 seconds make 44100 frames and 88200 floats.
    explicit Mix(float seconds) : frames_(static_cast<int>(seconds * kSynthRate)), data_(static_cast<std::size_t>(frames_) * 2, 0.0f) {}

    // A plucked tone: a few harmonics under an exponential decay.
    void Pluck(float start, float length, float frequency, float gain, float pan, float decay = 3.0f) {
        Tone(start, length, gain, pan, [=](float t) {
            // The second factor reaches 1 after 5 milliseconds (0.005 * 200), so the tone rises
            // from silence instead of starting with a click.
            const float env = std::exp(-decay * t) * std::min(1.0f, t * 200.0f);
            return env * (std::sin(kTau * frequency * t) + 0.35f * std::sin(2 * kTau * frequency * t) +
                          0.12f * std::sin(3 * kTau * frequency * t));
        });
    }
    // A soft pad that swells in and out.
    void Pad(float start, float length, float frequency, float gain, float pan) {
        Tone(start, length, gain, pan, [=](float t) {
            // Half a sine over the length, so the pad is silent at both ends.
            const float env = std::sin(std::numbers::pi_v<float> * std::clamp(t / length, 0.0f, 1.0f));
            // The second sine is 0.3 percent higher and drifts against the first: at 440 Hz they
            // beat about 1.3 times a second.
            return env * (std::sin(kTau * frequency * t) + 0.5f * std::sin(kTau * frequency * 1.003f * t + 1.0f) +
                          0.2f * std::sin(2 * kTau * frequency * t));
        });
    }
    // A bell: inharmonic partials.
    void Bell(float start, float length, float frequency, float gain, float pan) {
        Tone(start, length, gain, pan, [=](float t) {
            const float env = std::exp(-2.5f * t) * std::min(1.0f, t * 400.0f);
            return env * (std::sin(kTau * frequency * t) + 0.6f * std::sin(kTau * frequency * 2.76f * t) +
                          0.3f * std::sin(kTau * frequency * 5.4f * t));
        });
    }
    // A dull knock: a decaying low thump with a little noise.
    void Knock(float start, float gain) {
        Tone(start, 0.25f, gain, 0.0f, [this](float t) {
            const float env = std::exp(-30.0f * t);
            return env * (std::sin(kTau * 110.0f * t) * 0.8f + 0.4f * Noise());
        });
    }
    void Hum(float gain) {
        float low = 0.0f;
        for (int i = 0; i < frames_; ++i) {
            // A simple low-pass filter: the value moves 2 percent of the way to new noise in each
            // frame, which leaves a low rumble.
            low += 0.02f * (Noise() - low);
            const float t = static_cast<float>(i) / kSynthRate;
            // Eight seconds hold exactly 400 cycles of 50 Hz, so this part of the room tone meets
            // its own start when looped.
            const float v = gain * (low * 2.0f + 0.15f * std::sin(kTau * 50.0f * t));
            data_[static_cast<std::size_t>(i) * 2] += v;
            data_[static_cast<std::size_t>(i) * 2 + 1] += v;
        }
    }
    void Tick(float start, float gain) {
        Tone(start, 0.03f, gain, 0.3f, [this](float t) { return std::exp(-200.0f * t) * (0.5f * Noise() + std::sin(kTau * 3000.0f * t)); });
    }

    int Frames() const { return frames_; }
    std::vector<float> Finished(float peak = 0.7f) const {
        // A tiny floor instead of 0 keeps a silent buffer from being divided by zero.
        float max = 1e-6f;
        for (float v : data_) max = std::max(max, std::abs(v));
        std::vector<float> out(data_);
        // Scales the loudest sample to the peak, so gains passed to the tones matter only relative
        // to each other within one mix.
        for (float& v : out) v = v / max * peak;
        return out;
    }

private:
    template <class F>
    void Tone(float start, float length, float gain, float pan, F wave) {
        // The start must not be negative, because it becomes an index below.
        const int first = static_cast<int>(start * kSynthRate);
        const int count = static_cast<int>(length * kSynthRate);
        // Keeps the power constant across positions: at pan 0.4 the sides get about 0.55 and 0.84
        // of the gain, whose squares add up to 1. Pan must stay within -1 and 1, or a square root
        // turns negative.
        const float left = gain * std::sqrt(0.5f * (1.0f - pan)), right = gain * std::sqrt(0.5f * (1.0f + pan));
        for (int i = 0; i < count; ++i) {
            // The last bell of MorningMusic starts at 18.6 s and rings for 1.5 s in a buffer of
            // 19.2 s, so its final 0.9 s is mixed into the beginning.
            const int at = (first + i) % frames_;  // loops wrap around
            // Evaluated once per frame with time counted from the tone's own start, so both sides
            // get the same noise.
            const float v = wave(static_cast<float>(i) / kSynthRate);
            data_[static_cast<std::size_t>(at) * 2] += v * left;
            data_[static_cast<std::size_t>(at) * 2 + 1] += v * right;
        }
    }
    float Noise() {
        // Unsigned overflow wraps by definition and is part of the generator. The upper 24 bits
        // fit a float exactly and give values from -1 up to, but not including, 1.
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    }

    // Has to be declared before data_, which the constructor sizes from it.
    int frames_;
    std::vector<float> data_;
    std::uint32_t seed_ = 12345u;
};

// Eight bars of a bright arpeggio over I - V - vi - IV at 100 beats a minute.
Mix MorningMusic() {
    constexpr float beat = 60.0f / 100.0f;
    Mix m(8 * 4 * beat);
    const int chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
    for (int bar = 0; bar < 8; ++bar) {
        const int* chord = chords[bar % 4];
        const float t0 = static_cast<float>(bar) * 4 * beat;
        m.Pluck(t0, 4 * beat, Midi(chord[0] - 24), 0.5f, 0.0f, 1.0f);
        for (int step = 0; step < 8; ++step) {
            // Cycles through the chord and moves the second half up an octave: the first bar plays
            // 60, 64, 67, 60, 76, 79, 72, 76.
            const int note = chord[step % 3] + (step >= 4 ? 12 : 0);
            m.Pluck(t0 + static_cast<float>(step) * beat * 0.5f, 1.2f, Midi(note), 0.3f, step % 2 ? 0.4f : -0.4f);
        }
        if (bar % 2 == 1) m.Bell(t0 + 3 * beat, 1.5f, Midi(chord[2] + 12), 0.12f, 0.2f);
    }
    return m;
}

// Four slow bars of pads over vi - IV - I - V at 72 beats a minute, with a sparse melody.
Mix EveningMusic() {
    constexpr float beat = 60.0f / 72.0f;
    Mix m(4 * 4 * beat);
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    const int melody[8] = {76, 74, 72, 74, 72, 69, 71, 74};
    for (int bar = 0; bar < 4; ++bar) {
        const float t0 = static_cast<float>(bar) * 4 * beat;
        // The extra 0.3 s makes neighbouring chords overlap, and the last one runs over into the
        // loop's start. The note number modulo 3 chooses pan -0.5, 0 or 0.5.
        for (int n : chords[bar]) m.Pad(t0, 4 * beat + 0.3f, Midi(n), 0.18f, (n % 3 - 1) * 0.5f);
        m.Pluck(t0, 4 * beat, Midi(chords[bar][0] - 12), 0.35f, 0.0f, 0.8f);
        for (int i = 0; i < 2; ++i) m.Pluck(t0 + static_cast<float>(i) * 2 * beat, 2.0f, Midi(melody[bar * 2 + i]), 0.22f, 0.1f, 1.5f);
    }
    return m;
}

Mix Doorbell() {
    Mix m(1.8f);
    m.Bell(0.0f, 1.0f, Midi(76), 0.6f, -0.1f);
    m.Bell(0.5f, 1.3f, Midi(72), 0.6f, 0.1f);
    return m;
}

Mix DoorKnock() {
    Mix m(1.0f);
    for (float t : {0.05f, 0.3f, 0.55f}) m.Knock(t, 0.8f);
    return m;
}

Mix PhoneRing() {
    Mix m(2.0f);
    for (int burst = 0; burst < 2; ++burst) {
        for (int i = 0; i < 10; ++i) {
            // Two bursts a second apart, each made of ten short tones alternating between 1200 and
            // 1400 Hz, so about half of every second is silent.
            const float t = static_cast<float>(burst) * 1.0f + static_cast<float>(i) * 0.05f;
            m.Pluck(t, 0.06f, i % 2 ? 1400.0f : 1200.0f, 0.25f, 0.0f, 10.0f);
        }
    }
    return m;
}

Mix RoomTone() {
    Mix m(8.0f);
    m.Hum(0.05f);
    for (int s = 0; s < 8; ++s) m.Tick(static_cast<float>(s), 0.08f);
    return m;
}

} // namespace

SynthClip SynthesiseClip(const std::string& which) {
    // An unknown name throws before anything is encoded.
    Mix mix = which == "MorningLight"   ? MorningMusic()
              : which == "QuietEvening" ? EveningMusic()
              : which == "Doorbell"     ? Doorbell()
              : which == "DoorKnock"    ? DoorKnock()
              : which == "PhoneRing"    ? PhoneRing()
              : which == "RoomTone"     ? RoomTone()
                                        : throw std::invalid_argument("no built-in clip " + which);
    OggEncodeOptions options;
    options.channels = 2;
    options.sampleRate = kSynthRate;
    options.quality = 0.3f;
    options.serial = 7;
    // Since Finished scales every clip, the hum's low gain would not keep the room tone quiet; its
    // lower peak does.
    const std::vector<float> pcm = mix.Finished(which == "RoomTone" ? 0.25f : 0.7f);
    return {which, mix.Frames(), EncodeOggVorbis(pcm, options)};
}

engine::Json AudioMeta(const AudioFileSpec& spec) {
    // Intro, Loop and BeatMatch are text, not booleans. The beat fields are added for music only.
    engine::Json properties = {{"Priority", spec.music ? 64 : 128}, {"Pitch", 1.0}, {"Intro", "false"},
                               {"Loop", spec.music ? "true" : "false"}, {"BeatMatch", "false"}};
    if (spec.music) {
        properties["BeatsPerMinute"] = spec.beatsPerMinute;
        properties["Bars"] = spec.bars;
        properties["BeatsPerBar"] = spec.beatsPerBar;
        properties["ExtraBeats"] = 0;
    }
    return {{"General", {{"ID", spec.id}, {"Name", spec.id}, {"DisplayName", spec.displayName}, {"Volume", spec.volume}}},
            {"Sound", {{"AudioClips", {{{"ClipName", spec.clip.name}, {"Name", spec.clip.name}, {"DisplayName", spec.displayName},
                                        {"Type", spec.music ? "music" : "sound"}, {"Properties", properties}}}}}}};
}

Bytes AudioContentFile(const AudioFileSpec& spec) {
    QcfContentBuilder b(QCFfileType::None);
    const auto object = b.AddObject(b.Root(), spec.id);
    b.AddTransform(object, {}, {});
    AddBundleVersion(b, object, VersionStamp{1, 0, 0, "built-in", 2024, 1, 1, 0, 0});
    const auto script = b.AddScript(object, spec.music ? "MusicMeta" : "SoundMeta");
    b.AddPrimitive(script, "Data", AudioMeta(spec).dump());
    const auto list = b.AddCollection(script, "AudioClip", "engine", "AudioClips", 1);
    // The sample count is in frames, so it does not double for stereo.
    const engine::Json meta = {{"fieldName", ""}, {"name", spec.clip.name}, {"arrayItem", true},
                               {"samples", spec.clip.frames}, {"streamed", false}};
    QcfResourceRecord record;
    record.streamed = 1;
    record.metaDataType = MetaDataType::JSON;
    record.metaData = TextBytes(meta.dump());
    record.resourceData = spec.clip.ogg;
    b.AddNode(list, QCFResourceType::AUDIO, spec.clip.name, record);
    return b.Build();
}

} // namespace qv::tools
