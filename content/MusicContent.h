#pragma once
// Music pieces (an intro and a loop clip at most), sound effects (one clip's settings) and the
// fixed "Music Stops" cue, whose live instance plays nothing.
#include "content/AudioMetaData.h"
#include "content/ContentBase.h"

#include <memory>
#include <utility>
#include <vector>

namespace qv {

// Settings by clip type, in the order the record added them.
class MusicAudioTable {
public:
    using Entry = std::pair<MusicClipType, std::shared_ptr<AudioMetaData>>;

    // Null when the type has no entry.
    std::shared_ptr<AudioMetaData> Find(MusicClipType type) const;
    bool Contains(MusicClipType type) const { return Find(type) != nullptr; }
    // False (nothing changes) when the type has an entry already.
    bool Add(MusicClipType type, std::shared_ptr<AudioMetaData> data);
    std::size_t Size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

class MusicContent : public ContentBase {
public:
    static constexpr float defaultVolume = 0.15f;

    // Throws ContentRecordError for metadata it cannot use.
    MusicContent(FileHandlePtr file, const engine::Json& metadata, const BundleVersion* version,
                 std::uint32_t crc32Checksum, ContentLocation loadLocation);
    // Stores the file, the location and the type only.
    MusicContent(FileHandlePtr file, ContentLocation loadLocation, std::string cachePath, bool loadedFromCache);

    MusicAudioTable AudioData;

    bool Validate() const override { return Date && Version; }
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Music; }
    // Loads the whole content file in the first step and builds a music instance.
    engine::Routine CreateContentInstance(ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback) override;
};

class SoundContent : public ContentBase {
public:
    static constexpr float defaultVolume = 0.4f;

    // Throws ContentRecordError for metadata it cannot use.
    SoundContent(FileHandlePtr file, const engine::Json& metadata, const BundleVersion* version,
                 std::uint32_t crc32Checksum, ContentLocation loadLocation);

    // The last clip's settings; null when the metadata lists no clip.
    std::shared_ptr<AudioMetaData> audioData;
    const std::shared_ptr<AudioMetaData>& GetSoundData() const { return audioData; }

    bool Validate() const override { return Date && Version; }
    // Not listed without clip settings: there is nothing to play.
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Sound; }
    // Waits one frame, then loads the content file and builds a sound instance; null without settings.
    engine::Routine CreateContentInstance(ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback) override;

    // Seconds a clip lasts when its metadata gives no length.
    static constexpr float DEFAULT_LENGTH = 0.8f;
};

class CustomMusicContent : public ContentBase {
public:
    // The checksum is not kept; there is no file.
    CustomMusicContent(std::string id, std::string name, std::string displayName, std::uint32_t crc32Checksum,
                       ContentLocation loadLocation);

    bool Validate() const override { return true; }
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Music; }
    engine::Routine CreateContentInstance(ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback) override;
};

} // namespace qv
