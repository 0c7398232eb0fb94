/*
 * Runs the three commands that load voices and checks the records they report: one command for a
 * voice folder, one for the voices of the device and one for those of a cloud provider.
 * RunCommand() attaches a handler, runs the load on the stage and returns the reports in order,
 * which the tests compare with tables. Install() writes the folder for the first command, while
 * the other two start from a root meta and give each listed voice a meta of its own. The save
 * path, wrapper factory, time-out and provider configuration are static state, so the tests put
 * them back.
 */
#include "speech/LoadCloudTTSCommand.h"
#include "speech/LoadNativeTTSCommand.h"
#include "platform/desktop/DesktopNativeTTSWrapper.h"
#include "speech/LoadVoiceCommand.h"

#include "CloudPeer.h"
#include "VoiceTestSupport.h"
#include "content/VoiceContent.h"
#include "speech/CalyraAndroidTTS.h"
#include "speech/MerlaTTS.h"
#include "speech/NativeTTS.h"
#include "speech/SampleTTS.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace qv::testing;

// The record may be null, so an empty report and no report at all are different outcomes.
struct Report {
    std::string id;
    std::shared_ptr<ContentBase> record;
};

// Runs a command to its end and collects what it reports.
std::vector<Report> RunCommand(VoiceStage& stage, ContentLoadCommand<ContentBase>& command, double seconds = 20.0) {
    std::vector<Report> reports;
    // Attached before the load starts, so a report made right away is not lost.
    command.ContentLoadedCompletionHandler(
        [&](const std::string& id, std::shared_ptr<ContentBase> record, ContentLoadType type, LoadPriority) {
            EXPECT_EQ(type, ContentLoadType::Voice);
            reports.push_back({id, std::move(record)});
        });
    EXPECT_TRUE(stage.Run(command.LoadContent(), seconds));
    // IsActive is still true after the load, so it does not tell whether a command has finished.
    EXPECT_TRUE(command.IsActive);
    return reports;
}

// A voice folder below the local voices folder, as a download installs it.
struct Installed {
    fs::path meta;
    std::shared_ptr<ContentFile> file;
};

Installed Install(const fs::path& folder, const engine::Json& meta, const std::vector<std::string>& icons,
                  ContentLocation location) {
    Installed installed;
    installed.meta = WriteVoiceFolder(folder, meta, icons);
    // The id comes from the meta, or is empty if the meta has none. The checksum goes in as text
    // and comes out of an invalid record as the number 1234.
    installed.file = std::make_shared<ContentFile>(std::make_shared<NormalFileHandle>(installed.meta.string()),
                                                   meta.value("id", ""), "1234");
    // The location is set by hand and not taken from the folder, so a test can call a voice
    // built-in although it lies below the local voices folder.
    installed.file->SetContentLocation(location);
    return installed;
}

// The icon is only named here; a caller gets a voice without its icon by leaving the file out of
// the list for Install().
engine::Json EngineMeta(const std::string& engineName) {
    return {{"id", "voice.calyra.en-us"}, {"engine", engineName}, {"name", "Ava"},     {"gender", "female"},
            {"language", "en-US"},        {"icon", "icon.png"},   {"voice", "ava.wav"}, {"variations", engine::Json::array()}};
}

class VoiceLoadCommandTest : public ::testing::Test {
protected:
    // Voices() resolves below this path, which keeps the folders that a failed load deletes inside
    // the temporary directory.
    void SetUp() override { FilePaths::SetApplicationSavePath((stage.dir.Root() / "save").string()); }
    void TearDown() override { FilePaths::Reset(); }
    fs::path Voices() const { return FilePaths::LocalVoicesPath(); }

    VoiceStage stage;
};

TEST_F(VoiceLoadCommandTest, AnEmbeddedEngineVoiceBecomesARecord) {
    const Installed ava = Install(Voices() / "ava", EngineMeta("calyra"), {"icon.png"}, ContentLocation::DocumentsPath);
    LoadVoiceCommand command(nullptr, nullptr, ava.file, EngineMeta("calyra"), LoadPriority::Normal);
    const auto reports = RunCommand(stage, command);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, "voice.calyra.en-us");
    const auto record = std::dynamic_pointer_cast<VoiceContent>(reports[0].record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->LoadLocation, ContentLocation::DocumentsPath);
    // The engine name in the meta picks the class of the voice, while the location above is
    // carried over from the file.
    EXPECT_NE(std::dynamic_pointer_cast<CalyraAndroidTTS>(record->Voice()), nullptr);
}

TEST_F(VoiceLoadCommandTest, AVoiceThatCannotStart) {
    struct Case {
        const char* what;
        std::string engineName;
        std::vector<std::string> icons;
        ContentLocation location;
        bool invalidRecord; // else: nothing reported and the voice's folder gone
    };
    // Where a failed voice came from decides what happens to it, not why it failed. A downloaded
    // one is deleted with its folder and not reported; a built-in one stays on disk and is
    // reported as invalid.
    const std::vector<Case> cases = {
        {"downloaded engine voice without its icon", "calyra", {}, ContentLocation::DocumentsPath, false},
        {"downloaded voice of an unknown engine", "tessaro", {"icon.png"}, ContentLocation::DocumentsPath, false},
        {"built-in sample voice without its lip-sync file", "sample", {"icon.png"}, ContentLocation::BuiltinPath, true},
        {"built-in voice without an engine", "", {"icon.png"}, ContentLocation::BuiltinPath, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, v0 to v3, so a deletion in one cannot affect the check in
        // another.
        const fs::path folder = Voices() / ("v" + std::to_string(n++));
        engine::Json meta = EngineMeta(c.engineName);
        // An empty name in the table means a meta with no engine key, not one with an empty value.
        if (c.engineName.empty()) meta.erase("engine");
        const Installed voice = Install(folder, meta, c.icons, c.location);
        LoadVoiceCommand command(nullptr, nullptr, voice.file, meta, LoadPriority::Normal);
        const auto reports = RunCommand(stage, command);
        if (!c.invalidRecord) {
            EXPECT_TRUE(reports.empty());
            EXPECT_FALSE(fs::exists(folder));
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        const auto* invalid = dynamic_cast<InvalidContent*>(reports[0].record.get());
        ASSERT_NE(invalid, nullptr);
        EXPECT_EQ(invalid->LoadLocation, ContentLocation::BuiltinPath);
        EXPECT_EQ(invalid->CRC32Checksum, 1234u);
        EXPECT_TRUE(fs::exists(folder));
    }

    // A meta lying directly in a content root never takes the root with it; nor one outside them.
    for (const fs::path& folder : {Voices(), stage.dir.Root() / "elsewhere"}) {
        // Without its icon this voice fails like the first case, which deleted the whole folder.
        // Here that folder is the voices root itself or one outside the content roots, so deleting
        // it could take unrelated files along.
        const Installed loose = Install(folder, EngineMeta("calyra"), {}, ContentLocation::DocumentsPath);
        LoadVoiceCommand command(nullptr, nullptr, loose.file, EngineMeta("calyra"), LoadPriority::Normal);
        EXPECT_TRUE(RunCommand(stage, command).empty());
        EXPECT_TRUE(fs::exists(loose.meta)) << folder;
    }

    // No meta, or no file: reported empty under the file's id.
    LoadVoiceCommand noMeta(nullptr, nullptr,
                            Install(Voices() / "nometa", EngineMeta("calyra"), {}, ContentLocation::DocumentsPath).file,
                            nullptr, LoadPriority::Normal);
    // Unlike a downloaded voice that cannot start, a load without meta does report once, with a
    // null record, so a handler has to check the record before using it.
    const auto reports = RunCommand(stage, noMeta);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].record, nullptr);
}

// A device whose voices are a given list; ready at once or never.
class ListedDevice : public NativeTTSWrapper {
public:
    ListedDevice(std::vector<VoiceInfo> voices, bool ready) : voices_(std::move(voices)), ready_(ready) {}
    // Fixed on construction, so a device built with false keeps a command waiting until its
    // time-out.
    bool IsInitialized() const override { return ready_; }
    std::vector<VoiceInfo> ListVoices() const override { return voices_; }
    void Speak(const std::string&, const std::string&, const std::string&, CompletedListener listener) override {
        listener(false, "", 0, 0, 0);
    }

private:
    std::vector<VoiceInfo> voices_;
    bool ready_;
};

// The name goes into both id and engine, so "native" gives "root.native". Sample texts are keyed
// by bare language, with none for German or English.
engine::Json RootMeta(const std::string& engineName) {
    return engine::Json::parse(R"({"id": "root.)" + engineName + R"(", "engine": ")" + engineName + R"(",
        "provider": "Merla", "sampletexts": {"fr": "Comment je sonne ?", "sv": "Hur låter jag?"},
        "variations": [{"id": "deep", "pitch": -200}], "icon": "service.png"})");
}

TEST_F(VoiceLoadCommandTest, DeviceVoicesOneRecordEach) {
    LoadNativeTTSCommand::SetWrapperFactory([] {
        return std::make_shared<ListedDevice>(
            std::vector<VoiceInfo>{VoiceInfo(engine::Json{{"name", "fr-ca-x"}, {"language", "fr-CA"}, {"gender", "female"}}),
                                   VoiceInfo(engine::Json{{"name", "sv-x"}, {"language", "sv"}}),
                                   VoiceInfo(engine::Json{{"name", "de-x"}, {"language", "de-DE"}, {"gender", "male"}})},
            true);
    });
    auto root = std::make_shared<NormalFileHandle>((stage.dir.Root() / "device.voicemeta").string());
    LoadNativeTTSCommand command(LoadPriority::Normal, root, RootMeta("native"), ContentLocation::BuiltinPath);
    EXPECT_EQ(command.ID(), "root.native");
    const auto reports = RunCommand(stage, command);
    // Put back before the assertions, since a failed ASSERT leaves the test at once and the
    // factory would stay set for later tests.
    LoadNativeTTSCommand::SetWrapperFactory(nullptr);

    ASSERT_EQ(reports.size(), 3u);
    // fr-CA drops its region and takes the text under fr; de-DE finds none and gets the English
    // default.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"fr-ca-x", "Comment je sonne ?"}, {"sv-x", "Hur låter jag?"}, {"de-x", "How do I sound?"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[i].id, expected[i].first);
        const auto record = std::dynamic_pointer_cast<VoiceContent>(reports[i].record);
        ASSERT_NE(record, nullptr);
        EXPECT_NE(std::dynamic_pointer_cast<NativeTTS>(record->Voice()), nullptr);
        const engine::Json& meta = record->GetVoiceMetaData();
        EXPECT_EQ(meta["sampletext"], expected[i].second);
        EXPECT_EQ(meta["name"], expected[i].first);
        // The listed voices have no file of their own, so every record points to the handle of the
        // root.
        EXPECT_EQ(record->FilePath, root);
        EXPECT_NE(record->GetVoiceEffects(std::string("deep")), nullptr);
    }
    std::vector<std::string> keys;
    const engine::Json meta = std::dynamic_pointer_cast<VoiceContent>(reports[2].record)->GetVoiceMetaData();
    for (auto it = meta.begin(); it != meta.end(); ++it) keys.push_back(it.key());
    // The keys come back in the order they were inserted. engine, provider and the sampletexts
    // table are not passed on; a voice gets just the one text chosen for it.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "gender", "language", "sampletext", "name", "checksum", "variations", "icon"}));
    // The listing gave this voice no gender.
    EXPECT_EQ(std::dynamic_pointer_cast<VoiceContent>(reports[1].record)->Voice()->Gender(), "neutral");
}

TEST_F(VoiceLoadCommandTest, ADeviceThatNeverStartsGivesNoVoicesAfterItsTimeOut) {
    // The device does list a voice, so the empty result comes from its never being ready.
    LoadNativeTTSCommand::SetWrapperFactory(
        [] { return std::make_shared<ListedDevice>(std::vector<VoiceInfo>{VoiceInfo("x", "en", "male", "X")}, false); });
    const double saved = LoadNativeTTSCommand::InitializeTimeoutSeconds;
    LoadNativeTTSCommand::InitializeTimeoutSeconds = 0.3;
    LoadNativeTTSCommand command(LoadPriority::Normal, nullptr, RootMeta("native"), ContentLocation::BuiltinPath);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunCommand(stage, command, 5.0).empty());
    // Three seconds is less than the five the run may take, so the shortened time-out must have
    // ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    LoadNativeTTSCommand::InitializeTimeoutSeconds = saved;
    LoadNativeTTSCommand::SetWrapperFactory(nullptr);
}

TEST_F(VoiceLoadCommandTest, WithoutAnInstalledWrapperThereAreNoDeviceVoices) {
    LoadNativeTTSCommand::SetWrapperFactory(nullptr);
    LoadNativeTTSCommand command(LoadPriority::Normal, nullptr, RootMeta("native"), ContentLocation::BuiltinPath);
    // Without a factory the command still has to finish, with nothing reported.
    EXPECT_TRUE(RunCommand(stage, command, 5.0).empty());
}

TEST_F(VoiceLoadCommandTest, TheRealDeviceServiceListsItsVoices) {
    LoadNativeTTSCommand::SetWrapperFactory([] { return std::make_shared<DesktopNativeTTSWrapper>(); });
    LoadNativeTTSCommand command(LoadPriority::Normal, nullptr, RootMeta("native"), ContentLocation::BuiltinPath);
    const auto reports = RunCommand(stage, command);
    LoadNativeTTSCommand::SetWrapperFactory(nullptr);
    // The list depends on the speech service of the machine, so the test asks for a lower bound
    // and one id, not an exact list.
    EXPECT_GT(reports.size(), 10u);
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const Report& r) { return r.id == "en-us"; }));
}

TEST_F(VoiceLoadCommandTest, CloudVoicesOneRecordEachNamedAfterTheProvider) {
    const std::string key(64, 'k');
    CloudPeer peer(key);
    // Set before the command runs, since the peer serves it as the answer to the listing. The
    // second voice has an empty name and a language without a region.
    peer.listBody = R"({"fonts":[{"id":"m-1","name":"Mila","gender":"F","lang":"fr-FR"},
                                 {"id":"m-2","name":"","gender":"M","lang":"sv"}]})";
    MerlaTTS::Configure({peer.Host(), peer.Host(), false, key, 10.0});

    EXPECT_EQ(LoadCloudTTSCommand::GetProviderFromMeta(RootMeta("cloud")), CloudTTSProvider::Merla);
    // The provider is matched by exact case, so a lower-case name gives None, just as an absent
    // one does.
    EXPECT_EQ(LoadCloudTTSCommand::GetProviderFromMeta(engine::Json{{"provider", "merla"}}), CloudTTSProvider::None);
    EXPECT_EQ(LoadCloudTTSCommand::GetProviderFromMeta(engine::Json::object()), CloudTTSProvider::None);

    LoadCloudTTSCommand command(LoadPriority::Normal, nullptr, RootMeta("cloud"), ContentLocation::DocumentsPath);
    EXPECT_EQ(command.provider, CloudTTSProvider::Merla);
    const auto reports = RunCommand(stage, command);
    ASSERT_EQ(reports.size(), 2u);
    // The provider is added to the name in brackets, and an empty name is first replaced by the
    // id, which gives "m-2(Merla)". F and M become female and male.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> expected = {
        {"m-1", "Mila(Merla)", "female", "Comment je sonne ?"}, {"m-2", "m-2(Merla)", "male", "Hur låter jag?"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [id, name, gender, sample] = expected[i];
        EXPECT_EQ(reports[i].id, id);
        const auto record = std::dynamic_pointer_cast<VoiceContent>(reports[i].record);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Name, name);
        EXPECT_EQ(record->Voice()->Gender(), gender);
        EXPECT_EQ(record->GetVoiceMetaData()["sampletext"], sample);
        EXPECT_EQ(record->LoadLocation, ContentLocation::DocumentsPath);
    }

    // A provider written in lower case is none: no listing, no voices.
    engine::Json lower = RootMeta("cloud");
    lower["provider"] = "merla";
    LoadCloudTTSCommand none(LoadPriority::Normal, nullptr, lower, ContentLocation::DocumentsPath);
    EXPECT_TRUE(RunCommand(stage, none).empty());
    // Still the one request of the first command, so nothing is sent when the provider is None.
    EXPECT_EQ(peer.listRequests, 1);
    // The peer ends with this test, so the static configuration must not go on pointing to it.
    MerlaTTS::Configure({});
}

} // namespace
} // namespace qv
