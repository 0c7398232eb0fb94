/*
 * Builds audio content files in memory and puts them on disk for tests. MakeOgg encodes a tone,
 * ClipSpec names it, and AudioContentFile packs the clips with their metadata text into one
 * container's bytes. WriteBytes then stores such bytes, usually under a TempFolder, and Handle
 * turns the path into what the loaders take. TempFolder sets and clears one static cache path, so
 * two alive at once would disturb each other.
 */
#pragma once
// Content files for the record and instance tests, written with the container and Ogg writers.
#include "content/ContentInstance.h"
#include "content/ContentMeta.h"
#include "engine/Scene.h"
#include "contentfile/QCFResourceType.h"
#include "engine/Json.h"
#include "host/platform/BundleVersion.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"
#include "tools/ogg/OggWriter.h"
#include "tools/qcf/QcfContentBuilder.h"
#include "tools/qcf/QcfSceneActorFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace qv::test {

// A fresh folder per test, also used as the temporary cache folder.
class TempFolder {
public:
    // Must run inside a test: current_test_info() is null outside one and is dereferenced here.
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have slashes in their names, which would nest folders: "Sizes/Audio"
        // with "Loads/0" becomes "Sizes_Audio_Loads_0".
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        // The process id keeps test processes that run side by side out of each other's folders.
        path = std::filesystem::temp_directory_path() / ("qv_content_" + std::to_string(::getpid())) / name;
        // Clears what an aborted run may have left. A second TempFolder in the same test gets the
        // same path and so wipes the first.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        FilePaths::SetTemporaryCachePath((path / "cache").string());
    }
    ~TempFolder() {
        FilePaths::SetTemporaryCachePath("");
        // The error_code overload reports a failed removal without throwing, since an exception
        // leaving a destructor ends the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// The parent folder must exist, as ofstream creates only the file; earlier content is replaced.
inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct OggSound {
    int frames = 0;
    int channels = 2;
    int rate = 44100;
    std::vector<std::uint8_t> bytes;
};

inline OggSound MakeOgg(int frames, int channels = 2, int rate = 44100, float frequency = 440.0f) {
    OggSound s{frames, channels, rate, {}};
    tools::OggEncodeOptions options;
    options.channels = channels;
    options.sampleRate = rate;
    s.bytes = tools::EncodeOggVorbis(tools::SineWave(frames, channels, rate, frequency), options);
    return s;
}

struct ClipSpec {
    std::string name;
    OggSound ogg;
    bool streamed = false;
};

// Root > "Content" object with a MusicMeta or SoundMeta carrying the metadata text and one AUDIO
// node per clip in its "AudioClips" collection.
inline std::vector<std::uint8_t> AudioContentFile(const std::string& metaScript, const engine::Json& metadata,
                                                  const std::vector<ClipSpec>& clips, bool stamped = false) {
    tools::QcfContentBuilder b(QCFfileType::None);
    const auto object = b.AddObject(b.Root(), "Content");
    if (stamped) tools::AddBundleVersion(b, object, {});
    const auto script = b.AddScript(object, metaScript);
    b.AddPrimitive(script, "Data", metadata.dump());
    // The count is declared before any node is added, so the loop below must add exactly one node
    // per clip.
    const auto list = b.AddCollection(script, "AudioClip", "engine", "AudioClips", static_cast<std::int32_t>(clips.size()));
    for (const ClipSpec& clip : clips) {
        engine::Json meta = {{"fieldName", ""},
                             {"name", clip.name},
                             {"arrayItem", true},
                             {"samples", clip.ogg.frames},
                             {"streamed", clip.streamed}};
        tools::QcfResourceRecord record;
        // Set for each clip whatever ClipSpec::streamed says; that flag travels only in the JSON
        // text.
        record.streamed = 1;
        record.metaDataType = MetaDataType::JSON;
        const std::string text = meta.dump();
        record.metaData.assign(text.begin(), text.end());
        record.resourceData = clip.ogg.bytes;
        b.AddNode(list, QCFResourceType::AUDIO, clip.name, record);
    }
    return b.Build();
}

// Music metadata: one clip entry per (clip name, intro, loop).
struct MusicClipEntry {
    std::string clipName;
    bool intro = false;
    bool loop = false;
};

inline engine::Json MusicMetadata(const std::string& id, const std::vector<MusicClipEntry>& entries) {
    // Made an array explicitly so that no entries gives [] and not null.
    engine::Json clips = engine::Json::array();
    for (const auto& e : entries) {
        // Intro and Loop are written as text, Priority and Pitch as numbers: {"theme", true,
        // false} gives "Intro": "true" and "Loop": "false".
        clips.push_back({{"ClipName", e.clipName},
                         {"Name", e.clipName},
                         {"Properties",
                          {{"Priority", 10},
                           {"Pitch", 1.0},
                           {"Intro", e.intro ? "true" : "false"},
                           {"Loop", e.loop ? "true" : "false"},
                           {"BeatMatch", "false"}}}});
    }
    return {{"General", {{"ID", id}, {"Name", id}, {"DisplayName", "Shown " + id}, {"Volume", 0.5}}},
            {"Sound", {{"AudioClips", clips}}}};
}

// The path need not exist; tests also wrap names that were never written.
inline FileHandlePtr Handle(const std::filesystem::path& path) { return std::make_shared<NormalFileHandle>(path); }

} // namespace qv::test
