/*
 * Runs a content catalogue on files that a test writes into a temporary folder. The free functions
 * make metadata and turn it into the bytes of a content file, or into the entries of a voice
 * archive. A test puts such bytes in place with Packed or Stored and then calls Start, which
 * indexes the packed tree, creates the ContentManager in the scene and steps frames until loading
 * has ended. Listing and Ids then give back what the catalogue holds.
 */
#pragma once
// The real content catalogue over a packed-assets folder and a save folder in a temporary tree,
// with content files written by the tools writers and voice archives written with libzip.
#include "content/ContentManager.h"
#include "content/tests/ContentTestUtil.h"
#include "content/tests/PackedStorageFixture.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "host/files/CachedAssetsPath.h"
#include "host/files/InternalFileHandle.h"
#include "speech/VoiceContentHooks.h"
#include "tools/qcf/QcfSceneActorFiles.h"

#include "content/tests/TestZip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

namespace fs = std::filesystem;

// A scene with a single location, "A", that has no neighbours, and one camera.
inline engine::Json SceneMetadata(const std::string& id) {
    return {{"General", {{"ID", id}, {"DisplayName", "Shown " + id}}},
            {"Locations", engine::Json::array({{{"locationID", "A"}, {"name", "A"}, {"displayName", "at A"},
                                                {"stance", "StandingNormal"}, {"type", 0},
                                                {"adjacents", engine::Json::array()},
                                                {"Position", {{"x", 0}, {"y", 0}, {"z", 0}}},
                                                {"Rotation", {{"x", 0}, {"y", 0}, {"z", 0}}}}})},
            {"CameraData", {{"Position", {{"x", 0}, {"y", 1.5}, {"z", -5}}}, {"Rotation", {{"x", 0}, {"y", 0}, {"z", 0}}},
                            {"FOV", 35}}}};
}

inline engine::Json ActorMetadata(const std::string& id, bool extra = false) {
    engine::Json j = {{"General", {{"ID", id}, {"DisplayName", "Shown " + id}, {"gender", "female"}}},
                      {"Voice", {{"voice", "voice.calyra.en-us"}}}};
    // An extra needs both keys, as IsExtra without a bias makes the actor's metadata fail. It
    // keeps the voice it was given above, though an extra could do without.
    if (extra) {
        j["IsExtra"] = true;
        j["ExtraBias"] = {{"x", 0.1}, {"y", 0.1}};
    }
    return j;
}

// The clip is called "door" here and in SoundFile, which supplies the audio under that name;
// change both together.
inline engine::Json SoundMetadata(const std::string& id) {
    return {{"General", {{"ID", id}, {"Name", id}, {"DisplayName", "Shown " + id}, {"Volume", 0.5}}},
            {"Sound",
             {{"AudioClips", engine::Json::array({{{"ClipName", "door"},
                                                   {"Name", "door"},
                                                   {"Properties", {{"Priority", 10}, {"Pitch", 1.0}, {"Intro", "false"}, {"Loop", "false"}, {"BeatMatch", "false"}}}}})}}}};
}

inline std::vector<std::uint8_t> SceneFile(const std::string& id, tools::VersionStamp stamp = {}) {
    tools::SceneFileSpec spec;
    spec.metadata = SceneMetadata(id);
    spec.version = stamp;
    return tools::SceneContentFile(spec);
}

inline std::vector<std::uint8_t> ActorFile(const std::string& id, bool extra = false, tools::VersionStamp stamp = {}) {
    tools::ActorFileSpec spec;
    spec.objectName = id;
    spec.metadata = ActorMetadata(id, extra);
    spec.version = stamp;
    return tools::ActorContentFile(spec);
}

// The clip name "calm" stands in the metadata and beside the audio, and the two have to agree.
inline std::vector<std::uint8_t> MusicFile(const std::string& id) {
    return AudioContentFile("MusicMeta", MusicMetadata(id, {{"calm", false, true}}), {{"calm", MakeOgg(4410)}}, true);
}

inline std::vector<std::uint8_t> SoundFile(const std::string& id) {
    return AudioContentFile("SoundMeta", SoundMetadata(id), {{"door", MakeOgg(4410)}}, true);
}

// The meta of an embedded-engine voice; its icons go beside it.
inline engine::Json VoiceMeta(const std::string& id, const std::string& name, const std::string& gender,
                              const std::string& language) {
    // The two icon names are those of the files that VoiceEntries adds, and the one variation has
    // an icon of its own.
    return {{"id", id},
            {"engine", "calyra"},
            {"name", name},
            {"gender", gender},
            {"language", language},
            {"checksum", 0},
            {"icon", "icon.png"},
            {"variations", {{{"id", "low"}, {"pitch", -200}, {"icon", "low.png"}}}}};
}

// A voice folder inside an archive: "<folder>/<folder>.voicemeta" and its two icons.
inline std::vector<ZipEntry> VoiceEntries(const std::string& folder, const engine::Json& meta) {
    // The meta file carries the folder's name. The icons hold only the first four bytes of the PNG
    // signature, so they exist as files but cannot be decoded as images.
    return {{ZipEntry::Folder, folder + "/", ""},
            {ZipEntry::File, folder + "/" + folder + ".voicemeta", meta.dump()},
            {ZipEntry::File, folder + "/icon.png", "\x89PNG"},
            {ZipEntry::File, folder + "/low.png", "\x89PNG"}};
}

// Base of the catalogue tests. It adds the content types, the voice hooks and the catalogue to the
// packed storage it inherits; nothing is loaded until a test calls Start.
class CatalogueFixture : public PackedStorageFixture {
protected:
    // The types and the voice hooks have to be registered before Start, because loading a voice
    // meta goes through a command maker that must be installed by then.
    void SetUp() override {
        RegisterContentTypes();
        InstallVoiceContentHooks();
        InstallStorage(folder.path);
    }
    void TearDown() override {
        ReleaseStorage();
        // The limits are static, so a test that tightened them would otherwise change the tests
        // after it.
        ContentLoadRequest<ContentBase>::ZipLimits = UnzipLimits{};
    }

    // Has to be called before Start to be seen by it, as the index is written from the tree at
    // that moment. The relative path may name folders that do not exist yet.
    fs::path Packed(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = packed / relative;
        fs::create_directories(path.parent_path());
        WriteBytes(path, bytes);
        return path;
    }
    // Takes the folder as a path in text form and creates it if needed.
    fs::path Stored(const std::string& folderGetterPath, const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = fs::path(folderGetterPath) / name;
        fs::create_directories(path.parent_path());
        WriteBytes(path, bytes);
        return path;
    }

    // Archives unpack on a worker thread, so frames are given real time.
    bool RunUntilIdle(std::chrono::seconds limit = std::chrono::seconds(60)) {
        // A steady clock keeps the limit right even if the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (catalogue && !catalogue->IsLoadingContent()) return true;
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One last look after the deadline, for a load that ended in the final frame. Without a
        // catalogue the answer is false, after the full wait.
        return catalogue && !catalogue->IsLoadingContent();
    }

    // The catalogue over the packed tree as it is now, loaded to the end.
    void Start(BuildSetting setting = {}) {
        const engine::Json tree = WritePackedIndex();
        index = CachedAssetsPath::FromJson(tree);
        catalogue = scene.CreateObject("Catalogue")->AddComponent<ContentManager>();
        catalogue->Setup(index, false);
        // The progress callback writes into this fixture, so the fixture has to be there for as
        // long as the catalogue reports.
        catalogue->Initialize(setting, [this](float p) { lastProgress = p; }, nullptr, false);
        // ASSERT_TRUE leaves only Start, not the test that called it, which goes on with a
        // catalogue that may still be loading.
        ASSERT_TRUE(RunUntilIdle()) << "the start-up load did not end";
    }

    // The callback fills a local variable, so it has to run before GetContentAsJSON returns;
    // otherwise the result is a null value.
    engine::Json Listing() {
        engine::Json listing;
        catalogue->GetContentAsJSON("female", [&](const engine::Json& j) { listing = j; });
        return listing;
    }

    static std::vector<std::string> Ids(const engine::Json& list) {
        std::vector<std::string> ids;
        // An entry without an id adds an empty text, so the result has as many elements as the
        // list.
        for (const auto& e : list) ids.push_back(e.value("id", std::string()));
        return ids;
    }

    TempFolder folder;
    std::shared_ptr<CachedAssetsPath> index;
    // Null until Start. The component is created on an object of the scene, so the fixture does
    // not delete it.
    ContentManager* catalogue = nullptr;
    float lastProgress = 0.0f;
};

} // namespace qv::test
