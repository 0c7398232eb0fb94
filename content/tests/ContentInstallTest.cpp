// Installs after a download: the file is loaded into the running catalogue, the old content gives
// way only to new content that works, and hostile voice archives write nothing outside their
// folder.
#include "content/ContentUpdateBundle.h"
#include "content/ContentUpdateLanguage.h"
#include "content/SceneContent.h"
#include "content/tests/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using engine::Json;

// Drives install steps against the fixture's catalogue and then looks at the reported state, the
// record the catalogue holds and the files on disk. Install builds a step around a FakeDownload,
// hooks up the callback, lets Update queue the load and runs the catalogue until it is idle. A
// step is given only a path, so the download has to be written before the step runs. Start comes
// before the first install; a file stored ahead of it is picked up as content that is already
// there.
class FakeDownload : public IDownloadRequest {
public:
    explicit FakeDownload(std::string id) : id_(std::move(id)) {}
    // Status "downloaded" and progress 0.5 differ from what the tests expect of an ended install,
    // so a step that merely passed this state on would fail them.
    Json GetFormattedState() const override {
        return {{"productId", id_}, {"status", "downloaded"}, {"progress", 0.5}, {"type", "content"}, {"contentData", Json::object()}};
    }

private:
    std::string id_;
};

// The count tells a missing report from a repeated one; state keeps the last report and stays null
// if none came.
struct Installed {
    int calls = 0;
    Json state;
};

class ContentInstall : public CatalogueFixture {
protected:
    // Runs the install step of a downloaded file to its end.
    template <class Step>
    Installed Install(const std::string& productId, const fs::path& download, bool withCallback = true) {
        // The callback writes into this local by reference, so the install has to end before the
        // function returns. The RunUntilIdle expectation below checks that.
        Installed result;
        // Step can be any update type that takes these five arguments; ContentUpdateBundle and
        // ContentUpdateLanguage both do.
        auto step = std::make_shared<Step>(std::make_shared<FakeDownload>(productId), productId, download.string(),
                                           catalogue, nullptr);
        if (withCallback) {
            step->RegisterInstallCallback([&result](const std::string& id, const Json& state) {
                ++result.calls;
                result.state = state;
                // The lookup has a default, so a report without productId shows up as a failed
                // comparison.
                EXPECT_EQ(state.value("productId", std::string()), id);
            });
        }
        // Update only queues the work. The catalogue must be loading when it returns, even if the
        // file is the one already installed, and the rest happens inside RunUntilIdle.
        step->Update();
        EXPECT_TRUE(catalogue->IsLoadingContent()) << "queued at once";
        EXPECT_TRUE(RunUntilIdle()) << "the install did not end";
        return result;
    }

    // Old and new files lie side by side in the same local content folder, so each download needs
    // a name of its own.
    fs::path Downloaded(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return Stored(FilePaths::LocalContentPath(), name, bytes);
    }

    // Only the year is set; the other fields keep their defaults, so two of these stamps differ by
    // year alone.
    static tools::VersionStamp Year(int year) {
        tools::VersionStamp stamp;
        stamp.year = year;
        return stamp;
    }
};

TEST_F(ContentInstall, NewContentReplacesTheOldOnlyWhenItWorks) {
    // Written before Start, so the 2024 scene is in the catalogue without any install step.
    const fs::path old = Downloaded("scene.park.42.qcf", SceneFile("scene.park", Year(2024)));
    Start();
    ASSERT_TRUE(catalogue->GetContentData("scene.park"));

    struct Case {
        const char* what;
        std::string name;
        std::vector<std::uint8_t> bytes;
        const char* status;
        bool replaced;
    };
    // This file has the right id and metadata and lacks only the stamp, so the missing stamp is
    // the one reason to refuse it.
    std::vector<std::uint8_t> noStamp;
    {
        tools::SceneFileSpec spec;
        spec.metadata = SceneMetadata("scene.park");
        spec.version.reset();
        noStamp = tools::SceneContentFile(spec);
    }
    // The order matters: the four refused files all meet the 2024 scene, and the accepted one
    // comes last. The file of another id is stamped 2025, newer than the installed scene, so its
    // age cannot be why it is refused.
    const std::vector<Case> cases = {
        {"a damaged file", "scene.park.43.qcf", {'Q', 'C', 'F', 0, 1, 2, 3}, "not_installed", false},
        {"a file without version stamp (does not validate)", "scene.park.44.qcf", noStamp, "not_installed", false},
        {"an older file", "scene.park.45.qcf", SceneFile("scene.park", Year(2023)), "not_installed", false},
        {"a file of another id", "scene.other.46.qcf", SceneFile("scene.other", Year(2025)), "not_installed", false},
        {"a newer file", "scene.park.47.qcf", SceneFile("scene.park", Year(2025)), "installed", true},
    };
    // Tracks the file that should be behind scene.park; it moves on only after a replacement.
    fs::path current = old;
    for (const Case& c : cases) {
        const fs::path download = Downloaded(c.name, c.bytes);
        const Installed got = Install<ContentUpdateBundle>("scene.park", download);
        // A refused install must report too, and just once.
        ASSERT_EQ(got.calls, 1) << c.what;
        EXPECT_EQ(got.state["status"], c.status) << c.what;
        // Progress 1.0 means the step has ended, not that it succeeded; refused files report it as
        // well.
        EXPECT_EQ(got.state["progress"], 1.0) << c.what;
        EXPECT_EQ(got.state["type"], "content") << c.what;
        // Looked up again in each round, because an accepted install changes the record behind the
        // id.
        auto* park = catalogue->GetContentDataWithType<SceneContent>("scene.park");
        ASSERT_TRUE(park) << c.what << ": the old scene is never lost";
        EXPECT_TRUE(park->Validate()) << c.what;
        if (c.replaced) {
            EXPECT_EQ(park->FilePath->FullName(), download.string()) << c.what;
            EXPECT_EQ(got.state["contentData"]["id"], "scene.park") << c.what;
            // Checked before current moves on; afterwards the test would be looking at the new
            // file.
            EXPECT_FALSE(fs::exists(current)) << c.what << ": the replaced file is deleted";
            current = download;
        } else {
            EXPECT_EQ(park->FilePath->FullName(), current.string()) << c.what;
            EXPECT_TRUE(fs::exists(current)) << c.what << ": the installed file stays";
            // A refusal does not report the old scene, although that scene is still installed.
            EXPECT_EQ(got.state["contentData"], Json::object()) << c.what;
        }
    }
    EXPECT_TRUE(catalogue->GetContentData("scene.other")) << "loaded all the same, but not what was bought";

    // The same file again is not read again and reports the installed record.
    const Installed again = Install<ContentUpdateBundle>("scene.park", current);
    EXPECT_EQ(again.state["status"], "installed");
    EXPECT_EQ(again.state["contentData"]["id"], "scene.park");

    // Without a callback the install still happens.
    const fs::path later = Downloaded("scene.park.48.qcf", SceneFile("scene.park", Year(2026)));
    // With no callback the count stays 0, so the path in the catalogue is the only proof that the
    // 2026 file replaced the 2025 one.
    EXPECT_EQ(Install<ContentUpdateBundle>("scene.park", later, false).calls, 0);
    EXPECT_EQ(catalogue->GetContentData("scene.park")->FilePath->FullName(), later.string());
}

TEST_F(ContentInstall, VoiceArchiveInstallsAndItsVoiceIsListed) {
    Start();
    const fs::path archive = fs::path(FilePaths::LocalVoicesPath()) / "ava.zip";
    WriteZip(archive, VoiceEntries("ava", VoiceMeta("voice.calyra.en-us", "Ava", "female", "en-US")));
    // The step is built by hand here because Install offers no way to register an install action.
    int installActions = 0;
    Installed got;
    auto step = std::make_shared<ContentUpdateBundle>(std::make_shared<FakeDownload>("voice.calyra.en-us"),
                                                      "voice.calyra.en-us", archive.string(), catalogue, nullptr);
    step->RegisterInstallCallback([&](const std::string&, const Json& state) { ++got.calls, got.state = state; });
    step->RegisterInstallAction([&] { ++installActions; });
    step->Update();
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.state["status"], "installed");
    EXPECT_EQ(got.state["contentData"]["type"], "voice");
    // The action is separate from the callback and runs once for the whole install.
    EXPECT_EQ(installActions, 1);
    EXPECT_EQ(Ids(Listing()["voices"]), (std::vector<std::string>{"voice.calyra.en-us"}));
    // The archive is deleted once its voice is installed.
    EXPECT_FALSE(fs::exists(archive));
}

// Both archives unpack into the same "ava" folder, so the old voice's files and the new one's
// share their paths. Deleting the old files after the swap, as is done for a scene, would take the
// new voice with them.
TEST_F(ContentInstall, AnUpdatedVoiceKeepsTheFilesItUnpackedOverTheOld) {
    Start();
    const fs::path voices = FilePaths::LocalVoicesPath();
    // The first round is a plain install, the second an update with the same id and only a new
    // display name.
    for (const char* name : {"Ava", "Ava 2"}) {
        const fs::path archive = voices / "ava.zip";
        WriteZip(archive, VoiceEntries("ava", VoiceMeta("voice.calyra.en-us", name, "female", "en-US")));
        const Installed got = Install<ContentUpdateBundle>("voice.calyra.en-us", archive);
        ASSERT_EQ(got.calls, 1) << name;
        EXPECT_EQ(got.state["status"], "installed") << name;
        auto* voice = catalogue->GetContentData("voice.calyra.en-us");
        ASSERT_TRUE(voice) << name;
        ASSERT_TRUE(voice->FilePath) << name;
        EXPECT_TRUE(fs::exists(voice->FilePath->FullName())) << name << ": the installed voice's meta is on disk";
        EXPECT_TRUE(fs::exists(voices / "ava" / "icon.png")) << name;
        EXPECT_TRUE(fs::exists(voices / "ava" / "low.png")) << name;
    }
    // Two installs of one id must leave one entry in the list, not two.
    EXPECT_EQ(Ids(Listing()["voices"]), (std::vector<std::string>{"voice.calyra.en-us"}));
}

TEST_F(ContentInstall, LanguageInstallReportsWhatLoaded) {
    Start();
    const fs::path languages = FilePaths::LocalLanguagesPath();
    WriteZip(languages / "british.zip", VoiceEntries("george", VoiceMeta("voice.calyra.en-gb", "George", "male", "en-GB")));
    // The product id is not the id of anything in the archive. ContentUpdateBundle refuses such a
    // mismatch, while a language install succeeds with the voices it finds.
    const Installed good = Install<ContentUpdateLanguage>("language.british", languages / "british.zip");
    ASSERT_EQ(good.calls, 1);
    EXPECT_EQ(good.state["status"], "installed");
    EXPECT_TRUE(good.state["contentData"].is_object()) << "an object, not the text \"{}\"";
    EXPECT_TRUE(catalogue->GetContentData("voice.calyra.en-gb"));

    // The text starts with the zip signature, so a look at the first bytes would not expose it.
    // The temporary stream closes at the end of the statement, which puts the bytes on disk before
    // the install.
    std::ofstream(languages / "broken.zip", std::ios::binary) << "PK\x03\x04 not really an archive";
    const Installed broken = Install<ContentUpdateLanguage>("language.broken", languages / "broken.zip");
    ASSERT_EQ(broken.calls, 1);
    EXPECT_EQ(broken.state["status"], "not_installed") << "a damaged archive is reported";
    EXPECT_FALSE(fs::exists(languages / "broken.zip"));
}

TEST_F(ContentInstall, HostileVoiceArchivesAreRefusedWithNothingWrittenOutside) {
    Start();
    // The limit belongs to the type, not to a step, so it applies to the loads below. It is
    // 1048576 bytes, and the oversized entry has 1048577.
    ContentLoadRequest<ContentBase>::ZipLimits.maxTotalBytes = 1 << 20;
    const fs::path voices = FilePaths::LocalVoicesPath();
    const fs::path outside = folder.path / "outside";
    // Created up front because is_empty needs an existing folder, and so that a stray write would
    // not fail merely for lack of one.
    fs::create_directories(outside);
    // The metadata has the form of a good voice and carries the requested id, so the refusal has
    // to come from how the entry is stored.
    const std::string evilMeta = VoiceMeta("voice.calyra.en-us", "Evil", "female", "en-US").dump();
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // In the second case "ava/.." cancels out and leaves the same "../../outside" as the first. In
    // the link case both entry names are plain; only the link's target leads out.
    const std::vector<Case> cases = {
        {"parent steps", {{ZipEntry::File, "../../outside/evil.voicemeta", evilMeta}}},
        {"parent steps inside a path", {{ZipEntry::File, "ava/../../../outside/evil.voicemeta", evilMeta}}},
        {"an absolute path", {{ZipEntry::File, (outside / "abs.voicemeta").string(), evilMeta}}},
        {"a link entry and a file through it",
         {{ZipEntry::Link, "link", outside.string()}, {ZipEntry::File, "link/evil.voicemeta", evilMeta}}},
        {"an oversized entry", {{ZipEntry::File, "big/big.voicemeta", std::string((1 << 20) + 1, ' ')}}},
    };
    for (const Case& c : cases) {
        const fs::path archive = voices / "evil.zip";
        WriteZip(archive, c.entries);
        const Installed got = Install<ContentUpdateBundle>("voice.calyra.en-us", archive);
        ASSERT_EQ(got.calls, 1) << c.what;
        EXPECT_EQ(got.state["status"], "not_installed") << c.what;
        EXPECT_TRUE(fs::is_empty(outside)) << c.what;
        // This check and the next catch a file that climbed fewer levels than its path asked for.
        EXPECT_FALSE(fs::exists(folder.path / "evil.voicemeta")) << c.what;
        EXPECT_FALSE(fs::exists(fs::path(FilePaths::LocalSavePath()) / "evil.voicemeta")) << c.what;
        // The link itself must not stay behind, or a later entry could be written through it.
        EXPECT_FALSE(fs::exists(voices / "link")) << c.what;
        EXPECT_FALSE(fs::exists(voices / "big" / "big.voicemeta")) << c.what;
        // No voice was installed beforehand, so a record under this id could only come from the
        // archive.
        EXPECT_FALSE(catalogue->GetContentData("voice.calyra.en-us")) << c.what;
        std::error_code ec;
        // The error_code overload does not throw, so the clean-up cannot break off the loop.
        fs::remove(archive, ec);
    }
}

} // namespace
} // namespace qv::test
