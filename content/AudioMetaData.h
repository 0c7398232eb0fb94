#pragma once
// The playback settings of one audio clip of a music, sound or scene content file.
#include <optional>
#include <string>

namespace qv {

struct AudioMetaData {
    std::optional<std::string> ClipName; // the content file's clip these settings belong to
    std::optional<std::string> Name;
    std::optional<std::string> DisplayName;
    std::optional<std::string> Type;
    std::optional<std::string> Animation; // sounds: what actors play in reaction
    float Priority = 0.0f;                // the audio source takes it as an integer
    float Volume = 0.0f;
    float Length = 0.0f; // seconds; sounds only
    float Pitch = 0.0f;
    bool Intro = false;
    bool Loop = false;
    bool BeatMatch = false;
    float BeatsPerMinute = 0.0f;
    float Bars = 0.0f;
    float BeatsPerBar = 0.0f;
    float ExtraBeats = 0.0f;
};

} // namespace qv
