// The ".quor" package and the printable script through the library's own requests: the platform's
// dialogs are a fake that answers later, like a dialog; the archive is judged by unzip.
#include "render/IFileHandler.h"
#include "render/ManuscriptExtensions.h"

#include "content/ActorContent.h"
#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Loop.h"
#include "engine/MainThread.h"
#include "engine/Scene.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/files/FilePaths.h"
#include "host/startup/JSPromise.h"
#include "host/startup/IContentManager.h"
#include "host/files/NormalFileHandle.h"
#include "host/files/NormalFileWrapper.h"
#include "manuscript/IExternalCharacterLibrary.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/UpdatePacket.h"
#include "native/tests/MediaProbe.h"
#include "tools/builtin_content/BuiltinContent.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;
using native::mediaprobe::Quote;
using native::mediaprobe::Shell;
using Json = engine::Json;

// A file that cannot be opened reads as an empty string rather than as an error, so a test that
// cares whether the file is there checks that separately.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An ofstream does not create folders, so the parents are made first. An existing file is
// replaced, which StateSize uses to rewrite a package in place.
void WriteAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Keys are paths relative to the root with forward slashes, and the map is sorted, so two
// snapshots compare equal whatever order the directory is walked in. Only names and bytes count:
// write times and empty folders do not show up. A root that does not exist gives an empty map.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Links are taken as well as files, so a link that an import left behind would appear as
        // an extra key even if its target is a folder or nothing.
        if (item.is_regular_file() || item.is_symlink()) files[fs::relative(item.path(), root).generic_string()] = ReadAll(item.path());
    }
    return files;
}

// Answers on a later frame with the paths set here, and remembers what it was asked.
class FakeDialogs : public IFileHandler {
public:
    // The test sets these before it makes a request. An empty path stands for a cancelled dialog,
    // and the message is passed on with whatever path is set.
    std::string savePath, openPath, message = "picked";
    std::vector<std::string> asked;
    std::string FilePath() const override { return savePath; }
    FileAction SaveFile(const std::string&, const std::string&, const std::string&) override { return nullptr; }
    FileAction ShareFile(const std::string&, const std::string&) override { return nullptr; }
    void BrowseFiles(const std::string& title, const std::string& name, const std::string& folder, const std::string& extension,
                     DialogCallback onDone) override {
        // The folder differs from one run to the next, so only its presence is noted. An export of
        // the template gives "save Quorvane AMorningVisit quor folder".
        asked.push_back("save " + title + " " + name + " " + extension + " " + (folder.empty() ? "no folder" : "folder"));
        // The path and message are copied at the time of the request, so changing the fields
        // afterwards affects only later requests.
        engine::MainThread::Post([onDone, path = savePath, m = message] { onDone(path, m); });
    }
    void OpenFile(const std::string& title, const std::string& folder, const std::vector<std::string>& filters,
                  DialogCallback onDone) override {
        // One filter is expected. Any other number is recorded as "?", which makes the comparison
        // in the test fail visibly.
        asked.push_back("open " + title + " " + (filters.size() == 1 ? filters[0] : "?") + " " + (folder.empty() ? "no folder" : "folder"));
        engine::MainThread::Post([onDone, path = openPath, m = message] { onDone(path, m); });
    }
};

class RecordingCharacters : public IExternalCharacterLibrary {
public:
    std::vector<std::pair<std::string, std::string>> added;
    bool HasCharacterFile(const std::string&) override { return false; }
    void AddCharacterFileExternal(const FileHandlePtr& file, const FileHandlePtr& thumbnail) override {
        // The bytes are read during the call, so the record stays good after the import has
        // removed its unpacked files. A missing thumbnail is recorded as an empty string.
        added.emplace_back(ReadAll(file->FullName()), thumbnail ? ReadAll(thumbnail->FullName()) : "");
    }
};

// A catalogue of one custom character and one stock actor.
class OneCharacterCatalogue : public IContentManager<ContentBase> {
public:
    // The map owns the records. GetContentData hands out plain pointers into it, which hold only
    // as long as the record stays in the map.
    std::map<std::string, std::unique_ptr<ContentBase>> records;
    bool IsLoadingContent() const override { return false; }
    void UpdateDatabase(std::shared_ptr<DatabaseUpdateObject<ContentBase>>) override {}
    void GetContentAsJSON(const std::string&, std::function<void(const engine::Json&)>) override {}
    bool ContainsContent(const std::string& id) const override { return records.count(id) > 0; }
    ContentBase* GetContentData(const std::string& id) const override {
        auto it = records.find(id);
        return it == records.end() ? nullptr : it->second.get();
    }
    void UnloadContentInstance(const std::string&) override {}
    void RemoveContentData(const std::string&) override {}
    bool DatabaseReady() const override { return true; }
    ContentState RequestContentStatus(const std::string&) const override { return ContentState{}; }
    // Completes at once with no instance: the tests look at documents and files, so nothing has to
    // be built from the content.
    void InstantiateContent(ManuscriptLoadState*, const std::string&, InstanceCallback onComplete) override { onComplete(nullptr); }
    void CheckForLeakedContent() override {}
    void RegisterContentAddedEvent(ContentAddedDelegate) override {}
    void RegisterContentRemovedEvent(ContentRemovedDelegate) override {}
    void ApplicationBecameActive() override {}
    void ApplicationResignedActive() override {}
    void ApplicationTerminated() override {}
};

// One id plays three parts: the document's "id", the stem of its .quordoc and .png files, and the
// name of the folder with its media.
const std::string kId = "7a7a7a7a-1111-4222-8333-444455556666";
const std::string kLine = "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c72";  // the template's first line

// An unknown path is a non-fatal failure: the test is marked as failed, but the caller goes on
// with an empty string.
std::string Builtin(const std::string& path) {
    for (const auto& file : tools::BuiltinContent::Files()) {
        if (file.path == path) return std::string(file.bytes.begin(), file.bytes.end());
    }
    ADD_FAILURE() << "no built-in " << path;
    return {};
}

// A 16-bit mono WAV of n silent samples.
std::string Wav(int n) {
    std::string b = "RIFF";
    // Both helpers write the low byte first, as WAV requires, whatever the byte order of the
    // machine.
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF); };
    auto put16 = [&](std::uint16_t v) { b += char(v & 0xFF); b += char(v >> 8); };
    // The RIFF size leaves out its own first 8 bytes. For n = 1600 the data is 3200 bytes, the
    // field says 3236 and the whole file has 3244.
    put32(36 + 2 * n);
    b += "WAVEfmt ";
    // In order: length of the format block, PCM, one channel, 16000 samples a second, 32000 bytes
    // a second (16000 samples of 2 bytes), 2 bytes per sample frame, 16 bits. A change of the rate
    // has to change the byte rate too.
    put32(16); put16(1); put16(1); put32(16000); put32(32000); put16(2); put16(16);
    b += "data";
    put32(2 * n);
    b += std::string(2 * n, '\0');
    return b;
}

// Everything the fixture writes lies under base, so a snapshot of base shows a stray file in the
// store, the cache or beside them, and one remove_all clears it. The services are real except for
// the dialogs, the character library and the catalogue.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new Guid per test keeps runs that go on at the same time out of each other's folders.
        base = fs::temp_directory_path() / ("package-" + engine::Guid::NewGuid().ToString('N'));
        root = base / "store";
        cache = base / "cache";
        fs::create_directories(root);
        fs::create_directories(cache);
        FilePaths::SetTemporaryCachePath(cache.string());

        // The built-in template as a manuscript of the store, with a recorded line and a picture,
        // and a custom character in its scene and in two of its lines.
        Json doc = Json::parse(Builtin("Content/plots/template.welcome.quordoc"));
        doc["id"] = kId;
        // The recording is described in three places that have to agree: this list, the isRecorded
        // flag on the instruction below, and the file named after kLine in the manuscript's
        // folder.
        doc["voicerecordings"] = Json::array({kLine});
        // A reference, so the edits below go into doc itself and are in the text that dump writes.
        Json& instructions = doc["contents"]["instructions"];
        // The indices 0, 2 and 7 rely on the order of instructions in the built-in template and
        // have to follow if that changes. The sailor is used three times on purpose: the package
        // must still hold the character once.
        instructions[0]["parameters"]["actor1"] = {{"id", "custom.sailor"}};
        instructions[2]["parameters"]["character"] = {{"id", "custom.sailor"}};
        instructions[2]["parameters"]["isRecorded"] = true;
        instructions[7]["parameters"]["character"] = {{"id", "custom.sailor"}};
        WriteAll(root / (kId + ".quordoc"), doc.dump(2));
        WriteAll(root / (kId + ".png"), Builtin("Content/plots/template.welcome.png"));
        WriteAll(root / kId / (kLine + ".wav"), Wav(1600));
        WriteAll(root / kId / "backdrop.png", Builtin("Content/plots/template.welcome.png"));
        // Plain text is enough here, because the tests only compare the character's bytes.
        WriteAll(base / "characters" / "sailor.qcd", "QCD-sailor");
        WriteAll(base / "characters" / "sailor.png", "PNG-sailor");
        // Write times the package must carry, two seconds apart (the zip clock's step).
        const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
        // A month in the past, so a package that carried the time of packing instead of the file's
        // own would be noticed.
        fs::last_write_time(root / kId / (kLine + ".wav"), when);
        fs::last_write_time(root / kId / "backdrop.png", when + std::chrono::seconds(2));

        // Only the .qcd is handed over. The picture with the same stem beside it is expected in
        // the package as well.
        auto sailor = std::make_unique<ActorContent>(std::make_shared<NormalFileHandle>(base / "characters" / "sailor.qcd"),
                                                     Json{{"General", {{"ID", "custom.sailor"}, {"DisplayName", "Sailor"}}}}, nullptr, 0,
                                                     ContentLocation::DocumentsPath);
        // This flag sets the sailor apart from the stock actor below, for which the expected
        // package has no file.
        sailor->IsCustomCharacter = true;
        catalogue.records["custom.sailor"] = std::move(sailor);
        catalogue.records[tools::BuiltinContent::kMaleActor] = std::make_unique<ActorContent>(
            std::make_shared<NormalFileHandle>(base / "characters" / "stock.qcd"), Json{{"General", {{"ID", "actor.tomas"}}}}, nullptr, 0,
            ContentLocation::BuiltinPath);
        // The provider is global and gets the address of a fixture member, so TearDown has to take
        // it back before the member is destroyed.
        ContentServiceProvider::ProvideContentService(&catalogue);

        store = std::make_unique<NormalFileWrapper>(root.string());
        manager = scene.CreateObject("Library")->AddComponent<ManuscriptManager>();
        manager->ConnectChangeHandlers();
        manager->SetPackageService(&extensions);
        manager->SetCharacterLibrary(&characters);
        stepper.Step(1);
        bool listed = false;
        // The answer comes through the callback while frames are stepped, so SetUp waits for it
        // before it looks the manuscript up.
        manager->ListManuscripts(store.get(), nullptr, nullptr, [&](const Json&) { listed = true; });
        Frames([&] { return listed; });
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use this
        // manuscript without a null check. TearDown still runs.
        ASSERT_NE(manager->GetManuscript(kId), nullptr);
    }
    void TearDown() override {
        // The catalogue and the cache path are global state. Both are reset here so that the next
        // test does not meet a destroyed object or a deleted folder.
        ContentServiceProvider::ProvideContentService(nullptr);
        FilePaths::SetTemporaryCachePath("");
        fs::remove_all(base);
    }

    // Runs the loop until done() holds. Reaching the deadline is not reported, so the caller has
    // to check its condition again afterwards, as ASSERT_TRUE(answer) does.
    template <class F>
    void Frames(F done) {
        // Packing runs on workers: bound the wait by the clock, not by a count of frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            stepper.Step(1);
            // The pause leaves time for the workers and keeps the wait from spinning at full
            // speed.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The called flag tells a refusal from no answer at all, since success is false in both cases.
    struct Completion {
        bool called = false;
        bool success = false;
        Json result;
    };
    // Sends one request through the manager, as a packet, and steps frames until its callback has
    // run. After a timeout the result comes back with called still false.
    Completion Run(UpdatePacketType type, Json token = Json::object()) {
        // Shared with the callback, so an answer that arrives after the deadline still writes to
        // live memory and not to a finished stack frame.
        auto c = std::make_shared<Completion>();
        auto packet = std::make_shared<UpdatePacket>(std::make_shared<Json>(std::move(token)), 0, true, type, std::nullopt,
                                                     [c](bool s, const Json& r, Manuscript*) {
                                                         c->called = true;
                                                         c->success = s;
                                                         c->result = r;
                                                     });
        manager->AddManuscriptAction(packet);
        Frames([&] { return c->called; });
        return *c;
    }

    fs::path base, root, cache;
    FakeDialogs dialogs;
    // Declared after dialogs, whose address it takes. The bounds of 64 entries and 1 MiB per entry
    // are low so that 65 tiny files, or one of 2 MiB, already exceed them.
    ManuscriptExtensions extensions{&dialogs, ManuscriptPackageArchive::Limits{64, 1 << 20, 4 << 20}};
    RecordingCharacters characters;
    OneCharacterCatalogue catalogue;
    std::unique_ptr<NormalFileWrapper> store;
    // Members are destroyed in reverse order, so the stepper, the loop and the scene go before the
    // store, catalogue and services that the manager was given.
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    // Created on an object of the scene. The fixture keeps a plain pointer and does not delete it.
    ManuscriptManager* manager = nullptr;
};

// unzip -l's names, in archive order.
std::vector<std::string> Listed(const fs::path& package) {
    std::vector<std::string> names;
    // This prints one bare name per line, so comparing the whole list also catches a repeated,
    // missing or extra entry.
    std::istringstream lines(Shell("unzip -Z1 " + Quote(package)));
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
}

TEST_F(PackageTest, TheTemplatePackagesInTheLayoutsOrderAndComesBackEqual) {
    const fs::path package = base / "out.quor";
    dialogs.savePath = package.string();
    const Completion exported = Run(UpdatePacketType::Export, {{"id", kId}});
    ASSERT_TRUE(exported.called);
    ASSERT_TRUE(exported.success) << exported.result.dump();
    // The suggested name is the title "A Morning Visit" without its spaces. Comparing the whole
    // list also shows that the dialog was opened just once.
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"save Quorvane AMorningVisit quor folder"});

    // The document comes first, then its picture, its media folder and the custom characters. The
    // sailor appears once although three instructions refer to him.
    EXPECT_EQ(Listed(package), (std::vector<std::string>{kId + ".quordoc", kId + ".png", kId + "/" + kLine + ".wav", kId + "/backdrop.png",
                                                         "customcharacters/sailor.qcd", "customcharacters/sailor.png"}));
    // unzip unpacks each entry and checks its CRC, so the archive is judged by a reader other than
    // the library that wrote it.
    const std::string tested = Shell("unzip -t " + Quote(package));
    EXPECT_NE(tested.find("No errors detected in compressed data"), std::string::npos) << tested;
    // Deflated at a fast level (libzip marks levels 1 and 2 "fast"), with each file's own write time.
    const std::string verbose = Shell("zipinfo -v " + Quote(package));
    // The column spacing is part of the text searched for and must match zipinfo's output exactly.
    EXPECT_NE(verbose.find("compression method:                             deflated"), std::string::npos) << verbose;
    EXPECT_NE(verbose.find("compression sub-type (deflation):               fast"), std::string::npos) << verbose;
    {
        int error = 0;
        zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr);
        zip_stat_t wav, picture;
        ASSERT_EQ(zip_stat(archive, (kId + "/" + kLine + ".wav").c_str(), 0, &wav), 0);
        ASSERT_EQ(zip_stat(archive, (kId + "/backdrop.png").c_str(), 0, &picture), 0);
        // Zip times move in steps of two seconds and both files are rounded the same way, so the
        // gap of two seconds survives exactly, while a single time may be off, as allowed below.
        EXPECT_EQ(picture.mtime - wav.mtime, 2);
        EXPECT_EQ(static_cast<std::int64_t>(wav.size), static_cast<std::int64_t>(fs::file_size(root / kId / (kLine + ".wav"))));
        const auto stamp = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(root / kId / (kLine + ".wav"))));
        EXPECT_LE(std::abs(static_cast<long>(wav.mtime - stamp)), 2L);
        zip_close(archive);
    }

    // Gone from the library: the package brings back the same document, files and character.
    const auto original = Snapshot(root);
    manager->RemoveManuscript(kId);
    // Without this check the comparison below could pass on files that were never removed.
    ASSERT_FALSE(fs::exists(root / (kId + ".quordoc")));
    dialogs.openPath = package.string();
    const Completion imported = Run(UpdatePacketType::Import);
    ASSERT_TRUE(imported.success) << imported.result.dump();
    EXPECT_EQ(imported.result["id"], kId);
    // The store gets back the same names and bytes and nothing more: the character goes to the
    // character library, not into a customcharacters folder here.
    EXPECT_EQ(Snapshot(root), original);
    Manuscript* back = manager->GetManuscript(kId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name, "A Morning Visit");
    EXPECT_EQ(back->WavFiles().size(), 1u);
    EXPECT_EQ(characters.added, (std::vector<std::pair<std::string, std::string>>{{"QCD-sailor", "PNG-sailor"}}));
    EXPECT_EQ(dialogs.asked.back(), "open Quorvane quor folder");
    EXPECT_TRUE(fs::is_empty(cache)) << "the unpack folder goes";
}

TEST_F(PackageTest, CancelledOrFailingDialogsAndArchivesAnswerWithAMessage) {
    // Cancelled: nothing written, the dialog's message passed on.
    dialogs.savePath = "";
    dialogs.message = "cancelled";
    // Optional, so that "no answer yet" differs from an answer of false. It is reset before each
    // further request.
    std::optional<std::pair<bool, std::string>> answer;
    // Called on the extensions directly, not through the manager, to see the exact message handed
    // back.
    extensions.ExportManuscript(*manager->GetManuscript(kId), *store, [&](bool ok, const std::string& m) { answer.emplace(ok, m); });
    Frames([&] { return answer.has_value(); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::make_pair(false, std::string("cancelled")));

    // A place that cannot be written: the caller hears of it.
    answer.reset();
    // The parent folder is left out on purpose: the export has to report the failure and must not
    // create the folder, as checked below.
    dialogs.savePath = (base / "missing-folder" / "x.quor").string();
    extensions.ExportManuscript(*manager->GetManuscript(kId), *store, [&](bool ok, const std::string& m) { answer.emplace(ok, m); });
    Frames([&] { return answer.has_value(); });
    ASSERT_TRUE(answer) << "a write error answers";
    EXPECT_FALSE(answer->first);
    EXPECT_FALSE(answer->second.empty());
    EXPECT_FALSE(fs::exists(base / "missing-folder"));

    answer.reset();
    dialogs.savePath = (base / "missing-folder" / "x.pdf").string();
    extensions.ExportManuscriptAsPDF(*manager->GetManuscript(kId), [&](bool ok, const std::string& m) { answer.emplace(ok, m); });
    Frames([&] { return answer.has_value(); });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->first);
    EXPECT_FALSE(answer->second.empty());

    // A damaged package and a path to nothing: refused, with a message and no files.
    const fs::path into = base / "into";
    // Created beforehand because fs::is_empty throws for a path that does not exist.
    fs::create_directories(into);
    // Starts with the signature of a zip entry but has no central directory, so it looks like a
    // package only at first sight.
    WriteAll(base / "damaged.quor", "PK\x03\x04 but nothing more");
    for (const fs::path& path : {base / "damaged.quor", base / "nothing-here.quor"}) {
        // Declared inside the loop so that each path starts without an answer.
        std::optional<std::tuple<bool, std::string, std::size_t>> imported;
        dialogs.openPath = path.string();
        extensions.ImportManuscript(nullptr, into.string(), [&](bool ok, const std::string& m, std::vector<FileHandlePtr> files) {
            imported.emplace(ok, m, files.size());
        });
        Frames([&] { return imported.has_value(); });
        ASSERT_TRUE(imported) << path;
        EXPECT_FALSE(std::get<0>(*imported)) << path;
        EXPECT_FALSE(std::get<1>(*imported).empty()) << path;
        EXPECT_EQ(std::get<2>(*imported), 0u) << path;
        EXPECT_TRUE(fs::is_empty(into)) << path;
    }

    // Without any dialog service every request is refused at once.
    ManuscriptExtensions none(nullptr);
    answer.reset();
    none.ExportManuscriptAsPDF(*manager->GetManuscript(kId), [&](bool ok, const std::string& m) { answer.emplace(ok, m); });
    // No frames are stepped before this check: the answer has to come during the call itself.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->first);
}

TEST_F(PackageTest, TheScriptOfTheTemplateGoesWhereTheDialogSays) {
    dialogs.savePath = (base / "script.pdf").string();
    JSPromise promise(nullptr);
    manager->ExportManuscriptPDF(kId, promise);
    Frames([&] { return promise.IsResolved(); });
    ASSERT_TRUE(promise.IsResolved());
    ASSERT_TRUE(fs::exists(base / "script.pdf"));
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"save Quorvane AMorningVisit pdf folder"});
    // The option -layout keeps the text of a row together, and the final dash sends it to standard
    // output.
    const std::string text = Shell("pdftotext -layout " + Quote(base / "script.pdf") + " -");
    // No catalogue here: what the catalogue would name is printed by its id.
    for (const char* row : {"A Morning Visit", "SCENE (scene.livingroom)", "music.morninglight starts playing.", "Good morning!",
                            "Did you hear the doorbell?", "sound.doorbell is heard.", "CAMERA is Default"}) {
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    }
    // The other side of the check: a reference that is set must not be printed as if it were
    // missing, and the default camera must not be said to look at anything.
    for (const char* unnamed : {"No scene selected", "\"Nothing\"", "looking at"}) {
        EXPECT_EQ(text.find(unnamed), std::string::npos) << unnamed << "\n" << text;
    }
}

// The documents keep only ids; the script takes the readable names from the catalogue's listing.
TEST(PrintableScriptNames, ReferencesGetTheCataloguesNames) {
    // The entries cover the ways a name can be given. Mira has only a name; the music has its id
    // as name and the readable title in text; Wave has both, and the text "waves" is the one used.
    const engine::Json listing = {
        {"scenes", {{{"id", "s"}, {"name", "Living Room"}, {"locations", {{{"id", "L"}, {"name", "L"}, {"text", "by the sofa"}}}}}}},
        {"characters", {{{"id", "a"}, {"name", "Mira"}}}},
        {"extras", {{{"id", "x"}, {"name", "Neighbour"}}}},
        {"music", {{{"id", "m"}, {"name", "m"}, {"text", "Morning Light"}}}},
        {"sounds", {{{"id", "b"}, {"name", "b"}, {"text", "Doorbell"}}}},
        {"actions", {{{"id", "w"}, {"name", "Wave"}, {"text", "waves"}}}},
        {"expressions", {{{"id", "t"}, {"name", "Talking"}}}}};
    // Both places are present but have empty ids, so there is nothing to look up for them.
    const engine::Json emptyCamera = {{"type", {{"id", 0}, {"name", "Default"}}}, {"position", {{"id", ""}}}, {"target", {{"id", ""}}}};
    const std::vector<engine::Json> entries = {
        {{"type", "scene"}, {"parameters", {{"scene", {{"id", "s"}}}, {"actor1", {{"id", "a"}}}, {"location1", {{"id", "L"}}},
                                            {"actor2", {{"id", "x"}}}, {"camera", emptyCamera}}}},
        {{"type", "dialogue"}, {"parameters", {{"character", {{"id", "a"}}}, {"expression", {{"id", "t"}}}}}},
        {{"type", "action"}, {"parameters", {{"character", {{"id", "a"}}}, {"action", {{"id", "w"}}}, {"target", {{"id", "x"}}}}}},
        {{"type", "music"}, {"parameters", {{"music", {{"id", "m"}}}}}},
        {{"type", "sound"}, {"parameters", {{"sound", {{"id", "unknown.sound"}}}}}},
        // A name the document already has stays; a camera that names its places keeps them.
        {{"type", "sound"}, {"parameters", {{"sound", {{"id", "b"}, {"text", "Own bell"}}},
                                            {"camera", {{"type", {{"name", "Close"}}}, {"position", {{"id", "L"}}}, {"target", {{"id", "a"}}}}}}}},
    };
    // The result has one element per entry in the same order, so index i below means the same
    // instruction as in entries.
    const std::vector<engine::Json> named = ManuscriptExtensions::NamedInstructions(entries, listing);
    ASSERT_EQ(named.size(), entries.size());
    const auto text = [&](std::size_t i, const char* key) { return named[i]["parameters"][key]["text"].get<std::string>(); };
    EXPECT_EQ(text(0, "scene"), "Living Room");
    EXPECT_EQ(text(0, "actor1"), "Mira");
    EXPECT_EQ(text(0, "location1"), "by the sofa");
    // The id x is listed under extras and not under characters, so an actor has to be found in
    // either list. The target of the action below relies on the same.
    EXPECT_EQ(text(0, "actor2"), "Neighbour");
    EXPECT_FALSE(named[0]["parameters"]["camera"].contains("position")) << "a camera place without a name is left out";
    EXPECT_FALSE(named[0]["parameters"]["camera"].contains("target"));
    EXPECT_EQ(text(1, "character"), "Mira");
    EXPECT_EQ(text(1, "expression"), "Talking");
    EXPECT_EQ(text(2, "action"), "waves");
    EXPECT_EQ(text(2, "target"), "Neighbour");
    EXPECT_EQ(text(3, "music"), "Morning Light");
    EXPECT_EQ(text(4, "sound"), "unknown.sound") << "unknown content is printed by its id";
    // The listing would give "Doorbell" for b, so this shows that the document's own text wins.
    EXPECT_EQ(text(5, "sound"), "Own bell");
    // Camera places receive the readable name under "name", unlike the other references, which
    // receive it under "text".
    EXPECT_EQ(named[5]["parameters"]["camera"]["position"]["name"], "by the sofa");
    EXPECT_EQ(named[5]["parameters"]["camera"]["target"]["name"], "Mira");
    // Entries without parameters and a listing that is not an object change nothing.
    EXPECT_EQ(ManuscriptExtensions::NamedInstructions({engine::Json::object(), engine::Json()}, engine::Json()).size(), 2u);
}

// Fixed files at a fixed time give the same bytes: deflated at level 1, with DOS times in UTC.
TEST(ManuscriptPackage, TheSameBytesEveryTime) {
    const fs::path folder = fs::temp_directory_path() / ("golden-package-" + engine::Guid::NewGuid().ToString('N'));
    // Copied to a string, because a pointer from getenv may no longer hold after setenv. Whether
    // TZ was set at all is kept separately, since unset and empty are not the same.
    const std::string oldZone = std::getenv("TZ") ? std::getenv("TZ") : "";
    const bool hadZone = std::getenv("TZ") != nullptr;
    // Zip times are local times without a zone, so the machine's own zone would otherwise change
    // the bytes of the package.
    setenv("TZ", "UTC", 1);
    tzset();
    // A full hour has an even number of seconds, so the two-second step of zip times stores it
    // without rounding.
    const std::chrono::sys_seconds morning{std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + std::chrono::hours(9)};
    const fs::file_time_type when = std::chrono::file_clock::from_sys(morning);
    std::vector<ManuscriptPackageArchive::Entry> entries;
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"m.quordoc", "{\"id\": \"m\", \"name\": \"Golden\"}"}, {"m.png", std::string(300, 'p')}, {"m/line.wav", Wav(400)}}) {
        WriteAll(folder / "in" / name, bytes);
        // Set after the file is written, because writing updates the time.
        fs::last_write_time(folder / "in" / name, when);
        entries.push_back({name, std::make_shared<NormalFileHandle>(folder / "in" / name)});
    }
    // A second entry under a name already used. The list of names at the end shows m.png once, in
    // its first place.
    entries.push_back({"m.png", entries[1].file});  // a name once only
    const fs::path package = folder / "golden.quor";
    ManuscriptPackageArchive::Write(package.string(), entries);
    // TZ belongs to the whole process, so it is put back for the tests that follow, and removed
    // again if it was not set before.
    if (hadZone) {
        setenv("TZ", oldZone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    const fs::path golden = fs::path(QV_TEST_FIXTURES) / "package" / "golden.quor";
    // With this variable set, the fixture is replaced before the comparison, which then compares
    // the package with its own copy. Such a run renews the file and does not test it.
    if (std::getenv("QV_WRITE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        fs::copy_file(package, golden, fs::copy_options::overwrite_existing);
    }
    // The bytes also depend on the deflate library: another build of it may compress the same
    // input differently although the package is still valid.
    EXPECT_EQ(ReadAll(package), ReadAll(golden)) << "regenerate with QV_WRITE_GOLDEN=1 after a deliberate change";
    EXPECT_EQ(Listed(package), (std::vector<std::string>{"m.quordoc", "m.png", "m/line.wav"}));
    fs::remove_all(folder);
}

// ---- hostile packages ----

struct RawEntry {
    // Written to the archive as given, including "../" or a leading slash.
    std::string name;
    std::string data;
    std::uint32_t unixMode = 0;  // 0: as libzip writes it
};

// Builds the archive with libzip directly, so that it can hold names and modes a test picks
// freely. A failed ASSERT here leaves only this helper; the test that called it goes on.
void WriteZip(const fs::path& path, const std::vector<RawEntry>& entries) {
    int error = 0;
    // The cases reuse one path, so the previous archive has to be emptied first.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const RawEntry& e : entries) {
        char* copy = nullptr;
        if (!e.data.empty()) {
            // libzip reads the buffer as late as zip_close and then releases it with free, so it
            // must come from malloc and must not be freed here.
            copy = static_cast<char*>(malloc(e.data.size()));
            std::memcpy(copy, e.data.data(), e.data.size());
        }
        // An entry without data, such as the device, passes a null buffer of length 0 and no
        // request to free it.
        zip_source_t* source = zip_source_buffer(archive, copy, e.data.size(), copy != nullptr ? 1 : 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << e.name;
        // The Unix mode sits in the upper 16 bits of the external attributes: a link with mode
        // 0777 is 0xA1FF and becomes 0xA1FF0000.
        if (e.unixMode) zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// The archive's stated sizes of one entry set to `size`, in the local header and the directory.
void StateSize(const fs::path& path, std::uint32_t size) {
    std::string bytes = ReadAll(path);
    // Writes four bytes, lowest first, so 16 becomes 10 00 00 00 in hex.
    const auto put = [&](std::size_t at) { for (int i = 0; i < 4; ++i) bytes[at + i] = char((size >> (8 * i)) & 0xFF); };
    // The unpacked size starts 22 bytes into a local header and 24 bytes into a directory record.
    // Compressed size, CRC and data stay as they were, so the entry still inflates to its full
    // length.
    for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4)) put(at + 22);
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) put(at + 24);
    WriteAll(path, bytes);
}

TEST_F(PackageTest, HostilePackagesAreRefusedWithNothingWritten) {
    // The manuscript's real document, so that in the cases that include it the refusal comes from
    // the other entry.
    const std::string doc = ReadAll(root / (kId + ".quordoc"));
    const std::string zeros(2 << 20, '\0');  // twice the entry bound, deflated to a few kB
    std::vector<RawEntry> many;
    // 65 entries, one more than the fixture's limit of 64, each far below the size bound.
    for (int i = 0; i < 65; ++i) many.push_back({kId + "/" + std::to_string(i) + ".png", "x"});
    const struct Case {
        const char* what;
        std::vector<RawEntry> entries;
        std::uint32_t statedSize = 0;  // lies about every entry's size when set
    } cases[] = {
        {"climbs out", {{kId + ".quordoc", doc}, {"../escaped.wav", "x"}}},
        {"absolute", {{kId + ".quordoc", doc}, {"/tmp/escaped.wav", "x"}}},
        {"climbs out midway", {{kId + ".quordoc", doc}, {kId + "/../../escaped.wav", "x"}}},
        {"symbolic link", {{kId + ".quordoc", doc}, {kId + "/link.wav", "/etc/passwd", S_IFLNK | 0777}}},
        {"device", {{kId + ".quordoc", doc}, {kId + "/dev.wav", "", S_IFCHR | 0666}}},
        {"entry too large", {{kId + ".quordoc", doc}, {kId + "/big.wav", zeros}}},
        {"too many entries", many},
        {"bomb that understates its size", {{kId + "/bomb.wav", zeros}}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path package = base / "hostile.quor";
        WriteZip(package, c.entries);
        // For the understated case the headers say 16 bytes while the data inflates to 2 MiB, so
        // the limit has to hold for the bytes really unpacked and not only for the stated size.
        if (c.statedSize) StateSize(package, c.statedSize);
        dialogs.openPath = package.string();
        // Taken after the package is written, so the package is in both snapshots and any
        // difference comes from the import.
        const auto before = Snapshot(base);
        const Completion result = Run(UpdatePacketType::Import);
        ASSERT_TRUE(result.called);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.result["status"], "error");
        EXPECT_EQ(Snapshot(base), before) << "nothing written anywhere";
        // This is where "../escaped.wav" would land when resolved from a folder directly under
        // base, such as the store.
        EXPECT_FALSE(fs::exists(base / "escaped.wav"));
        // Lies outside base, so the snapshot cannot show it and it needs its own check.
        EXPECT_FALSE(fs::exists("/tmp/escaped.wav"));
        // The manuscript from SetUp has the same id as the document in the packages. It must still
        // be the only one after each refusal.
        EXPECT_EQ(manager->GetManuscriptCount(), 1);
    }
}

} // namespace
} // namespace qv
