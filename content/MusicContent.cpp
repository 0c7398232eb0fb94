/*
 * Builds music, sound and cue records from audio metadata and turns them into live instances. The
 * constructors sort the clips: music files each usable one in a table under intro or loop, while a
 * sound keeps a single clip and works out its length. Listing and instancing later read those
 * settings. CreateContentInstance hands its result to the callback, which gets null when the
 * content file did not load.
 */
#include "content/MusicContent.h"

#include "content/AudioMetaJson.h"
#include "content/ContentFileLoad.h"
#include "content/ContentInstance.h"

namespace qv {
namespace {

void ApplyGeneral(ContentBase& record, const audio_meta::General& general) {
    record.ID = general.id;
    record.Name = general.name;
    record.DisplayName = general.displayName;
}

} // namespace

// A linear search, as Add lets each clip type in only once and the table stays tiny.
std::shared_ptr<AudioMetaData> MusicAudioTable::Find(MusicClipType type) const {
    for (const auto& [t, data] : entries_) {
        if (t == type) return data;
    }
    return nullptr;
}

bool MusicAudioTable::Add(MusicClipType type, std::shared_ptr<AudioMetaData> data) {
    if (Contains(type)) return false;
    entries_.emplace_back(type, std::move(data));
    return true;
}

// Clips without properties, or marked neither intro nor loop, are skipped without an error; a
// second clip of the same type rejects the whole record.
MusicContent::MusicContent(FileHandlePtr file, const engine::Json& metadata, const BundleVersion* version,
                           std::uint32_t crc32Checksum, ContentLocation loadLocation)
    : ContentBase(std::move(file), version, crc32Checksum, loadLocation) {
    Type = ResourceType::Music;
    const audio_meta::General general = audio_meta::ReadGeneral(metadata, defaultVolume);
    ApplyGeneral(*this, general);
    for (const engine::Json& clip : audio_meta::ClipList(metadata)) {
        bool hasProperties = false;
        auto data = audio_meta::ReadClip(clip, general.volume, hasProperties);
        if (!hasProperties) continue;
        const bool intro = data->Intro;
        if (!intro && !data->Loop) continue;
        // Intro wins when a clip carries both marks, so a piece whose only clip has both ends up
        // with no loop entry.
        const MusicClipType type = intro ? MusicClipType::Intro : MusicClipType::Loop;
        // `data` is moved from here, whether or not the table takes it; the message below
        // therefore relies on the `intro` copy made earlier.
        if (!AudioData.Add(type, std::move(data))) {
            throw ContentRecordError(std::string("music metadata has two ") + (intro ? "intro" : "loop") + " clips");
        }
    }
}

MusicContent::MusicContent(FileHandlePtr file, ContentLocation loadLocation, std::string, bool)
    : ContentBase(std::move(file), loadLocation) {
    Type = ResourceType::Music;
}

engine::Json MusicContent::GetJsonRepresentation() const {
    if (!Validate()) return nullptr;
    const auto loop = AudioData.Find(MusicClipType::Loop);
    engine::Json j = engine::Json::object();
    j["id"] = ID;
    j["name"] = Name;
    j["text"] = DisplayName;
    j["preInstalled"] = FilePreInstalled();
    j["type"] = "music";
    // The loop stands for the whole piece. With an intro alone the listed volume is the class
    // default of 0.15, not the intro's own.
    j["defaultVolume"] = static_cast<double>(loop ? loop->Volume : defaultVolume);
    return j;
}

// There is no wait in here; the co_return is what makes the function a coroutine.
engine::Routine MusicContent::CreateContentInstance(ManuscriptLoadState*, InstanceCallback callback) {
    NodePtr root = LoadWholeContentFile(FilePath);
    ContentInstancePtr instance;
    if (root) instance = std::make_unique<MusicInstance>(std::move(root), ResourceType::Music, AudioData);
    if (callback) callback(std::move(instance));
    co_return;
}

SoundContent::SoundContent(FileHandlePtr file, const engine::Json& metadata, const BundleVersion* version,
                           std::uint32_t crc32Checksum, ContentLocation loadLocation)
    : ContentBase(std::move(file), version, crc32Checksum, loadLocation) {
    Type = ResourceType::Sound;
    const audio_meta::General general = audio_meta::ReadGeneral(metadata, defaultVolume);
    ApplyGeneral(*this, general);
    for (const engine::Json& clip : audio_meta::ClipList(metadata)) {
        bool hasProperties = false;
        auto data = audio_meta::ReadClip(clip, general.volume, hasProperties);
        if (hasProperties) {
            const engine::Json& p = clip["Properties"];
            // A stated length, even 0, takes precedence over the one computed from the beats; an
            // explicit null counts as not stated.
            if (p.contains("Length") && !p["Length"].is_null()) {
                data->Length = audio_meta::Number(p, "Length");
            } else if (data->BeatMatch && data->BeatsPerMinute > 0.0f) {
                // Beats divided by beats per minute gives minutes, hence the factor 60. With 4
                // beats per bar, 2 bars, 1 extra beat and 120 beats per minute: 9 / 120 * 60 = 4.5
                // seconds.
                data->Length = (data->BeatsPerBar * data->Bars + data->ExtraBeats) / data->BeatsPerMinute * 60.0f;
            } else {
                // Also for a beat-matched clip without a tempo, which has no musical length.
                data->Length = DEFAULT_LENGTH;
            }
        }
        // Runs for every clip, also one without properties, so the last in the list replaces
        // whatever came before.
        audioData = std::move(data);
    }
}

engine::Json SoundContent::GetJsonRepresentation() const {
    if (!Validate() || !audioData) return nullptr;
    engine::Json j = engine::Json::object();
    j["id"] = ID;
    j["name"] = Name;
    j["text"] = DisplayName;
    j["preInstalled"] = FilePreInstalled();
    j["type"] = "sound";
    j["defaultVolume"] = static_cast<double>(audioData->Volume);
    return j;
}

engine::Routine SoundContent::CreateContentInstance(ManuscriptLoadState*, InstanceCallback callback) {
    // The record must outlive this wait, since its settings and file handle are read only after
    // it.
    co_await engine::NextFrame{};
    ContentInstancePtr instance;
    if (audioData) {
        NodePtr root = LoadWholeContentFile(FilePath);
        if (root) instance = std::make_unique<SoundInstance>(std::move(root), ResourceType::Sound, audioData);
    }
    if (callback) callback(std::move(instance));
}

// The base gets a null file handle, so listing and instancing below must not depend on a content
// file.
CustomMusicContent::CustomMusicContent(std::string id, std::string name, std::string displayName, std::uint32_t,
                                       ContentLocation loadLocation)
    : ContentBase(nullptr, loadLocation) {
    ID = std::move(id);
    Name = std::move(name);
    DisplayName = std::move(displayName);
    Type = ResourceType::Music;
}

engine::Json CustomMusicContent::GetJsonRepresentation() const {
    engine::Json j = engine::Json::object();
    j["id"] = ID;
    j["name"] = Name;
    j["text"] = DisplayName;
    j["type"] = "music";
    j["preInstalled"] = FilePreInstalled();
    return j;
}

// Nothing is loaded, so the callback gets an instance every time, within the first step.
engine::Routine CustomMusicContent::CreateContentInstance(ManuscriptLoadState*, InstanceCallback callback) {
    if (callback) callback(std::make_unique<CustomMusicInstance>(ResourceType::Music));
    co_return;
}

} // namespace qv
