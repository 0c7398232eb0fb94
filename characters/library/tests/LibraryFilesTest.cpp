// The library's files on disk: listing (unreadable files kept, old-style names renamed, a pending
// bake found), the four migrations on old files written by the tools, and renaming, copying and
// deleting, each also with a write or delete that fails: the old files stay and the call says so.
#include "characters/library/LibraryFiles.h"
#include "characters/library/tests/LibraryTestSupport.h"

#include "content/ActorContent.h"
#include "content/tests/DatabaseTestUtil.h"
#include "engine/Log.h"

#include <set>

namespace qv {
// The fixture below takes the name.
using LibraryFileWrites = LibraryFiles;
namespace {

using engine::Json;
namespace fs = std::filesystem;
using test::OnDisk;
using test::ReadCharacterFile;

// Fixed ids make the file names predictable. As each is part of its character's file names, an id
// can also serve as the text that limits a fault to one character.
constexpr const char* kZoe = "00000000-0000-4000-8000-000000000001";
constexpr const char* kMax = "00000000-0000-4000-8000-000000000002";
constexpr const char* kAnn = "00000000-0000-4000-8000-000000000003";

// Describes a character file for the writer tools. With baked false the file holds the template
// alone, which the library treats as a pending bake.
tools::CustomCharacterSpec Spec(const std::string& id, const std::string& name, bool baked = true) {
    tools::CustomCharacterSpec spec;
    spec.id = id;
    spec.name = name;
    spec.baked = baked;
    return spec;
}

// Encodes the pictures that old templates carried in their icon entry. Three bytes become four
// letters, and a shorter rest is filled up with "=": "Man" gives "TWFu", "Ma" gives "TWE=" and "M"
// gives "TQ==".
std::string Base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size() and not i < size() - 2, because size() is unsigned and the
    // difference would wrap around for an empty text.
    for (; i + 2 < bytes.size(); i += 3) {
        // The bytes go through unsigned char because char may be signed: 0x89, the first byte of a
        // PNG, would turn negative and fill the higher bits.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s : {18, 12, 6, 0}) out += table[(v >> s) & 63];
    }
    // One byte is left. For "M", 0x4D, the top six bits are 19, a T; the other two bits followed
    // by four zeros are 16, a Q.
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes are left, 16 bits, which need three letters; the last one carries four bits
        // and two zeros.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        for (int s : {18, 12, 6}) out += table[(v >> s) & 63];
        out += "=";
    }
    return out;
}

// Inside the unnamed namespace this hides the library's own class of the same name, which is why
// the tests reach that one through the alias LibraryFileWrites.
class LibraryFiles : public test::LibraryFixture {};

TEST_F(LibraryFiles, LeftoversOfAKilledWriteGoAndTheNewestFileOfEachCharacterStays) {
    // Sets the file's time back by some hours. It has to run after the write, which stamps the
    // file with the present time; without it, two files written in a row could have times too
    // close to order.
    const auto age = [](const fs::path& path, int hours) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hours));
    };
    // Zoe's older file has the only thumbnail, which goes with the file that stays.
    age(WriteCharacter(Spec(kZoe, "Zoe")), 2);
    WriteThumbnail(std::string("Zoe_") + kZoe, "zoe's picture");
    // The same id under another name: two files for one character, of which this is the newer.
    WriteCharacter(Spec(kZoe, "Zoey"));
    // Max's older file and its thumbnail go; the newer keeps its own.
    age(WriteCharacter(Spec(kMax, "Max")), 2);
    WriteThumbnail(std::string("Max_") + kMax);
    WriteCharacter(Spec(kMax, "Maxim"));
    WriteThumbnail(std::string("Maxim_") + kMax, "maxim's picture");
    WriteCharacter(Spec(kAnn, "Ann"));
    // No character can be read from it, so it cannot be matched with another file, and it stays.
    test::WriteFileBytes(folder / "Broken_x.qcd", std::vector<std::uint8_t>{'n', 'o'});
    // Only the first has the form of an interrupted write: a dot, a character file's name, a
    // random part and ".tmp". The other two each match just a part of that form and must survive.
    for (const std::string& name : {std::string(".Ann_") + kAnn + ".qcd.0123456789ab.tmp", std::string("notes.tmp"),
                                   std::string(".other.tmp")}) {
        test::WriteFileBytes(folder / name, std::vector<std::uint8_t>{'x'});
    }

    LibraryFileWrites::RemoveLeftovers(folder);
    // Sorted by bytes, so the dot comes first and capitals come before small letters; notes.tmp is
    // therefore last.
    EXPECT_EQ(FilesOnDisk(), (std::vector<std::string>{".other.tmp", std::string("Ann_") + kAnn + ".qcd", "Broken_x.qcd",
                                                       std::string("Maxim_") + kMax + ".png", std::string("Maxim_") + kMax + ".qcd",
                                                       std::string("Zoey_") + kZoe + ".png", std::string("Zoey_") + kZoe + ".qcd",
                                                       "notes.tmp"}));
    const auto text = [](const fs::path& path) {
        const std::vector<std::uint8_t> bytes = test::ReadFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    // The picture moved to the name of the file that stays, content included. Maxim had one
    // already, so Max's older picture was dropped and did not replace it.
    EXPECT_EQ(text(folder / (std::string("Zoey_") + kZoe + ".png")), "zoe's picture");
    EXPECT_EQ(text(folder / (std::string("Maxim_") + kMax + ".png")), "maxim's picture");
    // A folder that does not exist is no error; the call must return without throwing.
    LibraryFileWrites::RemoveLeftovers(folder / "missing");
}

TEST_F(LibraryFiles, AnEmptyLibraryAnswersAnEmptyArray) {
    EXPECT_EQ(List(), Json::array());
    EXPECT_EQ(library->GetAllCharacterTemplates(), Json::array());
}

TEST_F(LibraryFiles, TheListingKeepsFilesItCannotReadRenamesOldNamesAndFindsThePendingBake) {
    WriteCharacter(Spec(kZoe, "Zoe"));
    WriteThumbnail(std::string("Zoe_") + kZoe);
    // The only template-only file in this test, so the pending bake found below is certain to be
    // this one.
    WriteCharacter(Spec(kMax, "Max", false));
    // Named only by its id: the convention wants the name first.
    WriteCharacter(Spec(kAnn, "Ann"), std::string(kAnn) + ".qcd");
    // Starts like a character file but ends after five bytes, so reading it fails. One such file
    // must not end the listing.
    test::WriteFileBytes(folder / "Broken_x.qcd", {'Q', 'C', 'D', 1, 2});
    // Valid content, but with a capital extension. It is not among the three listed characters and
    // is not renamed either.
    test::WriteFileBytes(folder / "Upper_y.QCD", tools::CustomCharacterFile(Spec("y", "Upper")));

    engine::LogCapture log;
    const Json templates = List();
    ASSERT_EQ(templates.size(), 3u);
    std::set<std::string> ids;
    for (const Json& t : templates) ids.insert(t["id"].get<std::string>());
    // Compared as a set, so the test does not depend on the order in which the folder is read.
    EXPECT_EQ(ids, (std::set<std::string>{kZoe, kMax, kAnn}));

    EXPECT_EQ(FilesOnDisk(), (std::vector<std::string>{std::string("Ann_") + kAnn + ".qcd", "Broken_x.qcd",
                                                       std::string("Max_") + kMax + ".qcd", "Upper_y.QCD",
                                                       std::string("Zoe_") + kZoe + ".png", std::string("Zoe_") + kZoe + ".qcd"}))
        << "nothing deleted; the old-style name renamed";
    EXPECT_TRUE(log.Contains("Broken_x.qcd")) << "the unreadable file is reported";
    const OnDisk ann = ReadCharacterFile(folder / (std::string("Ann_") + kAnn + ".qcd"));
    EXPECT_TRUE(ann.valid);
    EXPECT_EQ(ann.setting, QCDSaveSettings::ContainsBakedData);
    EXPECT_TRUE(ann.hasBakedChunks) << "renamed with its bake";

    ASSERT_NE(library->TemplateToBake(), nullptr);
    EXPECT_EQ(library->TemplateToBake()->Text("id"), kMax) << "the template-only file is a pending bake";
    ASSERT_NE(library->GetCharacterThumbnail(kZoe), nullptr);
    EXPECT_EQ(library->GetCharacterThumbnail(kZoe)->Name(), std::string("Zoe_") + kZoe + ".png");
    EXPECT_EQ(library->GetCharacterReference(kAnn)->CharacterFile->Name(), std::string("Ann_") + kAnn + ".qcd");
}

TEST_F(LibraryFiles, AnEmbeddedThumbnailBecomesAFileAndTheTemplateIsRewritten) {
    // The explicit length takes just the 8 signature bytes. With the 16 letters after them the
    // picture has 24 bytes, so its Base64 form is 32 letters without padding.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "embedded picture";
    auto spec = Spec(kZoe, "Zoe");
    spec.templatePatch = {{"icon", "image/png;base64," + Base64(png)}};
    WriteCharacter(spec);
    List();
    const std::string name = std::string("Zoe_") + kZoe;
    const std::vector<std::uint8_t> written = test::ReadFileBytes(folder / (name + ".png"));
    EXPECT_EQ(std::string(written.begin(), written.end()), png);
    const OnDisk file = ReadCharacterFile(folder / (name + ".qcd"));
    // The plain path with no "?" and time value after it, unlike the icon that a close writes.
    EXPECT_EQ(file.templateJson["icon"], "/characterThumb/" + name + ".png");
    EXPECT_EQ(file.setting, QCDSaveSettings::ContainsBakedData);
    EXPECT_TRUE(file.hasBakedChunks) << "the migration keeps the bake";
    EXPECT_EQ(library->GetCharacterThumbnail(kZoe)->Name(), name + ".png");
}

TEST_F(LibraryFiles, BrokenEmbeddedThumbnailsLeaveTheTemplateAsItWas) {
    auto spec = Spec(kZoe, "Zoe");
    // "@" and the spaces are outside the Base64 alphabet, so decoding fails. The entry must stay
    // as it is, since it is the only copy of whatever the old file held.
    spec.templatePatch = {{"icon", "image/png;base64,@@not base64@@"}};
    WriteCharacter(spec);
    engine::LogCapture log;
    List();
    EXPECT_EQ(ReadCharacterFile(folder / (std::string("Zoe_") + kZoe + ".qcd")).templateJson["icon"], "image/png;base64,@@not base64@@");
    EXPECT_FALSE(fs::exists(folder / (std::string("Zoe_") + kZoe + ".png")));
    EXPECT_TRUE(log.Contains("CC Patcher"));
}

TEST_F(LibraryFiles, OldVoiceEntriesAreMigrated) {
    // Rules shown by the cases: a voiceName becomes the id. If a variation exists beside it, the
    // old id takes its place, so X, Y, Z gives id Y with variation X. Without one, the gender's
    // default is set, "greta" for female and "tomas" for male. An entry without a voiceName keeps
    // its id and any variation it has.
    struct Case {
        const char* gender;
        Json voice;
        Json expected;
    };
    const std::vector<Case> cases = {
        {"female", {{"id", "X"}, {"voiceName", "Y"}, {"variation", "Z"}}, {{"id", "Y"}, {"variation", "X"}}},
        {"female", {{"id", "X"}, {"voiceName", "Y"}}, {{"id", "Y"}, {"variation", "greta"}}},
        {"male", {{"id", "X"}}, {{"id", "X"}, {"variation", "tomas"}}},
        {"male", {{"id", "X"}, {"variation", "Z"}}, {{"id", "X"}, {"variation", "Z"}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto spec = Spec("00000000-0000-4000-8000-00000000010" + std::to_string(i), "Voice" + std::to_string(i));
        spec.gender = cases[i].gender;
        spec.templatePatch = {{"definition", {{"voice", nullptr}}}};
        const fs::path path = WriteCharacter(spec);
        // The old entry replaces the writer's whole voice entry.
        Json t = tools::CustomCharacterTemplate(spec);
        t["definition"]["voice"] = cases[i].voice;
        spec.templatePatch = {{"definition", {{"voice", nullptr}}}};
        QCDFileFormat file;
        // The file is put together by hand with a single template block, because the voice entry
        // must reach the disk exactly as the case gives it.
        file.AddItem(QCDdataParts::Template, std::make_shared<QCDFileFormat::DataBlock>(std::make_shared<QCDFileFormat::DataElement>(QCDdataType::TmpL, t.dump())));
        // Replaces the file the writer made at the same path. Without baked chunks it has to be
        // marked as an intermediate save.
        test::WriteFileBytes(path, file.SerializeToBytes(QCDSaveSettings::IntermediateSave));
    }
    List();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string id = "00000000-0000-4000-8000-00000000010" + std::to_string(i);
        const OnDisk file = ReadCharacterFile(folder / ("Voice" + std::to_string(i) + "_" + id + ".qcd"));
        EXPECT_EQ(file.templateJson["definition"]["voice"], cases[i].expected) << i;
        // The record in memory must show the migrated entry as well, or the next save would put
        // the old one back.
        EXPECT_EQ(library->GetCharacterReference(id)->JSONTemplate->Data()["definition"]["voice"], cases[i].expected) << i;
    }
}

TEST_F(LibraryFiles, HairAndShoesBecomeNeutralOneListingAtATimeAndMissingTypesAreAdded) {
    auto spec = Spec(kZoe, "Zoe");
    // The null takes the type out of the written template, so the file looks like one from before
    // types existed.
    spec.templatePatch = {{"type", nullptr},
                          {"definition", {{"hair", {{"id", "model.female.hair.h1.77"}, {"variation", "v"}}},
                                          {"shoes", {{"id", "model.female.shoes.s1"}, {"variation", "w"}}}}}};
    WriteCharacter(spec);
    const fs::path path = folder / (std::string("Zoe_") + kZoe + ".qcd");
    List();
    OnDisk file = ReadCharacterFile(path);
    EXPECT_EQ(file.templateJson["definition"]["hair"]["id"], "model.neutral.hair.h1") << "the checksum part dropped";
    // Still the old id: one listing moves the hair and adds the type, and the shoes wait for the
    // next listing. A file may thus need several listings to be fully migrated.
    EXPECT_EQ(file.templateJson["definition"]["shoes"]["id"], "model.female.shoes.s1");
    EXPECT_EQ(file.templateJson["type"], "Quorvane");
    EXPECT_TRUE(file.hasBakedChunks);
    List();
    file = ReadCharacterFile(path);
    EXPECT_EQ(file.templateJson["definition"]["shoes"]["id"], "model.neutral.shoes.s1");
    EXPECT_EQ(file.templateJson["definition"]["hair"]["variation"], "v");
    EXPECT_EQ(file.setting, QCDSaveSettings::ContainsBakedData);
}

TEST_F(LibraryFiles, AFileThatCannotBeMigratedIsSkippedAndTheListingStillEnds) {
    auto spec = Spec(kZoe, "Zoe");
    // The missing type forces a rewrite during the listing, and that rewrite is what fails below.
    spec.templatePatch = {{"type", nullptr}};
    WriteCharacter(spec);
    WriteCharacter(Spec(kMax, "Max"));
    const std::vector<std::uint8_t> before = test::ReadFileBytes(folder / (std::string("Zoe_") + kZoe + ".qcd"));
    faults->writes = true;
    // Limits the fault to files with Zoe's id in their name, so Max shows that one failure does
    // not touch the others.
    faults->only = kZoe;
    std::vector<std::string> reported;
    library->SetFileErrorHandler([&](const std::string& id, const std::string&) { reported.push_back(id); });
    const Json templates = List();
    EXPECT_EQ(templates.size(), 2u) << "both listed, the first with its template in memory";
    EXPECT_EQ(reported, std::vector<std::string>{kZoe});
    EXPECT_EQ(test::ReadFileBytes(folder / (std::string("Zoe_") + kZoe + ".qcd")), before) << "the old file intact";
    // The flag must drop after a failure too, since requests for thumbnails wait while it is set.
    EXPECT_FALSE(library->IsListingCharacters()) << "thumbnail requests do not wait";
}

TEST_F(LibraryFiles, ListedCharactersBecomeActorsOnceAndOutsideFilesAreCopiedIn) {
    WriteCharacter(Spec(kZoe, "Zoe"));
    WriteCharacter(Spec(kMax, "Max"));
    auto* db = scene.CreateObject("Content")->AddComponent<test::TestDatabase>();
    // A predefined character of that id stays as it is; the user's own are listed anew.
    auto reference = std::make_shared<CharacterReference>();
    // Same id as Max's file but another name, so a second registration over the predefined actor
    // would be noticed.
    reference->JSONTemplate = std::make_shared<ExtendedJObject>(tools::CustomCharacterTemplate(Spec(kMax, "Shipped")));
    auto shipped = std::make_shared<ActorContent>(kMax, reference, std::nullopt, nullptr, true);
    db->AddContentToDatabase(kMax, shipped);
    // Differs from the shipped actor in its last argument, false instead of true, and has no file
    // in the store. That makes it one of the user's entries, which a listing clears before adding
    // what it finds.
    auto stale = std::make_shared<ActorContent>("stale-id", reference, std::nullopt, store.get(), false);
    db->AddContentToDatabase("stale-id", stale);
    List(db);
    auto* zoe = dynamic_cast<ActorContent*>(db->GetContentData(kZoe));
    ASSERT_NE(zoe, nullptr) << "registered as an actor";
    EXPECT_TRUE(zoe->IsCustomCharacter);
    EXPECT_EQ(zoe->DisplayName, "Zoe");
    ASSERT_TRUE(zoe->voiceEffect.has_value()) << "a neutral effect for a voice the catalogue lacks";
    EXPECT_EQ(zoe->CustomCharacterTemplate, library->GetCharacterReference(kZoe));
    // Compares the addresses: the object registered first is still there and was not replaced by
    // one made from Max's file.
    EXPECT_EQ(db->GetContentData(kMax), shipped.get()) << "not registered again";
    EXPECT_FALSE(db->ContainsContent("stale-id")) << "the user's actors are listed anew";

    // A file from a package: copied into the store under its own name and registered.
    const fs::path outside = root / "package";
    fs::create_directories(outside);
    const fs::path file = outside / (std::string("Ann_") + kAnn + ".qcd");
    test::WriteFileBytes(file, tools::CustomCharacterFile(Spec(kAnn, "Ann")));
    // The file goes through the store like any other save, so the copy is waited for by watching
    // the registry.
    library->AddCharacterFileExternal(db, std::make_shared<NormalFileHandle>(file), nullptr);
    RunUntil([&] { return library->GetCharacterReference(kAnn) != nullptr; }, 10);
    ASSERT_NE(library->GetCharacterReference(kAnn), nullptr);
    EXPECT_TRUE(fs::exists(folder / (std::string("Ann_") + kAnn + ".qcd")));
    EXPECT_TRUE(fs::exists(file)) << "the package's file stays";
    EXPECT_NE(db->GetContentData(kAnn), nullptr);
}

TEST_F(LibraryFiles, OldCharacterFoldersMoveIntoTheStoreWithTheirThumbnails) {
    const fs::path old = root / "old";
    fs::create_directories(old / "deeper");
    test::WriteFileBytes(old / (std::string("Zoe_") + kZoe + ".qcd"), tools::CustomCharacterFile(Spec(kZoe, "Zoe")));
    test::WriteFileBytes(old / (std::string("Zoe_") + kZoe + ".png"), {0x89, 'P', 'N', 'G'});
    test::WriteFileBytes(old / "deeper" / (std::string("Ann_") + kAnn + ".qcd"), tools::CustomCharacterFile(Spec(kAnn, "Ann")));
    // No character file of the same name lies beside it, so it must not be taken for a thumbnail.
    test::WriteFileBytes(old / "notes.png", {1, 2, 3});
    // Counts files, not characters: Zoe's file, her picture and Ann's file.
    EXPECT_EQ(library->MoveCharacters(old.string(), *store), 3);
    EXPECT_TRUE(fs::exists(folder / (std::string("Zoe_") + kZoe + ".qcd")));
    EXPECT_TRUE(fs::exists(folder / (std::string("Zoe_") + kZoe + ".png")));
    EXPECT_TRUE(fs::exists(folder / (std::string("Ann_") + kAnn + ".qcd"))) << "sub-folders too";
    EXPECT_FALSE(fs::exists(old / (std::string("Zoe_") + kZoe + ".qcd"))) << "moved, not copied";
    EXPECT_TRUE(fs::exists(old / "notes.png")) << "a picture of no character stays";
    EXPECT_FALSE(fs::exists(folder / "notes.png"));
    EXPECT_EQ(library->MoveCharacters((root / "nowhere").string(), *store), 0);
}

// Starts each test with one baked character that has a thumbnail and has been listed. The names on
// disk and the bytes of the character file are kept for comparison, so that a failed change can be
// shown to have left nothing different.
class LibraryEdits : public test::LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        WriteCharacter(Spec(kZoe, "Zoe"));
        WriteThumbnail(zoe);
        List();
        ASSERT_NE(library->GetCharacterReference(kZoe), nullptr);
        // Taken after the listing, so anything the listing itself did to the folder is already
        // part of the reference state.
        before = FilesOnDisk();
        characterBytes = test::ReadFileBytes(folder / (zoe + ".qcd"));
    }
    const std::string zoe = std::string("Zoe_") + kZoe;
    std::vector<std::string> before;
    std::vector<std::uint8_t> characterBytes;
};

TEST_F(LibraryEdits, RenamingWritesTheNewFilesKeepsTheBakeAndRemovesTheOldOnes) {
    CharacterReferencePtr answer;
    // The file name drops the space and the exclamation mark, giving ZoeAnna, while the template
    // keeps the name exactly as typed.
    library->UpdateCharacterName(kZoe, "Zoe Anna!", [&](CharacterReferencePtr r) { answer = r; });
    ASSERT_NE(answer, nullptr);
    const std::string renamed = std::string("ZoeAnna_") + kZoe;
    EXPECT_EQ(FilesOnDisk(), (std::vector<std::string>{renamed + ".png", renamed + ".qcd"}));
    const OnDisk file = ReadCharacterFile(folder / (renamed + ".qcd"));
    EXPECT_EQ(file.templateJson["name"], "Zoe Anna!");
    EXPECT_EQ(file.templateJson["icon"], "/characterThumb/" + renamed + ".png");
    EXPECT_EQ(file.setting, QCDSaveSettings::ContainsBakedData);
    EXPECT_TRUE(file.hasBakedChunks);
    EXPECT_EQ(answer->CharacterFile->Name(), renamed + ".qcd");
    EXPECT_EQ(answer->ThumbnailFile->Name(), renamed + ".png");
    EXPECT_EQ(library->GetCharacterReference(kZoe), answer) << "the registry key stays";
}

TEST_F(LibraryEdits, RenamingToTheSameCleanNameRewritesInPlaceAndKeepsTheThumbnail) {
    CharacterReferencePtr answer;
    // "Zoe!" is a new name, but its cleaned form is again Zoe, so old and new paths are the same.
    // Removing the old files after the write would delete the new ones here.
    library->UpdateCharacterName(kZoe, "Zoe!", [&](CharacterReferencePtr r) { answer = r; });
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(FilesOnDisk(), before);
    EXPECT_EQ(ReadCharacterFile(folder / (zoe + ".qcd")).templateJson["name"], "Zoe!");
    EXPECT_EQ(test::ReadFileBytes(folder / (zoe + ".png")).size(), std::string("\x89PNG thumbnail").size());
}

TEST_F(LibraryEdits, RenamingToTheSameNameInAnotherCaseOrAnUnknownIdChangesNothing) {
    int calls = 0;
    // Starts as a real object, so the null below is an answer from the callback.
    CharacterReferencePtr answer = std::make_shared<CharacterReference>();
    library->UpdateCharacterName(kZoe, "ZOE", [&](CharacterReferencePtr r) {
        answer = r;
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, nullptr);
    // The two refusals differ: an unchanged name answers with null, an unknown id does not answer
    // at all. A caller must not wait for the callback in the second case.
    library->UpdateCharacterName("nobody", "Other", [&](CharacterReferencePtr) { ++calls; });
    EXPECT_EQ(calls, 1) << "an unknown id calls nothing back";
    EXPECT_EQ(test::ReadFileBytes(folder / (zoe + ".qcd")), characterBytes);
}

TEST_F(LibraryEdits, AFailedRenameKeepsTheOldFilesAndTheRecordAndThrows) {
    // Fails the character file in one round and the thumbnail in the other. Whichever is written
    // first, a new file that did get written must be gone again, as the folder is compared with
    // its state before the call.
    for (const char* failing : {".qcd", ".png"}) {
        faults->writes = true;
        faults->only = failing;
        bool called = false;
        // A rename hands the failure to its caller as an exception, and the callback stays silent.
        // A failed copy, in contrast, goes to the error handler and answers null.
        EXPECT_THROW(library->UpdateCharacterName(kZoe, "Other", [&](CharacterReferencePtr) { called = true; }), IOException) << failing;
        EXPECT_FALSE(called);
        EXPECT_EQ(FilesOnDisk(), before) << failing;
        EXPECT_EQ(test::ReadFileBytes(folder / (zoe + ".qcd")), characterBytes) << failing;
        EXPECT_EQ(library->GetCharacterReference(kZoe)->JSONTemplate->Text("name"), "Zoe") << failing;
        EXPECT_EQ(library->GetCharacterReference(kZoe)->CharacterFile->Name(), zoe + ".qcd") << failing;
    }
}

TEST_F(LibraryEdits, CopyingMakesANewCharacterWithItsOwnFilesAndTheBake) {
    CharacterReferencePtr copy;
    bool called = false;
    library->CopyCharacter(kZoe, "", [&](CharacterReferencePtr r) {
        copy = r;
        called = true;
    });
    // The copy answers within a few frames and not inside the call, unlike the rename. Ten frames
    // are the most the test allows.
    for (int i = 0; i < 10 && !called; ++i) Frames();
    ASSERT_NE(copy, nullptr);
    const std::string id = copy->JSONTemplate->Text("id");
    // The length of an id in the form with hyphens, made anew for the copy; sharing the source's
    // id would make both claim one record.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_NE(id, kZoe);
    const std::string name = "undefined_" + id;
    EXPECT_EQ(copy->CharacterFile->Name(), name + ".qcd") << "an empty name is 'undefined' in file names";
    const OnDisk file = ReadCharacterFile(folder / (name + ".qcd"));
    EXPECT_EQ(file.templateJson["id"], id);
    EXPECT_TRUE(file.hasBakedChunks);
    EXPECT_TRUE(fs::exists(folder / (name + ".png")));
    EXPECT_EQ(test::ReadFileBytes(folder / (zoe + ".qcd")), characterBytes) << "the source stays";
    EXPECT_EQ(library->GetAllCharacterTemplates().size(), 2u);
}

TEST_F(LibraryEdits, AFailedCopyLeavesNothingBehindAndAnswersNone) {
    for (const char* failing : {".qcd", ".png"}) {
        faults->writes = true;
        faults->only = failing;
        std::vector<std::string> reported;
        library->SetFileErrorHandler([&](const std::string& id, const std::string&) { reported.push_back(id); });
        CharacterReferencePtr copy = std::make_shared<CharacterReference>();
        bool called = false;
        library->CopyCharacter(kZoe, "Copy", [&](CharacterReferencePtr r) {
            copy = r;
            called = true;
        });
        for (int i = 0; i < 10 && !called; ++i) Frames();
        EXPECT_TRUE(called) << failing;
        EXPECT_EQ(copy, nullptr) << failing;
        // Reported under the id of the source, the one the caller knows; the copy's own id never
        // becomes known.
        EXPECT_EQ(reported, std::vector<std::string>{kZoe}) << failing;
        EXPECT_EQ(FilesOnDisk(), before) << failing;
        EXPECT_EQ(library->GetAllCharacterTemplates().size(), 1u) << failing;
    }
}

TEST_F(LibraryEdits, DeletingRemovesTheFilesAndTheRecordAndAFailedDeleteKeepsTheCharacter) {
    faults->deletes = true;
    // Only the character file refuses to go. The thumbnail must then still be there as well,
    // because the folder is compared as a whole.
    faults->only = ".qcd";
    bool called = false;
    EXPECT_THROW(library->DeleteCharacterFile(kZoe, [&] { called = true; }), IOException);
    EXPECT_FALSE(called);
    EXPECT_EQ(FilesOnDisk(), before);
    EXPECT_NE(library->GetCharacterReference(kZoe), nullptr) << "still registered";

    // The same call now goes through, so the failed attempt left the character in a state from
    // which it can be deleted.
    faults->deletes = false;
    library->DeleteCharacterFile(kZoe, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(FilesOnDisk(), std::vector<std::string>{});
    EXPECT_EQ(library->GetCharacterReference(kZoe), nullptr);

    engine::LogCapture log;
    // Set back to false, as the delete before it left it true and would hide a missing callback.
    called = false;
    library->DeleteCharacterFile(kZoe, [&] { called = true; });
    EXPECT_TRUE(called) << "an unknown id still calls back";
    EXPECT_TRUE(log.Contains(std::string("There is no such character with id: ") + kZoe));
}

} // namespace
} // namespace qv
