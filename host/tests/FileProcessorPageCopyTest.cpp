// The persistent copy of the page folder and its marker.
#include "FileProcessorTestSupport.h"

#include "host/helpers/CRC32.h"
#include "host/files/InternalFileHandle.h"
#include "host/files/UIFileMarker.h"

#include "engine/AtomicFileWriter.h"
#include "engine/Log.h"

#include <cerrno>
#include <functional>

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

// Lists the regular files under root as relative paths, sorted because directory iteration has no
// defined order and the results are compared as whole vectors. The root must exist: the iterator's
// constructor throws otherwise.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Spells the marker exactly as it must stand on disk, with a two-space indent and no final
// newline, because tests compare it byte for byte. The version goes in unescaped, so it must not
// contain quotes or backslashes.
std::string MarkerText(const std::string& version, std::uint32_t checksum) {
    return "{\n  \"version\": \"" + version + "\",\n  \"checksum\": " + std::to_string(checksum) + "\n}";
}

// Gives each test its own packaged folder and a place for the persistent copy, both inside one
// temporary folder. The processor checks and refreshes the copy in its constructor, so
// constructing one stands for a program start. Tests edit files or the setting between two starts
// to see what the next one keeps, completes or replaces.
class PageCopyTest : public ::testing::Test {
protected:
    PageCopyTest() { CopyTree(kPageFixture, packaged); }

    // Built anew at each call, so a change to setting, such as another Version, reaches the next
    // Start.
    StaticUIAssetsProcessor::Settings Settings() const {
        StaticUIAssetsProcessor::Settings s;
        s.platform = RuntimePlatform::LinuxPlayer;
        s.buildSetting = setting;
        s.cachedPaths = std::make_shared<const CachedAssetsPath>("", true);
        s.persistentDataPath = (dir / "data").string();
        s.packagedFolder = packaged.string();
        return s;
    }
    std::unique_ptr<StaticUIAssetsProcessor> Start() { return std::make_unique<StaticUIAssetsProcessor>(Settings()); }

    // Needs no server or frames: it queues one response and runs one pass by hand, so the response
    // is answered when Serve returns. A refusal shows up in failures, not as a null result.
    static std::shared_ptr<FakeResponse> Serve(StaticUIAssetsProcessor& processor, const std::string& url) {
        auto response = std::make_shared<FakeResponse>(url);
        processor.AddResourceResponse(response);
        processor.ProcessResponses();
        return response;
    }
    // The checksum covers build/app.js alone, which is why edits to other files in the copy do not
    // make the marker stale. Version and file are read at the call, so the result follows changes
    // made by the test.
    std::string ExpectedMarker() const {
        return MarkerText(setting.Version, CRC32::CalculateCRC32(ReadAll(packaged / "build/app.js")));
    }

    // Must stay the first member, because packaged and copy are initialised from it.
    TempDir dir;
    fs::path packaged = dir / "packaged";
    fs::path copy = dir / "data" / "UserInterface";
    BuildSetting setting;
};

TEST_F(PageCopyTest, AFirstStartCopiesThePageFolderAndWritesTheMarker) {
    const auto processor = Start();
    EXPECT_EQ(processor->UIResourcesFolder(), copy.string());
    EXPECT_FALSE(processor->UseInternalPath());
    EXPECT_EQ(processor->CacheTime(), 600);
    std::vector<std::string> expected = FilesBelow(packaged);
    expected.push_back("marker.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(copy), expected);  // no partial files left behind either
    for (const auto& file : FilesBelow(packaged)) EXPECT_EQ(ReadAll(copy / file), ReadAll(packaged / file)) << file;
    EXPECT_EQ(ReadAll(copy / "marker.json"), ExpectedMarker());
    EXPECT_EQ(UIFileMarker::Read(copy / "marker.json"),
              (UIFileMarker{"1.3.0", CRC32::CalculateCRC32(ReadAll(packaged / "build/app.js"))}));

    const auto served = Serve(*processor, "qvui://UserInterface/index.html");
    EXPECT_EQ(served->successes, 1);
    EXPECT_EQ(served->body, ReadAll(packaged / "index.html"));
}

TEST_F(PageCopyTest, AValidMarkerKeepsTheCopyAndMissingFilesAreCompleted) {
    Start();
    // These changes leave build/app.js and the marker alone, so the copy stays valid: the added
    // file and the edited one must survive, while the deleted file and folder must come back.
    WriteAll(copy / "extra.txt", "kept");
    WriteAll(copy / "index.html", "edited copy");
    fs::remove(copy / "styles/app.css");
    fs::remove_all(copy / "img");
    const std::string marker = ReadAll(copy / "marker.json");

    const auto processor = Start();
    EXPECT_EQ(processor->UIResourcesFolder(), copy.string());
    EXPECT_EQ(ReadAll(copy / "extra.txt"), "kept");
    EXPECT_EQ(ReadAll(copy / "index.html"), "edited copy");  // present files are not replaced
    EXPECT_EQ(ReadAll(copy / "styles/app.css"), ReadAll(packaged / "styles/app.css"));
    EXPECT_EQ(ReadAll(copy / "img/logo.png"), ReadAll(packaged / "img/logo.png"));
    EXPECT_EQ(ReadAll(copy / "marker.json"), marker);
    EXPECT_EQ(Serve(*processor, "qvui://UserInterface/index.html")->body, "edited copy");
}

TEST_F(PageCopyTest, AStaleCopyIsDeletedAndCopiedAfresh) {
    // Each case spoils one thing between two starts: the marker, the app.js it vouches for, or the
    // version of the build itself.
    const struct {
        const char* name;
        std::function<void(const fs::path& copy, BuildSetting& setting)> change;
    } cases[] = {
        {"marker of another version", [](const fs::path& c, BuildSetting&) {
             WriteAll(c / "marker.json", MarkerText("0.9.0", CRC32::CalculateCRC32(ReadAll(c / "build/app.js"))));
         }},
        {"a newer build", [](const fs::path&, BuildSetting& s) { s.Version = "1.4.0"; }},
        {"a suffixed version", [](const fs::path&, BuildSetting& s) { s.Version = "1.3.0-rc1"; }},
        {"marker with another checksum", [](const fs::path& c, BuildSetting&) {
             // Flipping the lowest bit guarantees a different checksum while the version still
             // matches.
             WriteAll(c / "marker.json", MarkerText("1.3.0", CRC32::CalculateCRC32(ReadAll(c / "build/app.js")) ^ 1u));
         }},
        {"app.js changed in the copy", [](const fs::path& c, BuildSetting&) { WriteAll(c / "build/app.js", "tampered();"); }},
        {"app.js missing in the copy", [](const fs::path& c, BuildSetting&) { fs::remove(c / "build/app.js"); }},
        {"no marker", [](const fs::path& c, BuildSetting&) { fs::remove(c / "marker.json"); }},
        {"marker not JSON", [](const fs::path& c, BuildSetting&) { WriteAll(c / "marker.json", "version=1.3.0"); }},
        {"marker not an object", [](const fs::path& c, BuildSetting&) { WriteAll(c / "marker.json", "[\"1.3.0\", 1]"); }},
        {"checksum as text", [](const fs::path& c, BuildSetting&) {
             // The digits are right but stand in quotes; a checksum that is not a JSON number does
             // not count.
             WriteAll(c / "marker.json",
                      "{\"version\": \"1.3.0\", \"checksum\": \"" +
                          std::to_string(CRC32::CalculateCRC32(ReadAll(c / "build/app.js"))) + "\"}");
         }},
        {"negative checksum", [](const fs::path& c, BuildSetting&) {
             // This number lies outside the unsigned 32-bit range; converted without a check, -1
             // would turn into 4294967295.
             WriteAll(c / "marker.json", "{\"version\": \"1.3.0\", \"checksum\": -1}");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases may have changed the version, so the setting and the copy both go back to
        // a known state before the first start.
        setting = BuildSetting{};
        fs::remove_all(copy);
        Start();
        // Both edits would survive a start with a valid marker, as the test above shows, so their
        // disappearance proves that the folder was deleted and not just completed.
        WriteAll(copy / "extra.txt", "stale");
        WriteAll(copy / "index.html", "edited copy");
        c.change(copy, setting);

        const auto processor = Start();
        EXPECT_EQ(processor->UIResourcesFolder(), copy.string());
        EXPECT_FALSE(fs::exists(copy / "extra.txt"));
        EXPECT_EQ(ReadAll(copy / "index.html"), ReadAll(packaged / "index.html"));
        EXPECT_EQ(ReadAll(copy / "build/app.js"), ReadAll(packaged / "build/app.js"));
        EXPECT_EQ(ReadAll(copy / "marker.json"), ExpectedMarker());
    }
}

TEST_F(PageCopyTest, WithoutAppJsNoMarkerIsWrittenSoTheNextStartCopiesAgain) {
    // The marker needs the checksum of app.js. Without that file the other page files are still
    // copied, but the next start finds no marker, deletes the copy and copies again, which the
    // loss of extra.txt shows.
    fs::remove(packaged / "build/app.js");
    Start();
    EXPECT_TRUE(fs::exists(copy / "index.html"));
    EXPECT_FALSE(fs::exists(copy / "marker.json"));
    WriteAll(copy / "extra.txt", "stale");
    const auto processor = Start();
    EXPECT_FALSE(fs::exists(copy / "extra.txt"));
    EXPECT_FALSE(fs::exists(copy / "marker.json"));
    EXPECT_EQ(processor->UIResourcesFolder(), copy.string());
}

TEST_F(PageCopyTest, UseInternalUIServesThePackagedFolder) {
    setting.UseInternalUI = true;
    const auto processor = Start();
    EXPECT_EQ(processor->UIResourcesFolder(), packaged.string());
    EXPECT_EQ(ReadAll(copy / "marker.json"), ExpectedMarker());  // the copy is still kept up to date
    WriteAll(copy / "index.html", "edited copy");
    const auto served = Serve(*processor, "qvui://UserInterface/index.html");
    EXPECT_EQ(served->successes, 1);
    EXPECT_EQ(served->body, ReadAll(packaged / "index.html"));
    EXPECT_EQ(served->mimeType, "text/html");
    EXPECT_EQ(served->cacheTime, 600);
    // File addresses are accepted only below the folder in use, so the copy is refused here and
    // the packaged page is served.
    EXPECT_EQ(Serve(*processor, "file://" + (copy / "index.html").string())->failures, 1);
    EXPECT_EQ(Serve(*processor, "file://" + (packaged / "index.html").string())->successes, 1);
}

TEST_F(PageCopyTest, AFailedCopyKeepsThePackagedFolderInUse) {
    // A plain file in place of the data folder makes creating anything below it fail, whatever
    // rights the test runs with.
    WriteAll(dir / "data", "a file where the data folder should be");
    engine::LogCapture log;
    const auto processor = Start();
    EXPECT_EQ(processor->UIResourcesFolder(), packaged.string());
    EXPECT_EQ(processor->CacheTime(), 600);
    const auto lines = log.Texts(engine::LogLevel::Info);
    ASSERT_EQ(lines.size(), 1u);
    // Calling rfind with position 0 tests for a prefix. The size check after it asks for some
    // exception text without fixing its wording.
    EXPECT_EQ(lines[0].rfind("Validation of persistent UI failed, using internal UI instead. Exception: ", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), std::string("Validation of persistent UI failed, using internal UI instead. Exception: ").size());
    EXPECT_EQ(Serve(*processor, "qvui://UserInterface/styles/app.css")->body, ReadAll(packaged / "styles/app.css"));
}

// A full disk while the marker or a page file is written: nothing half-written stays behind (no
// ".part" file, no marker), and the next start copies again.
TEST_F(PageCopyTest, AWriteCutShortLeavesNoPartFileAndTheNextStartCopiesAgain) {
    for (const char* failing : {"marker.json", "app.js"}) {
        SCOPED_TRACE(failing);
        fs::remove_all(copy);
        // The hook returns an errno value to make a step of an atomic write fail, or 0 to let it
        // go on. Here the Sync step fails with ENOSPC for one file name; writes to other names are
        // not disturbed.
        engine::AtomicFileWriter::SetFaultHookForTesting([failing](engine::AtomicFileWriter::Step step, const fs::path& target) {
            return step == engine::AtomicFileWriter::Step::Sync && target.filename() == failing ? ENOSPC : 0;
        });
        {
            engine::LogCapture log;
            const auto processor = Start();
            EXPECT_TRUE(log.Contains("No space left on device"));
        }
        // The hook is set through a static function and would otherwise also fail the second
        // start, which has to succeed.
        engine::AtomicFileWriter::SetFaultHookForTesting({});
        if (fs::exists(copy)) {
            for (const auto& file : FilesBelow(copy)) {
                EXPECT_EQ(file.find(".part"), std::string::npos) << file;
                EXPECT_NE(file, "marker.json");
            }
        }
        const auto processor = Start();
        EXPECT_EQ(processor->UIResourcesFolder(), copy.string());
        EXPECT_EQ(ReadAll(copy / "marker.json"), ExpectedMarker());
    }
}

TEST_F(PageCopyTest, AMissingPageFolderIsLoggedAndNothingIsCopied) {
    fs::remove_all(packaged);
    engine::LogCapture log;
    const auto processor = Start();
    EXPECT_EQ(log.Texts(engine::LogLevel::Error), std::vector<std::string>{"Unable to find UI folder!"});
    EXPECT_EQ(processor->CacheTime(), 600);
    EXPECT_FALSE(fs::exists(dir / "data"));
    EXPECT_EQ(Serve(*processor, "qvui://UserInterface/index.html")->failures, 1);
}

TEST_F(PageCopyTest, ALinkLeavingThePackagedFolderIsNotCopied) {
    // One link leads outside the packaged folder and one stays inside: the target decides, not the
    // fact that it is a link.
    fs::create_symlink(kUIFixtures / "secret.txt", packaged / "leak.txt");
    fs::create_symlink(packaged / "index.html", packaged / "alias.html");
    Start();
    EXPECT_FALSE(fs::exists(copy / "leak.txt"));
    EXPECT_EQ(ReadAll(copy / "alias.html"), ReadAll(packaged / "index.html"));
}

TEST_F(PageCopyTest, ThePackagedFolderIsChosenByPlatform) {
    // Windows, macOS and iPhone players take UserInterface inside the data path; the editors and
    // the Linux player take the folder named by UserInterfaceFiles beside it. The text in from.txt
    // tells which one was copied.
    const fs::path data = dir / "app" / "resources";
    setting.UserInterfaceFiles = "pagesources";
    CopyTree(kPageFixture, data / "UserInterface");
    WriteAll(data / "UserInterface" / "from.txt", "player folder");
    CopyTree(kPageFixture, dir / "app" / "pagesources");
    WriteAll(dir / "app" / "pagesources" / "from.txt", "editor folder");
    const std::pair<RuntimePlatform, const char*> cases[] = {
        {RuntimePlatform::WindowsPlayer, "player folder"}, {RuntimePlatform::OSXPlayer, "player folder"},
        {RuntimePlatform::IPhonePlayer, "player folder"},  {RuntimePlatform::WindowsEditor, "editor folder"},
        {RuntimePlatform::OSXEditor, "editor folder"},     {RuntimePlatform::LinuxPlayer, "editor folder"},
        {RuntimePlatform::LinuxEditor, "editor folder"},
    };
    for (const auto& [platform, from] : cases) {
        SCOPED_TRACE(from);
        // Both folders have the same app.js and version, so a copy left from the previous platform
        // would pass as valid and keep its old from.txt.
        fs::remove_all(copy);
        auto s = Settings();
        s.platform = platform;
        s.packagedFolder.clear();
        // The trailing slash matters: parent_path of a path ending in resources/ is resources
        // itself, yet the editor folder beside it must still be found.
        s.applicationDataPath = data.string() + "/";
        StaticUIAssetsProcessor processor(s);
        EXPECT_EQ(ReadAll(copy / "from.txt"), from);
    }
}

// The packed page files of the phone build, read through the packed-asset index "uiIndex.json".
class PackedPageCopyTest : public PageCopyTest {
protected:
    // The root is set through a static function, so the destructor replaces it to keep the packed
    // fixture from reaching later tests.
    PackedPageCopyTest() { InternalFileHandle::SetPackedAssetsRoot(kPackedFixture.string()); }
    ~PackedPageCopyTest() override { InternalFileHandle::SetPackedAssetsRoot(""); }

    StaticUIAssetsProcessor::Settings PackedSettings() const {
        auto s = Settings();
        s.platform = RuntimePlatform::Android;
        s.cachedPaths = nullptr;
        s.packagedFolder.clear();
        return s;
    }
};

TEST_F(PackedPageCopyTest, CopiesPackedFilesSkippingHiddenAndNotesAndSwitchesToTheCopy) {
    // UseInternalUI makes no difference here once the copy succeeds, unlike with the LinuxPlayer
    // settings, where it selects the packaged folder.
    for (bool useInternalUI : {false, true}) {
        SCOPED_TRACE(useInternalUI);
        fs::remove_all(dir / "data");
        setting.UseInternalUI = useInternalUI;
        StaticUIAssetsProcessor processor(PackedSettings());
        EXPECT_FALSE(processor.UseInternalPath());
        EXPECT_EQ(processor.UIResourcesFolder(), copy.string());
        EXPECT_EQ(FilesBelow(copy), (std::vector<std::string>{"build/app.js", "index.html", "marker.json", "styles/app.css"}));
        EXPECT_FALSE(fs::exists(copy / ".cache"));
        EXPECT_FALSE(fs::exists(copy / "notes.md"));
        const fs::path packedPage = kPackedFixture / "UserInterface";
        EXPECT_EQ(ReadAll(copy / "build/app.js"), ReadAll(packedPage / "build/app.js"));
        EXPECT_EQ(ReadAll(copy / "marker.json"),
                  MarkerText("1.3.0", CRC32::CalculateCRC32(ReadAll(packedPage / "build/app.js"))));
    }
}

TEST_F(PackedPageCopyTest, WithoutACopyPageFilesAreServedFromThePackedAssets) {
    WriteAll(dir / "data", "a file where the data folder should be");
    StaticUIAssetsProcessor processor(PackedSettings());
    ASSERT_TRUE(processor.UseInternalPath());
    EXPECT_EQ(processor.UIResourcesFolder(), "UserInterface");
    EXPECT_EQ(processor.GetUIAssetPath("qvui://UserInterface/styles/app.css"), "UserInterface/styles/app.css");
    const auto served = Serve(processor, "qvui://UserInterface/styles/app.css");
    EXPECT_EQ(served->successes, 1);
    EXPECT_EQ(served->body, ReadAll(kPackedFixture / "UserInterface/styles/app.css"));
    EXPECT_EQ(served->mimeType, "text/css");
    // A step up, a folder, a missing name and a file address. The last names a page that does
    // exist on disk, so it is refused for its form and not for absence.
    const std::string refused[] = {"qvui://UserInterface/../uiIndex.json", "qvui://UserInterface/styles",
                                   "qvui://UserInterface/missing.css",
                                   "file://" + (kPackedFixture / "UserInterface/index.html").string()};
    for (const std::string& url : refused) {
        EXPECT_FALSE(processor.GetUIAssetPath(url).has_value()) << url;
        EXPECT_EQ(Serve(processor, url)->failures, 1) << url;
    }
}

TEST_F(PackedPageCopyTest, APackedBuildWithoutThePageFolderIsLogged) {
    auto s = PackedSettings();
    // Passing a CachedAssetsPath in place of null changes where the processor looks; with this one
    // it finds no page folder, logs that once and copies nothing.
    s.cachedPaths = std::make_shared<const CachedAssetsPath>("", true);
    engine::LogCapture log;
    StaticUIAssetsProcessor processor(s);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error), std::vector<std::string>{"Unable to find UI folder!"});
    EXPECT_FALSE(fs::exists(dir / "data"));
}

} // namespace
} // namespace qv::testing
