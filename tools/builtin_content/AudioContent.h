#pragma once
// The built-in music and sounds, synthesised here and encoded as Ogg Vorbis, and their content
// files (a MusicMeta or SoundMeta with the clips in its "AudioClips").
#include <string>
#include <vector>

#include "engine/Json.h"
#include "tools/qcf/QcfWriter.h"

namespace qv::tools {

struct SynthClip {
    std::string name;
    int frames = 0;
    Bytes ogg;
};

constexpr int kSynthRate = 22050;

// Two music loops, three sounds and the room's ambience; `which` is the clip's name.
SynthClip SynthesiseClip(const std::string& which);

struct AudioFileSpec {
    std::string id;
    std::string displayName;
    bool music = false;
    float volume = 0.8f;
    float beatsPerMinute = 0;
    int bars = 0;
    int beatsPerBar = 4;
    SynthClip clip;
};

engine::Json AudioMeta(const AudioFileSpec& spec);
Bytes AudioContentFile(const AudioFileSpec& spec);

} // namespace qv::tools
