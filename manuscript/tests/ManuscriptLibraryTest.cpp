/*
 * These tests run the manager against real files: they list, create, rename, copy, delete, export
 * and import manuscripts and then look at what is on disk. Many start with List, because the
 * manager finds the fixture manuscripts by id once a listing has loaded them. Refusals are proved
 * by taking a snapshot, running the operation and demanding the same snapshot again, so a leftover
 * file fails a test just as a damaged document does. WriteZip builds the odd archives at the path
 * the package service imports from. Header reading and id rules are tested through static
 * functions that need no library.
 */
#include "LibraryTestKit.h"

#include "manuscript/IManuscriptMedia.h"
#include "manuscript/IManuscriptSubscriber.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/ManuscriptEvents.h"
#include "content/ManuscriptLoadState.h"

#include "content/PlotContent.h"
#include "engine/Log.h"
#include "host/platform/CrashHelp.h"
#include "host/files/NormalFileHandle.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace qv::test {
namespace {

// Keys come in iteration order, so comparing them with a vector checks their order in the header
// as well as their names.
std::vector<std::string> Keys(const engine::Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

using LibraryTest = LibraryWorld;

TEST_F(LibraryTest, ListingReadsHeadersOnlyAndLeavesOutUnreadableDocuments) {
    std::vector<std::string> reports;
    CrashHelp::SetLogCallback([&](const std::string& c, const std::string& t, const std::exception*) { reports.push_back(c + ": " + t); });
    const engine::Json headers = List();
    // The callback is removed before any assertion, because a failing ASSERT leaves the test at
    // once and the callback would still refer to the destroyed vector.
    CrashHelp::SetLogCallback(nullptr);

    EXPECT_EQ(Names(headers), (std::vector<std::string>{"Harbour", "No length"})) << "no name and bad features are left out";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("ManuscriptManager: "), std::string::npos);

    const engine::Json& harbour = headers[0];
    EXPECT_EQ(Keys(harbour), (std::vector<std::string>{"id", "name", "dateCreated", "dateUpdated", "thumbnail", "aspectRatio",
                                                       "lengthSeconds", "featureConfig"}));
    EXPECT_EQ(harbour["lengthSeconds"], "9000");
    EXPECT_EQ(harbour["featureConfig"], (engine::Json{{"subtitles", 1}, {"watermark", 0}})) << "integer text reads as an integer";
    const engine::Json& noLength = headers[1];
    EXPECT_EQ(noLength["lengthSeconds"], "-1");
    EXPECT_EQ(noLength["thumbnail"], "") << "a member after \"contents\" is never read";
    EXPECT_EQ(noLength["featureConfig"], engine::Json::object());

    // Besides answering with headers, a listing builds a manuscript object for a document it
    // accepts and attaches the recordings and thumbnail from the store.
    Manuscript* h = manager->GetManuscript(HARBOUR);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->WavFiles().size(), 1u);
    EXPECT_EQ(h->PhonemeFiles().size(), 1u);
    ASSERT_NE(manager->GetManuscriptThumbnail(HARBOUR), nullptr);
    EXPECT_EQ(manager->GetManuscriptThumbnail(HARBOUR)->Name(), HARBOUR + ".png");
    // The object holds the missing length as the number -1, while the header above carries it as
    // the text "-1".
    EXPECT_EQ(manager->GetManuscript(NO_LENGTH)->PlayLength, -1);
    EXPECT_EQ(manager->GetManuscript(NO_LENGTH)->GetObject().GetTransform().Parent()->GetObject().Name(), "Manuscripts");
    EXPECT_EQ(manager->GetManuscriptCount(), 2);
    EXPECT_FALSE(manager->IsListingManuscripts());
}

TEST_F(LibraryTest, TwoListingsAtOnceBothAnswerWithTheSameLibrary) {
    std::vector<engine::Json> answers;
    manager->ListManuscripts(store.get(), nullptr, nullptr, [&](const engine::Json& h) { answers.push_back(h); });
    // This call is made before any frame has been stepped for the first one. Each callback must
    // still be answered, and with the same names.
    manager->ListManuscripts(store.get(), nullptr, nullptr, [&](const engine::Json& h) { answers.push_back(h); });
    Frames([&] { return answers.size() >= 2; });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Names(answers[0]), Names(answers[1]));
    // Two listings of two documents must leave 2 manuscripts, not 4.
    EXPECT_EQ(manager->GetManuscriptCount(), 2) << "relisting replaces the library";
}

TEST_F(LibraryTest, TemplatesCopyThemselvesIntoTheStoreOnce) {
    const fs::path templates = fs::path(QV_TEST_FIXTURES) / "templates";
    PlotContent plot("plot_picnic", std::make_shared<NormalFileHandle>(templates / "plot_picnic.quordoc"),
                     std::make_shared<NormalFileHandle>(templates / "plot_picnic.png"), {}, 0, ContentLocation::BuiltinPath);
    manager->SetTemplateSource([&plot] { return std::vector<ContentBase*>{&plot}; });

    EXPECT_EQ(Names(List()), (std::vector<std::string>{"Harbour", "No length", "Picnic template"}));
    // The copy is byte for byte, and its file names keep the template's id, which is how the
    // manuscript is looked up below.
    EXPECT_EQ(ReadText(root / "plot_picnic.quordoc"), ReadText(templates / "plot_picnic.quordoc"));
    EXPECT_EQ(ReadText(root / "plot_picnic.png"), "PNGDATA-picnic");

    // The user's changes to the copy survive the next listing.
    manager->GetManuscript("plot_picnic")->Rename("My picnic");
    // A second copy over the stored file would bring back the name "Picnic template", so the new
    // name shows that an existing document is left alone.
    EXPECT_EQ(Names(List()), (std::vector<std::string>{"Harbour", "No length", "My picnic"}));
    EXPECT_EQ(Document("plot_picnic")["name"], "My picnic");
}

TEST_F(LibraryTest, CreateRenameDuplicateAndRemoveChangeTheStore) {
    List();
    const std::string id = "9a9a9a9a-0000-4000-8000-000000000001";
    const engine::Json created = {{"id", id}, {"name", "Fresh"}, {"dateCreated", "07/07/2025 07:07:07"}, {"lengthSeconds", nullptr},
                                  {"aspectRatio", "1"},
                                  {"contents", {{"selectedIndex", 0}, {"instructions", {{{"type", "scene"}, {"parameters", {{"name", "a"}}}}}}}}};
    // The answer is the new manuscript's header, or nothing when the text is refused. A null
    // lengthSeconds is accepted.
    std::optional<engine::Json> answer = manager->CreateManuscriptFromJson(created.dump());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ((*answer)["id"], id);
    engine::Json onDisk = Document(id);
    EXPECT_EQ(onDisk["name"], "Fresh");
    EXPECT_EQ(onDisk["contents"]["instructions"].size(), 1u);

    EXPECT_FALSE(manager->CreateManuscriptFromJson(created.dump()).has_value()) << "a known id";
    // The snapshot covers base rather than root, because the id "../escape" joined to the store
    // would give base/escape.quordoc, which lies outside root.
    const auto before = Snapshot(base);
    for (const char* bad : {"../escape", "", "a/b", "with space"}) {
        engine::Json other = created;
        other["id"] = bad;
        EXPECT_FALSE(manager->CreateManuscriptFromJson(other.dump()).has_value()) << bad;
    }
    EXPECT_EQ(Snapshot(base), before) << "refused ids write nothing";

    manager->GetManuscript(HARBOUR)->Rename("Harbour at night");
    onDisk = Document(HARBOUR);
    EXPECT_EQ(onDisk["name"], "Harbour at night");
    // The listing read the header without the instructions, so a rename that wrote back only what
    // it had loaded would lose these two.
    EXPECT_EQ(onDisk["contents"]["instructions"].size(), 2u) << "renaming keeps the instructions";

    JSPromise promise(nullptr);
    manager->DuplicateManuscript(HARBOUR, promise);
    // IsResolved is also true for a rejected promise, as the unknown id below shows. The count and
    // the copied files are therefore what prove success.
    EXPECT_TRUE(promise.IsResolved());
    // Two manuscripts came from the listing, one was created and one is the duplicate.
    ASSERT_EQ(manager->GetManuscriptCount(), 4);
    Manuscript* copy = nullptr;
    for (const auto& header : manager->ManuscriptsJson()) {
        // The copy gets an id the test cannot know in advance, so it is found by its name, the
        // current name with " (copy)" added.
        if (header["name"] == "Harbour at night (copy)") copy = manager->GetManuscript(header["id"].get<std::string>());
    }
    ASSERT_NE(copy, nullptr);
    // In the copied document the id is replaced to match its new file name, while the contents
    // stay equal to the source.
    const engine::Json copyDoc = Document(copy->ID);
    EXPECT_EQ(copyDoc["id"], copy->ID);
    EXPECT_EQ(copyDoc["contents"], onDisk["contents"]);
    // Files in the manuscript's folder are copied to a folder named after the new id. The picture
    // goes along as well as the recording.
    EXPECT_EQ(ReadText(root / copy->ID / "rec-1.wav"), "RIFFfakewave");
    EXPECT_EQ(ReadText(root / copy->ID / "picture.jpg"), "JPEGDATA");

    JSPromise unknown(nullptr);
    manager->DuplicateManuscript("nobody", unknown);
    EXPECT_TRUE(unknown.IsResolved()) << "rejected";

    // The id is copied out first, since the manuscript that copy points to does not outlive its
    // removal.
    const std::string copyId = copy->ID;
    manager->RemoveManuscript(copyId);
    EXPECT_FALSE(fs::exists(root / (copyId + ".quordoc")));
    EXPECT_FALSE(fs::exists(root / copyId));
    EXPECT_EQ(manager->GetManuscript(copyId), nullptr);
    // Removing the copy must not reach the manuscript it was made from.
    EXPECT_TRUE(fs::exists(root / (HARBOUR + ".quordoc")));

    engine::LogCapture log;
    const auto kept = Snapshot(root);
    manager->RemoveManuscript("nobody");
    EXPECT_TRUE(log.Contains("WARNING! trying to delete manucript that does not exist"));
    EXPECT_EQ(Snapshot(root), kept);

    // A manuscript that a session holds (opening, open or closing) keeps its files and its place.
    Manuscript* open = manager->GetManuscript(HARBOUR);
    ManuscriptLoadState session(HARBOUR, open);
    // An attached load state is what marks a manuscript as held by a session. It is a local object
    // here, so the manuscript must let go of it before the test ends.
    open->SetLoadState(&session);
    EXPECT_TRUE(manager->IsInSession(*open));
    manager->RemoveManuscript(HARBOUR);
    EXPECT_TRUE(log.Contains("Refusing to delete the open manuscript " + HARBOUR));
    // The same pointer must come back, so the refusal has neither removed the object nor replaced
    // it with a new one.
    EXPECT_EQ(manager->GetManuscript(HARBOUR), open);
    EXPECT_EQ(Snapshot(root), kept);
    // With the load state detached, the very same call now deletes the manuscript, which shows
    // that the session alone stood in the way.
    open->SetLoadState(nullptr);
    manager->RemoveManuscript(HARBOUR);
    EXPECT_EQ(manager->GetManuscript(HARBOUR), nullptr);
    EXPECT_FALSE(fs::exists(root / (HARBOUR + ".quordoc")));
}

TEST_F(LibraryTest, ExportThenImportRoundTripsAndATakenIdImportsAsACopy) {
    List();
    characters.existing = {"kept.qcd"};
    // SetUp gives the package service one path for export and import, so the imports below read
    // the archive written here.
    Completion exported = Run(UpdatePacketType::Export, {{"id", HARBOUR}});
    ASSERT_TRUE(exported.called);
    EXPECT_TRUE(exported.success);
    EXPECT_EQ(exported.manuscript, manager->GetManuscript(HARBOUR));

    const std::string original = ReadText(root / (HARBOUR + ".quordoc"));
    const auto originalFolder = Snapshot(root / HARBOUR);

    // The id is taken: a copy with a new id, the original untouched.
    Completion first = Run(UpdatePacketType::Import);
    ASSERT_TRUE(first.called);
    ASSERT_TRUE(first.success) << first.result.dump();
    const std::string copyId = first.result["id"].get<std::string>();
    EXPECT_NE(copyId, HARBOUR);
    EXPECT_EQ(first.result["status"], "success");
    // This text comes from the package service and is passed through in the result beside the
    // status and the id.
    EXPECT_EQ(first.result["message"], "imported");
    EXPECT_EQ(ReadText(root / (HARBOUR + ".quordoc")), original);
    EXPECT_EQ(Snapshot(root / HARBOUR), originalFolder);
    const engine::Json copyDoc = Document(copyId);
    // An import under a new id has to rewrite the id inside the document too, or the file name and
    // its content would disagree.
    EXPECT_EQ(copyDoc["id"], copyId);
    EXPECT_EQ(copyDoc["name"], "Harbour (copy)");
    EXPECT_EQ(copyDoc["contents"], engine::Json::parse(original)["contents"]);
    // Snapshot keys are relative to the folder they were taken from, so two folders with different
    // names compare equal when their files match.
    EXPECT_EQ(Snapshot(root / copyId), originalFolder);
    // The thumbnail lies beside the document, not in the folder, and is renamed to the new id.
    EXPECT_EQ(ReadText(root / (copyId + ".png")), "PNGDATA-harbour");
    EXPECT_EQ(manager->GetManuscript(copyId), first.manuscript);

    Completion second = Run(UpdatePacketType::Import);
    ASSERT_TRUE(second.success);
    EXPECT_NE(second.result["id"], copyId) << "importing again adds another copy";

    // Gone from the library and the store: the package brings it back as it was.
    manager->RemoveManuscript(HARBOUR);
    Completion back = Run(UpdatePacketType::Import);
    ASSERT_TRUE(back.success) << back.result.dump();
    // The two copies still in the library have other ids, so HARBOUR is free again and the package
    // keeps its own id.
    EXPECT_EQ(back.result["id"], HARBOUR);
    // With no new id or name to put in, the document must match the exported bytes exactly, not
    // merely hold equal values.
    EXPECT_EQ(ReadText(root / (HARBOUR + ".quordoc")), original);
    EXPECT_EQ(Snapshot(root / HARBOUR), originalFolder);
    EXPECT_EQ(manager->GetManuscript(HARBOUR)->WavFiles().size(), 1u);
    EXPECT_TRUE(fs::is_empty(cache)) << "the unpack folders go";
}

TEST_F(LibraryTest, PackageEntriesFollowTheLayout) {
    List();
    const auto entries = ManuscriptPackageArchive::ManuscriptEntries(*manager->GetManuscript(HARBOUR), *store);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // The comparison fixes the order too: document, thumbnail, recording, its phonemes and then
    // the picture. Names use forward slashes, and the folder gets no entry of its own.
    EXPECT_EQ(names, (std::vector<std::string>{HARBOUR + ".quordoc", HARBOUR + ".png", HARBOUR + "/rec-1.wav",
                                               HARBOUR + "/rec-1.phonemes", HARBOUR + "/picture.jpg"}));
}

// ---- hostile packages ----

struct RawEntry {
    std::string name;
    std::string data;
};

// A failing ASSERT in this helper ends the helper but not the test that called it.
void WriteZip(const std::string& path, const std::vector<RawEntry>& entries) {
    int error = 0;
    // Truncating makes each archive start empty, although the cases of a test reuse one path.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const RawEntry& e : entries) {
        // libzip keeps the buffer until close and frees it then; an empty entry needs none (a
        // zero-length buffer would not be freed).
        char* copy = nullptr;
        if (!e.data.empty()) {
            copy = static_cast<char*>(malloc(e.data.size()));
            std::memcpy(copy, e.data.data(), e.data.size());
        }
        zip_source_t* source = zip_source_buffer(archive, copy, e.data.size(), copy != nullptr ? 1 : 0);
        ASSERT_NE(source, nullptr);
        // The name is passed as raw bytes, without conversion. No overwrite flag is given, so
        // libzip refuses a second entry with a name it already has.
        ASSERT_GE(zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_RAW), 0) << e.name;
    }
    // libzip writes the archive while closing it, so this result tells whether the file was really
    // produced.
    ASSERT_EQ(zip_close(archive), 0);
}

// Builds a small document with no recordings and no instructions, so an import of it needs no
// other file. Name and id are free for a case to choose.
std::string Doc(const std::string& id, const std::string& name = "Hostile") {
    return engine::Json{{"id", id}, {"name", name}, {"voicerecordings", engine::Json::array()},
                        {"contents", {{"instructions", engine::Json::array()}}}}
        .dump();
}

TEST_F(LibraryTest, HostilePackagesAreRefusedWithNothingWritten) {
    List();
    const std::string id = "55555555-5555-4555-8555-555555555555";
    const std::string doc = Doc(id);
    // Where the trouble is in an entry's name, a valid document comes with it, so the refusal
    // cannot be explained by a missing or broken document.
    const struct Case {
        const char* what;
        std::vector<RawEntry> entries;
    } cases[] = {
        {"climbs out", {{id + ".quordoc", doc}, {"../escaped.txt", "x"}}},
        {"climbs out midway", {{id + ".quordoc", doc}, {id + "/../../escaped.txt", "x"}}},
        {"absolute", {{id + ".quordoc", doc}, {"/tmp/escaped.txt", "x"}}},
        {"backslashes", {{id + ".quordoc", doc}, {"..\\escaped.txt", "x"}}},
        // libzip writes no name twice: the second name is patched in the archive's bytes below.
        {"twice", {{id + ".quordoc", doc}, {id + ".quordox", Doc(id, "Other")}}},
        {"file and folder", {{id + ".quordoc", doc}, {id, "x"}, {id + "/a.wav", "x"}}},
        {"id is a path", {{"x.quordoc", Doc("../../outside")}}},
        {"id is empty", {{"x.quordoc", Doc("")}}},
        {"recording missing", {{id + ".quordoc", engine::Json{{"id", id}, {"name", "N"}, {"voicerecordings", {"r"}}}.dump()}}},
        {"no document", {{"a.png", "x"}}},
        {"not a document", {{id + ".quordoc", "{\"id\": \"" + id + "\", \"name\": \"N\", \"featureConfig\": {\"a\": tru"}}},
    };
    for (const Case& c : cases) {
        WriteZip(package.importPath, c.entries);
        std::string bytes = ReadText(package.importPath);
        // The name stands in the archive twice, before the entry's data and in the directory at
        // the end, so the loop changes each place. Index 7 of ".quordox" is the x, and one byte
        // for another keeps all offsets right. Each change removes a match, so the search ends.
        // Archives without that name are written back unchanged.
        for (std::size_t at = bytes.find(".quordox"); at != std::string::npos; at = bytes.find(".quordox")) bytes[at + 7] = 'c';
        WriteText(package.importPath, bytes);
        // Taken after the archive is written, since the archive itself lies under base and would
        // otherwise count as a difference.
        const auto before = Snapshot(base);
        Completion result = Run(UpdatePacketType::Import);
        ASSERT_TRUE(result.called) << c.what;
        EXPECT_FALSE(result.success) << c.what;
        // A failed import still answers with an object holding a status and a message text, so a
        // caller can show the reason.
        EXPECT_EQ(result.result["status"], "error") << c.what;
        EXPECT_TRUE(result.result["message"].is_string()) << c.what;
        auto after = Snapshot(base);
        // base also contains the cache, so files unpacked before the refusal have to be cleared
        // away too.
        EXPECT_EQ(after, before) << c.what << ": nothing written anywhere";
        EXPECT_FALSE(fs::exists(base / "escaped.txt")) << c.what;
        // An absolute entry name would land outside base, where the snapshots cannot see it, so
        // this path is checked separately.
        EXPECT_FALSE(fs::exists(fs::path("/tmp/escaped.txt"))) << c.what;
        EXPECT_EQ(manager->GetManuscriptCount(), 2) << c.what;
    }
    stepper.Step(1);
    // The frame just stepped means the objects need not vanish at the moment of refusal. What
    // remains are the two manuscripts from the listing, after eleven attempts.
    EXPECT_EQ(scene.Find("Manuscripts")->GetTransform().ChildCount(), 2u) << "the prepared manuscripts went";
}

TEST_F(LibraryTest, ArchiveBoundsRefuseTheWholePackage) {
    const fs::path into = base / "into";
    fs::create_directories(into);
    const std::string big(1 << 20, '\0');  // deflates to almost nothing
    const struct Case {
        const char* what;
        std::vector<RawEntry> entries;
        // The values are the number of entries, the bytes in one entry and the bytes in total.
        // Each case breaks a single bound: 1,048,576 bytes against 1,000 for one entry, 600 + 600
        // = 1,200 against a total of 1,000, and three entries against two.
        ManuscriptPackageArchive::Limits limits;
    } cases[] = {
        {"entry too large", {{"a.wav", "ok"}, {"b.wav", big}}, {16, 1000, 1 << 30}},
        {"total too large", {{"a.wav", std::string(600, 'a')}, {"b.wav", std::string(600, 'b')}}, {16, 1000, 1000}},
        {"too many entries", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {2, 1000, 1000}},
    };
    for (const Case& c : cases) {
        WriteZip(package.importPath, c.entries);
        auto result = ManuscriptPackageArchive::Unpack(package.importPath, into.string(), c.limits);
        EXPECT_FALSE(result.success) << c.what;
        EXPECT_TRUE(result.files.empty()) << c.what;
        // In every case the first entry is within the bounds by itself, so an empty folder shows
        // that it was either never written or taken away again.
        EXPECT_TRUE(fs::is_empty(into)) << c.what;
    }
    // Within the bounds, folders and files come out as named.
    WriteZip(package.importPath, {{"d/", ""}, {"d/a.wav", "abc"}, {"top.quordoc", "{}"}});
    // Without the third argument the default limits apply.
    auto ok = ManuscriptPackageArchive::Unpack(package.importPath, into.string());
    ASSERT_TRUE(ok.success) << ok.message;
    // Three entries give two files, because "d/" only makes a folder. The files keep the archive's
    // order, so the top-level document is the second.
    ASSERT_EQ(ok.files.size(), 2u);
    EXPECT_EQ(ReadText(into / "d" / "a.wav"), "abc");
    EXPECT_EQ(ok.files[1]->Name(), "top.quordoc");

    const fs::path garbage = base / "garbage.quor";
    WriteText(garbage, "not a zip at all");
    const fs::path other = base / "other";
    fs::create_directories(other);
    auto bad = ManuscriptPackageArchive::Unpack(garbage.string(), other.string());
    EXPECT_FALSE(bad.success);
    // A file that is no archive is answered with a failed result, and the target folder stays as
    // it was.
    EXPECT_TRUE(fs::is_empty(other));
}

TEST_F(LibraryTest, UnpackedFilesOutsideTheFolderOrOverBoundsAreRefused) {
    List();
    const std::string id = "66666666-6666-4666-8666-666666666666";
    // The document is valid and its id is free, so the place it lies in is the one reason left to
    // refuse it.
    WriteText(base / "elsewhere" / (id + ".quordoc"), Doc(id));
    package.unpacked = [&](const std::string&) {
        // The hook skips Unpack and its checks, so this reaches the manager's own check that the
        // files it is handed lie inside the folder it named.
        return std::vector<FileHandlePtr>{std::make_shared<NormalFileHandle>(base / "elsewhere" / (id + ".quordoc"))};
    };
    const auto before = Snapshot(root);
    Completion outside = Run(UpdatePacketType::Import);
    EXPECT_FALSE(outside.success);
    EXPECT_EQ(Snapshot(root), before);

    package.unpacked = [&](const std::string& folder) {
        WriteText(fs::path(folder) / (id + ".quordoc"), Doc(id));
        // One file is written and its handle repeated 5,000 times. The limit is thus shown to
        // apply to the length of the list, without creating thousands of files.
        std::vector<FileHandlePtr> files(5000, std::make_shared<NormalFileHandle>(fs::path(folder) / (id + ".quordoc")));
        return files;
    };
    Completion many = Run(UpdatePacketType::Import);
    EXPECT_FALSE(many.success);
    // The text is checked because this file is in the right folder, and another failure would look
    // the same from success alone.
    EXPECT_EQ(many.result["message"], "The package holds too many files.");
    EXPECT_EQ(Snapshot(root), before);
}

TEST_F(LibraryTest, PackageCharactersNeverReplaceTheUsersOwn) {
    List();
    const std::string id = "77777777-7777-4777-8777-777777777777";
    WriteZip(package.importPath, {{id + ".quordoc", Doc(id)},
                                  {"customcharacters/kept.qcd", "mine"},
                                  {"customcharacters/kept.png", "p"},
                                  {"customcharacters/new.qcd", "theirs"},
                                  {"customcharacters/new.png", "p"}});
    // One of the two characters in the package is already known to the user's library by file
    // name.
    characters.existing = {"kept.qcd"};
    Completion result = Run(UpdatePacketType::Import);
    ASSERT_TRUE(result.success) << result.result.dump();
    // The new character arrives once, paired with the picture that shares its name before the
    // extension. Nothing is handed over for kept.qcd, and kept.png does not turn up alone.
    EXPECT_EQ(characters.added, (std::vector<std::pair<std::string, std::string>>{{"new.qcd", "new.png"}}));
    EXPECT_FALSE(fs::exists(root / id / "new.png")) << "characters are not pictures of the manuscript";
}

TEST_F(LibraryTest, PacketsWithoutAnOpenManuscript) {
    List();
    // No manuscript has been activated, so there is nothing to update. The packet must still be
    // answered, here with an empty object and no status or message.
    Completion update = Run(UpdatePacketType::Update);
    EXPECT_TRUE(update.called);
    EXPECT_FALSE(update.success);
    EXPECT_EQ(update.result, engine::Json::object());
    Completion unknown = Run(UpdatePacketType::Export, {{"id", "nobody"}});
    EXPECT_TRUE(unknown.called);
    EXPECT_FALSE(unknown.success);

    // Without a package service an import has to fail through its completion, since a caller
    // waiting for an answer would otherwise wait for good.
    manager->SetPackageService(nullptr);
    Completion noService = Run(UpdatePacketType::Import);
    EXPECT_TRUE(noService.called);
    EXPECT_FALSE(noService.success);

    JSPromise pdf(nullptr);
    manager->ExportManuscriptPDF("nobody", pdf);
    // The promise is settled at once for an unknown id, before the package service's PDF export
    // could answer.
    EXPECT_TRUE(pdf.IsResolved());
}

TEST_F(LibraryTest, WithoutAnActiveManuscriptEveryQueryIsNeutralAndPreviewsFail) {
    List();
    EXPECT_EQ(manager->GetActiveManuscript(), nullptr);
    EXPECT_FALSE(manager->IsManuscriptActive());
    EXPECT_EQ(manager->GetActiveManuscriptID(), "");
    // Since 0 is a valid index, -1 means that nothing is selected. The play length uses -1 in the
    // same way, while texts are empty and the count is 0.
    EXPECT_EQ(manager->GetSelectedIndex(), -1);
    EXPECT_FALSE(manager->IsPlaybackRunning());
    EXPECT_EQ(manager->GetManuscriptName(), "");
    EXPECT_EQ(manager->GetCreationTime(), "");
    EXPECT_EQ(manager->GetInstructionsCount(), 0);
    EXPECT_EQ(manager->GetPlayLength(), -1);
    EXPECT_EQ(manager->GetSelectedContainer(), nullptr);

    std::vector<std::string> answers;
    manager->PreviewSound("music", "m1", [&](bool ok) { answers.push_back(ok ? "sound ok" : "sound failed"); });
    manager->PreviewTTSVoice("v", "hi", "", 1.f, [&](bool ok) { answers.push_back(ok ? "voice ok" : "voice failed"); });
    // An answer without an "error" member reads as success here, so the failure has to be stated
    // in the object itself.
    manager->StartRecodingVoice(0, true, false, nullptr, [&](const engine::Json& s) { answers.push_back(s.value("error", false) ? "rec failed" : "rec ok"); });
    manager->SetUserTexture(0, "", "", [&](const engine::Json& s) { answers.push_back(s.value("error", false) ? "pic failed" : "pic ok"); });
    manager->ImportAudioFile(0, "x.wav", [&](bool ok, const std::string&) { answers.push_back(ok ? "audio ok" : "audio failed"); });
    // No frame is stepped before this comparison, so each call must have answered exactly once
    // before it returned, in the order of the calls.
    EXPECT_EQ(answers, (std::vector<std::string>{"sound failed", "voice failed", "rec failed", "pic failed", "audio failed"}));

    EXPECT_FALSE(manager->ActivateManuscript("nobody", nullptr));
    // Starting at true makes a callback that never runs fail the check. It becomes false only when
    // the answer reports failure and also carries no manuscript.
    bool prepared = true;
    manager->PrepareManuscript("nobody", [&](bool ok, Manuscript* m, const engine::Json&) { prepared = ok || m; });
    EXPECT_FALSE(prepared);
}

TEST_F(LibraryTest, TheSlashCommandHandlerHearsEveryEdit) {
    struct Counting : IManuscriptSubscriber {
        // The count lives in the test rather than in the subscriber, because the manager owns the
        // subscriber and destroys it when the handlers are connected again.
        int* count;
        explicit Counting(int* c) : count(c) {}
        void OnPreManuscriptUpdated(Manuscript*, const UpdatePacketPtr&) override { ++*count; }
        void OnPostManuscriptUpdated(Manuscript*, const UpdatePacketPtr&) override {}
    };
    int count = 0;
    ManuscriptManager::SetSlashCommandHandlerFactory([&count] { return std::make_unique<Counting>(&count); });
    manager->ConnectChangeHandlers();
    // The factory is static and would be used by later tests as well. It has done its work once
    // the handlers are connected, so it is cleared at once, before its reference to count can go
    // stale.
    ManuscriptManager::SetSlashCommandHandlerFactory(nullptr);
    ASSERT_NE(manager->EventHandler(), nullptr);
    EXPECT_EQ(manager->EventHandler()->SubscriberCount(), 1u);
    // Null arguments are enough, because Counting looks at neither of them.
    manager->EventHandler()->OnPreManuscriptUpdated(nullptr, nullptr);
    EXPECT_EQ(count, 1);
    manager->ConnectChangeHandlers();
    EXPECT_EQ(manager->EventHandler()->SubscriberCount(), 0u) << "the old handler leaves; no factory, no new one";
}

// ---- the header reading ----

TEST(ManuscriptHeader, ReadsTokenByTokenAndStopsBeforeTheInstructions) {
    const fs::path dir = fs::temp_directory_path() / ("header-" + engine::Guid::NewGuid().ToString('N'));
    fs::create_directories(dir);
    const struct Case {
        const char* what;
        std::string text;
        // Comparing the dumped text fixes key order and value types. In the "features" case "2"
        // becomes 2, 3.0 becomes 3 and the nested object is dropped. In the "non-text" case the
        // number 2 becomes null, while an object given as the id is skipped and leaves the default
        // "".
        std::optional<std::string> expected;  // the header dumped, or none
        // What the reader puts into its output list. A number in the array is taken as text, so
        // ["r1", 7, "r2"] gives "7" in the middle. The id that follows the array is not read, and
        // the broken contents after it do no harm.
        std::vector<std::string> recordings;
    } cases[] = {
        {"defaults", R"({"name": "A"})",
         R"({"id":"","name":"A","dateCreated":"","dateUpdated":"","thumbnail":"","aspectRatio":"","lengthSeconds":"-1","featureConfig":{}})",
         {}},
        {"non-text values are none", R"({"name": "A", "aspectRatio": 2, "lengthSeconds": null, "id": {"x": 1}})",
         R"({"id":"","name":"A","dateCreated":"","dateUpdated":"","thumbnail":"","aspectRatio":null,"lengthSeconds":null,"featureConfig":{}})",
         {}},
        {"recordings end the reading",
         R"({"name": "A", "voicerecordings": ["r1", 7, "r2"], "id": "late", "contents": {]})",
         R"({"id":"","name":"A","dateCreated":"","dateUpdated":"","thumbnail":"","aspectRatio":"","lengthSeconds":"-1","featureConfig":{}})",
         {"r1", "7", "r2"}},
        {"broken instructions are never parsed", R"({"id": "i", "name": "A", "contents": {"instructions": [}}})",
         R"({"id":"i","name":"A","dateCreated":"","dateUpdated":"","thumbnail":"","aspectRatio":"","lengthSeconds":"-1","featureConfig":{}})",
         {}},
        {"features", R"({"name": "A", "featureConfig": {"a": 1, "b": "2", "c": 3.0, "d": {"e": 1}}})",
         R"({"id":"","name":"A","dateCreated":"","dateUpdated":"","thumbnail":"","aspectRatio":"","lengthSeconds":"-1","featureConfig":{"a":1,"b":2,"c":3}})",
         {}},
        {"empty name", R"({"id": "i", "name": ""})", std::nullopt, {}},
        {"no name", R"({"id": "i"})", std::nullopt, {}},
        {"boolean feature", R"({"name": "A", "featureConfig": {"a": true}})", std::nullopt, {}},
        {"text feature", R"({"name": "A", "featureConfig": {"a": "12x"}})", std::nullopt, {}},
        {"fraction feature", R"({"name": "A", "featureConfig": {"a": 1.5}})", std::nullopt, {}},
        {"not JSON", "{\"name\": \"A\", ", std::nullopt, {}},
        {"empty file", "", std::nullopt, {}},
    };
    // Several cases are broken on purpose, so reports are swallowed while they run.
    CrashHelp::SetLogCallback([](const std::string&, const std::string&, const std::exception*) {});
    for (const Case& c : cases) {
        const fs::path file = dir / "doc.quordoc";
        WriteText(file, c.text);
        std::vector<std::string> recordings;
        std::optional<engine::Json> header =
            ManuscriptManager::ReadManuscriptHeaderFromFile(std::make_shared<NormalFileHandle>(file), recordings);
        if (c.expected) {
            ASSERT_TRUE(header.has_value()) << c.what;
            EXPECT_EQ(header->dump(), *c.expected) << c.what;
        } else {
            EXPECT_FALSE(header.has_value()) << c.what;
        }
        // This also holds for the refused documents, which must leave the list empty.
        EXPECT_EQ(recordings, c.recordings) << c.what;
    }
    std::vector<std::string> none;
    // A file that does not exist gives no header, just like an unreadable one.
    EXPECT_FALSE(ManuscriptManager::ReadManuscriptHeaderFromFile(std::make_shared<NormalFileHandle>(dir / "missing"), none));
    CrashHelp::SetLogCallback(nullptr);
    fs::remove_all(dir);

    // The directory has already been deleted, so these handles point to no files and the checks
    // below can rest on names alone.
    auto wav = [&](const char* name) { return std::make_shared<NormalFileHandle>(dir / name); };
    EXPECT_TRUE(ManuscriptManager::ValidateVoiceRecordings({}, {}));
    // Each recording the document names must have its wav file, but a further file such as b.wav
    // is no reason to refuse.
    EXPECT_TRUE(ManuscriptManager::ValidateVoiceRecordings({"a"}, {wav("a.wav"), wav("b.wav")}));
    EXPECT_FALSE(ManuscriptManager::ValidateVoiceRecordings({"A"}, {wav("a.wav")})) << "ordinal";
    // Letters, digits, underscores, hyphens and a single dot between other characters are
    // accepted, so ids need not be GUIDs.
    for (const char* good : {"plot_01", "5b0c1a52-3a7e-4f43-9c1e-2f6a7d1c0b11", "template.welcome"}) {
        EXPECT_TRUE(ManuscriptManager::IsManuscriptIdForm(good)) << good;
    }
    // A dot at either end or next to another dot is refused, which covers "." and "..". Since ids
    // become file and folder names, both kinds of slash are refused too.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", ".a", "a.", "a..b", "a b"}) {
        EXPECT_FALSE(ManuscriptManager::IsManuscriptIdForm(bad)) << bad;
    }
    // The characters are all allowed here, so the length of 65 is what gets it refused.
    EXPECT_FALSE(ManuscriptManager::IsManuscriptIdForm(std::string(65, 'a')));
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

TEST_F(LibraryTest, OldPlotsMoveIntoTheStoreWithoutReplacingAny) {
    const fs::path old = base / "old";
    WriteText(old / "p1.quordoc", Doc("p1", "Moved"));
    WriteText(old / "p1.png", "thumb");
    WriteText(old / "p1" / "r.wav", "wave");
    WriteText(old / "p1" / "r.phonemes", "ph");
    WriteText(old / "p1" / "keep.txt", "other");
    WriteText(old / "nested" / "p2.quordoc", Doc("p2", "Deep"));
    // This id already exists in the store, and the different name makes an overwrite show.
    WriteText(old / (HARBOUR + ".quordoc"), Doc(HARBOUR, "Stale"));
    const std::string harbour = ReadText(root / (HARBOUR + ".quordoc"));

    manager->MovePlots(old.string(), store.get());
    // The results are read without stepping a frame, so the move is complete when MovePlots
    // returns.
    EXPECT_EQ(engine::Json::parse(ReadText(root / "p1.quordoc"))["name"], "Moved");
    EXPECT_EQ(ReadText(root / "p1.png"), "thumb");
    EXPECT_EQ(ReadText(root / "p1" / "r.wav"), "wave");
    EXPECT_EQ(ReadText(root / "p1" / "r.phonemes"), "ph");
    // The recording and its phonemes are carried over from the plot's folder, but a file of
    // another kind is not.
    EXPECT_FALSE(fs::exists(root / "p1" / "keep.txt"));
    EXPECT_FALSE(fs::exists(old / "p1")) << "the old folder goes";
    EXPECT_FALSE(fs::exists(old / "p1.quordoc"));
    // The document was found one folder deeper and lands at the top of the store, where a listing
    // expects it.
    EXPECT_EQ(engine::Json::parse(ReadText(root / "p2.quordoc"))["name"], "Deep");
    EXPECT_EQ(ReadText(root / (HARBOUR + ".quordoc")), harbour) << "the store's own manuscript stays";
    // A plot whose id is taken is left where it was, so neither version is lost.
    EXPECT_TRUE(fs::exists(old / (HARBOUR + ".quordoc")));
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Being a component ties the drawer's life to its scene object, while the manager knows it through
// the interface. That makes it possible to destroy it while it is in use.
class CountingDrawer : public engine::Component, public ISubtitleDrawer {
public:
    void ToggleDrawer(bool toggle) override { shown = toggle; }
    void ClearSubtitle() override { ++clears; }
    void SetSubtitle(const std::vector<SubtitlePacket>&, std::int32_t) override {}
    void UpdateSubtitle(std::int32_t) override {}
    bool shown = false;
    int clears = 0;
};

TEST_F(LibraryTest, TheSubtitleDrawerInUseIsForgottenOnceItsObjectGoes) {
    engine::Object* first = scene.CreateObject("Overlay");
    auto* overlay = first->AddComponent<CountingDrawer>();
    auto* hard = scene.CreateObject("Burned")->AddComponent<CountingDrawer>();
    manager->SetSubtitleDrawer(overlay);
    EXPECT_EQ(manager->GetActiveSubtitleDrawer(), overlay);
    EXPECT_TRUE(overlay->shown);
    manager->SetSubtitleDrawer(hard);
    EXPECT_FALSE(overlay->shown) << "the drawer given up is turned off";
    EXPECT_TRUE(hard->shown);
    // The first drawer is put back in use, so that the object destroyed next is the one the
    // manager currently refers to.
    manager->SetSubtitleDrawer(overlay);

    scene.DestroyImmediate(first);
    // No frame has run since the destruction, so the manager must already answer null here rather
    // than hand out a pointer to a destroyed drawer.
    EXPECT_EQ(manager->GetActiveSubtitleDrawer(), nullptr);
    manager->SetSubtitleDrawer(hard); // nothing is called on the drawer that went
    EXPECT_EQ(manager->GetActiveSubtitleDrawer(), hard);
    EXPECT_TRUE(hard->shown);
}

} // namespace
} // namespace qv::test
