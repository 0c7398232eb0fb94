#pragma once
// Reading the metadata JSON that music and sound content files carry. Internal to content/.
#include "content/AudioMetaData.h"
#include "engine/Json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv::audio_meta {

// The value as text (a non-text value as its JSON form); nullopt when missing or null.
std::optional<std::string> Text(const engine::Json& object, std::string_view key);
// Missing or null: 0. A number, or a text holding one; anything else throws ContentRecordError.
float Number(const engine::Json& object, std::string_view key);
// "true" or "false" in any letter case (a JSON boolean counts as its text); anything else,
// missing included, throws ContentRecordError.
bool StrictBool(const engine::Json& object, std::string_view key);

struct General {
    std::string id;
    std::string name;
    std::string displayName;
    float volume = 0.0f;
};
// "General"."ID", "Name", "DisplayName" and "Volume" (defaultVolume when absent).
General ReadGeneral(const engine::Json& metadata, float defaultVolume);
// "Sound"."AudioClips"; throws ContentRecordError when either is missing or not an array.
const engine::Json& ClipList(const engine::Json& metadata);
// One clip's settings; hasProperties tells whether the clip had "Properties".
std::shared_ptr<AudioMetaData> ReadClip(const engine::Json& clip, float volume, bool& hasProperties);

} // namespace qv::audio_meta
