// The content database: storing and removing records, install states, shared instances made one
// at a time, leaks, product-list checks, and which of two records of one id stays.
#include "DatabaseTestUtil.h"

#include "engine/Log.h"
#include "host/helpers/CRC32.h"
#include "tools/qcf/QcfWriter.h"

#include <fstream>
#include <unistd.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

using DatabaseTest = DatabaseFixture;

// Follows records through adding, lookup and removal, with listeners on both events so that the
// refused and the needless calls show up too.
TEST_F(DatabaseTest, StoresByIdAndAliasAndKeepsPersistentRecords) {
    std::vector<std::string> added;
    std::vector<std::string> removed;
    db->RegisterContentAddedEvent([&](ContentBase* c) { added.push_back(c->ID); });
    db->RegisterContentRemovedEvent([&](const std::string& id) { removed.push_back(id); });

    auto persistent = std::make_shared<TestRecord>("a", 1);
    persistent->TogglePersistent(true);
    db->AddContentToDatabase("a", persistent);
    engine::LogCapture log;
    // Same id, different checksum: the stored record is persistent, so it stays and the attempt is
    // logged.
    db->AddContentToDatabase("a", std::make_shared<TestRecord>("a", 2));
    EXPECT_EQ(db->GetContentData("a"), persistent.get());
    EXPECT_TRUE(log.Contains("Trying to replace persistent content: a"));

    auto aliased = std::make_shared<TestRecord>("b", 3);
    // The alias is set before the record is added, since adding is what files it under both keys.
    aliased->SetAliasID("alias-b");
    db->AddContentToDatabase("b", aliased);
    EXPECT_EQ(db->GetContentData("alias-b"), aliased.get());
    EXPECT_TRUE(db->ContainsContent("alias-b"));
    // The refused replacement raised the added event as well, hence "a" twice. The alias raises
    // none of its own: "b" appears once.
    EXPECT_EQ(added, (std::vector<std::string>{"a", "a", "b"}));

    EXPECT_EQ(db->GetContentData(""), nullptr);
    EXPECT_EQ(db->GetContentData("missing"), nullptr);
    EXPECT_EQ(db->GetContentDataWithType<TestRecord>("b"), aliased.get());
    // The id exists but its record is not of the asked type, so the answer is null and not a
    // wrongly cast pointer.
    EXPECT_EQ(db->GetContentDataWithType<DerivedTestRecord>("b"), nullptr);

    // Removing by id takes the alias key away too, otherwise the alias would go on finding a
    // removed record.
    db->RemoveContentData("b");
    EXPECT_FALSE(db->ContainsContent("b"));
    EXPECT_FALSE(db->ContainsContent("alias-b"));
    db->RemoveContentData("never");
    // The removed event fires even for an id that was never stored, and once for "b" despite its
    // two keys.
    EXPECT_EQ(removed, (std::vector<std::string>{"b", "never"}));
}

TEST_F(DatabaseTest, ListsRecordsOfExactlyOneType) {
    db->AddContentToDatabase("t1", std::make_shared<TestRecord>("t1", 0));
    db->AddContentToDatabase("d1", std::make_shared<DerivedTestRecord>("d1", 0));
    auto aliased = std::make_shared<TestRecord>("t2", 0);
    aliased->SetAliasID("t2-alias");
    db->AddContentToDatabase("t2", aliased);
    // "t1" counts once and "t2" twice, under its id and its alias, which makes 3. Callers that
    // need each record once have to drop the repeats themselves.
    EXPECT_EQ(db->GetContentOfType<TestRecord>().size(), 3u) << "once per key, derived ones left out";
    ASSERT_EQ(db->GetContentOfType<DerivedTestRecord>().size(), 1u);
    EXPECT_EQ(db->GetContentOfType<DerivedTestRecord>()[0]->ID, "d1");
}

TEST_F(DatabaseTest, AnswersInstallStates) {
    db->AddContentToDatabase("ok", std::make_shared<TestRecord>("ok", 0));
    // The final false makes the record invalid. It is then reported as NotInstalled, just like an
    // id that is not there at all.
    db->AddContentToDatabase("bad", std::make_shared<TestRecord>("bad", 0, nullptr, ContentLocation::BuiltinPath, false));
    auto outdated = std::make_shared<TestRecord>("old", 0);
    // The update flag alone turns a valid record from Installed to OutDated.
    outdated->ToggleUpdate(true);
    db->AddContentToDatabase("old", outdated);
    const std::pair<const char*, ContentState> cases[] = {
        {"ok", ContentState::Installed}, {"bad", ContentState::NotInstalled},
        {"old", ContentState::OutDated}, {"missing", ContentState::NotInstalled}};
    for (const auto& [id, state] : cases) EXPECT_EQ(db->RequestContentStatus(id), state) << id;
}

TEST_F(DatabaseTest, InstantiatesOneAtATimeAndSharesByReferenceCount) {
    auto record = std::make_shared<TestRecord>("scene", 0);
    // Three frames of work keep the first creation unfinished while the next two requests arrive,
    // so they really have to wait.
    record->framesToCreate = 3;
    auto other = std::make_shared<TestRecord>("other", 0);
    other->framesToCreate = 1;
    db->AddContentToDatabase("scene", record);
    db->AddContentToDatabase("other", other);

    std::vector<std::pair<std::string, ContentInstance*>> done;
    // The tag is copied into the callback, as the argument is gone when the callback runs frames
    // later; the result list is shared by reference.
    auto collect = [&](const std::string& tag) { return [&done, tag](ContentInstance* i) { done.emplace_back(tag, i); }; };
    db->InstantiateContent(nullptr, "scene", collect("first"));
    db->InstantiateContent(nullptr, "scene", collect("second"));
    db->InstantiateContent(nullptr, "other", collect("third"));
    EXPECT_TRUE(db->IsInstantiatingAsynchronously);
    Frames(12);
    ASSERT_EQ(done.size(), 3u);
    // Completion follows the order of the requests, even though "other" needs fewer frames than
    // "scene".
    EXPECT_EQ(done[0].first, "first");
    ASSERT_NE(done[0].second, nullptr);
    EXPECT_EQ(record->creations, 1) << "the waiting call finds the instance the first one made";
    ContentInstance* shared = db->GetContentInstance<ContentInstance>("scene");
    EXPECT_EQ(shared, done[0].second);
    // One reference for each of the two finished requests. The lookup just above did not add one,
    // so it gives the caller no claim on the instance.
    EXPECT_EQ(shared->ReferenceCount, 2);
    EXPECT_FALSE(db->IsInstantiatingAsynchronously);

    bool immediate = false;
    // With an instance alive nothing is queued: the callback runs inside the call and the count
    // goes from 2 to 3. Callers must therefore have their state ready before asking.
    db->InstantiateContent(nullptr, "scene", [&](ContentInstance* i) { immediate = (i == shared); });
    EXPECT_TRUE(immediate) << "a live instance is handed over before the call returns";
    EXPECT_EQ(shared->ReferenceCount, 3);

    engine::LogCapture log;
    // Three unloads pair with the three references. The last one drops the instance from the
    // database, so the pointer held above is not used after this loop.
    for (int i = 0; i < 3; ++i) db->UnloadContentInstance("scene");
    EXPECT_EQ(db->GetContentInstance<ContentInstance>("scene"), nullptr);
    // One unload too many is logged and otherwise ignored.
    db->UnloadContentInstance("scene");
    EXPECT_TRUE(log.Contains("trying to unload content that doesnt exist: scene"));
}

TEST_F(DatabaseTest, MissingAndFailingRecordsCallBackWithNull) {
    auto failing = std::make_shared<TestRecord>("broken", 0);
    // The record exists but its creation hands over nothing, which must end the same way as an id
    // that is unknown.
    failing->deliver = false;
    db->AddContentToDatabase("broken", failing);
    struct Case {
        const char* id;
    };
    for (const char* id : {"", "absent", "broken"}) {
        engine::LogCapture log;
        int calls = 0;
        // A non-null marker that is never dereferenced. Starting from null, the check below could
        // not tell a callback given null from one that left the variable alone.
        ContentInstance* got = reinterpret_cast<ContentInstance*>(1);
        db->InstantiateContent(nullptr, id, [&](ContentInstance* i) {
            ++calls;
            got = i;
        });
        // Frames have to pass before the checks, because the "broken" record fails only after its
        // creation has been started.
        Frames(4);
        EXPECT_EQ(calls, 1) << id;
        EXPECT_EQ(got, nullptr) << id;
        EXPECT_TRUE(log.Contains(std::string("Missing bundle: ") + id)) << id;
        // A failure must release the instantiation slot as well; if it stayed taken, later
        // requests would wait for ever.
        EXPECT_FALSE(db->IsInstantiatingAsynchronously);
    }
    // None of the three failures may leave an entry behind, not even one holding null.
    EXPECT_EQ(db->ContentInstances.Size(), 0u);
}

TEST_F(DatabaseTest, AbortsWhenTheManuscriptIsUnloaded) {
    auto record = std::make_shared<TestRecord>("scene", 0);
    record->framesToCreate = 0; // delivered in the first step, the routine goes on a frame
    auto next = std::make_shared<TestRecord>("next", 0);
    db->AddContentToDatabase("scene", record);
    db->AddContentToDatabase("next", next);
    bool unloaded = true;
    // The probe is static, shared by all records, and refers to a local variable. It has to be
    // cleared before the test ends, or later tests would call into a dead stack frame.
    ContentBase::SetUnloadedProbe([&](const ManuscriptLoadState&) { return unloaded; });
    auto* state = reinterpret_cast<ManuscriptLoadState*>(&unloaded); // only handed to the probe
    engine::LogCapture log;
    std::vector<ContentInstance*> got;
    db->InstantiateContent(state, "scene", [&](ContentInstance* i) { got.push_back(i); });
    // This request carries no manuscript state, so the probe's answer does not abort it. It waits
    // behind "scene" and shows that an abort passes the turn on.
    db->InstantiateContent(nullptr, "next", [&](ContentInstance* i) { got.push_back(i); });
    Frames(6);
    ContentBase::SetUnloadedProbe(nullptr);
    ASSERT_EQ(got.size(), 2u);
    // The aborted request is still answered, with null, so its caller is not left waiting.
    EXPECT_EQ(got[0], nullptr);
    EXPECT_TRUE(log.Contains("aborting load!"));
    EXPECT_EQ(db->GetContentInstance<ContentInstance>("scene"), nullptr) << "the half-made instance is never stored";
    EXPECT_NE(got[1], nullptr) << "the next waiting instantiation starts";
}

TEST_F(DatabaseTest, RemovalKeepsReferencedInstancesAndLeakCheckClearsAll) {
    const fs::path dir = fs::temp_directory_path() / ("qv_db_remove_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A real file is needed, since removing the record is expected to delete it from disk.
    std::ofstream(dir / "held.1.qcf") << "x";
    auto record = std::make_shared<TestRecord>("held", 1, std::make_shared<NormalFileHandle>(dir / "held.1.qcf"),
                                               ContentLocation::DocumentsPath);
    db->AddContentToDatabase("held", record);
    db->AddContentToDatabase("leak", std::make_shared<TestRecord>("leak", 0));
    // A null callback is allowed. Nothing ever unloads these two instances, so both are still
    // referenced when the leak check runs.
    db->InstantiateContent(nullptr, "held", nullptr);
    db->InstantiateContent(nullptr, "leak", nullptr);
    Frames(6);
    ASSERT_NE(db->GetContentInstance<ContentInstance>("held"), nullptr);
    // Record and file go at once, but the instance stays for those who still hold a reference to
    // it.
    db->RemoveContentData("held");
    EXPECT_FALSE(db->ContainsContent("held"));
    EXPECT_FALSE(fs::exists(dir / "held.1.qcf")) << "the installed file is deleted";
    EXPECT_NE(db->GetContentInstance<ContentInstance>("held"), nullptr) << "a referenced instance stays";

    engine::LogCapture log;
    // The check names each leftover instance in the log and then empties the table, whatever the
    // reference counts say, including "held", whose record is already gone.
    db->CheckForLeakedContent();
    EXPECT_EQ(db->ContentInstances.Size(), 0u);
    EXPECT_TRUE(log.Contains("held"));
    EXPECT_TRUE(log.Contains("leak"));
    fs::remove_all(dir);
}

TEST_F(DatabaseTest, ChecksProductsOnceLoadingIsOver) {
    db->AddContentToDatabase("same", std::make_shared<TestRecord>("same", 55));
    db->AddContentToDatabase("bychecksum", std::make_shared<TestRecord>("bychecksum", 66));
    db->AddContentToDatabase("stale", std::make_shared<TestRecord>("stale", 1));
    struct Case {
        const char* label;
        std::string list;
        engine::Json expected;
    };
    // The md5 field is compared with the stored checksum as a decimal number: "55" matches 55,
    // while "2" against the stored 1 is outdated. When md5 is 0 the checksum field decides, as
    // with "66". A list that cannot be used gives Failed with both arrays present and empty, so
    // readers can rely on the keys.
    const std::vector<Case> cases = {
        {"all current", R"([{"productId":"same","md5":"55"},{"productId":"bychecksum","md5":0,"checksum":"66"}])",
         {{"Status", "Success"}, {"OutdatedProducts", engine::Json::array()}, {"MissingProducts", engine::Json::array()}}},
        {"outdated and missing", R"([{"productId":"stale","md5":"2"},{"productId":"nothere","md5":"1"}])",
         {{"Status", "OutdatedContentFound"},
          {"OutdatedProducts", engine::Json::array({{{"ID", "stale"}}})},
          {"MissingProducts", engine::Json::array({{{"ID", "nothere"}}})}}},
        {"not JSON", "[{oops", {{"Status", "Failed"}, {"OutdatedProducts", engine::Json::array()}, {"MissingProducts", engine::Json::array()}}},
        {"not an array", R"({"productId":"same"})",
         {{"Status", "Failed"}, {"OutdatedProducts", engine::Json::array()}, {"MissingProducts", engine::Json::array()}}},
    };
    for (const Case& c : cases) {
        std::vector<engine::Json> results;
        // An update held back by an unload keeps the database loading.
        db->IsUnloadingContent = true;
        // The unload flag is set first, so this update cannot finish and the database counts as
        // loading while the product check is asked for.
        db->UpdateDatabase(std::make_shared<Update>(std::make_shared<Request>(), nullptr, nullptr, 4, false));
        db->CheckContentAgainstPurchases(c.list, [&](const engine::Json& r) { results.push_back(r); });
        Frames(3);
        EXPECT_TRUE(results.empty()) << c.label << ": waits while loading";
        db->IsUnloadingContent = false;
        // With the flag cleared the update completes, and only then is the waiting check answered,
        // once.
        Frames(3);
        ASSERT_EQ(results.size(), 1u) << c.label;
        EXPECT_EQ(results[0], c.expected) << c.label << ": " << results[0].dump();
    }
    // The check does more than report: it marks the outdated record itself, so later status
    // requests give OutDated. Records that matched keep their state.
    EXPECT_EQ(db->RequestContentStatus("stale"), ContentState::OutDated);
    EXPECT_EQ(db->RequestContentStatus("same"), ContentState::Installed);
}

TEST_F(DatabaseTest, DestroyingTheComponentReleasesExternalResources) {
    int deletes = 0;
    db->onDelete = [&] { ++deletes; };
    // The component is destroyed inside this call, so the count can be read without a frame in
    // between, and db must not be touched from here on.
    scene.DestroyImmediate(&db->GetObject());
    EXPECT_EQ(deletes, 1);
    Frames(2); // its update routine ended with it
}

// ---- which record of one id stays ---------------------------------------------------------

class VersionRecord : public TestRecord {
public:
    // A record for the duplicate rules. The checksum is 0 throughout, so the export date, location
    // and file name are what tells two of them apart.
    VersionRecord(const std::string& id, const fs::path& file, ContentLocation location, std::optional<ExportDate> date,
                  bool invalid = false)
        : TestRecord(id, 0, std::make_shared<NormalFileHandle>(file), location, !invalid) {
        // Date belongs to a base class, so it is assigned in the body and not in the initializer
        // list.
        Date = date;
    }
};

class InvalidRecord : public InvalidContent {
public:
    using InvalidContent::InvalidContent;
};

TEST_F(DatabaseTest, SettlesDuplicateIdsByExportDateAndLocation) {
    const fs::path root = fs::temp_directory_path() / ("qv_db_versions_" + std::to_string(::getpid()));
    const ExportDate early{2023, 5, 1, 10, 30};
    // Differs from the earlier date by 1 in the last field alone, so a comparison that stopped
    // sooner would call the two equal.
    const ExportDate late{2023, 5, 1, 10, 31};
    enum class Kind { Record, Invalid };
    struct Side {
        const char* file;
        ContentLocation location;
        std::optional<ExportDate> date;
        Kind kind = Kind::Record;
    };
    // Two records compete for one id. The stored one is put in first; the flags say whether the
    // incoming one wins and which of the two files is still on disk afterwards.
    struct Case {
        const char* label;
        Side stored;
        Side incoming;
        bool accepted;
        bool storedFileKept;
        bool incomingFileKept;
    };
    const auto B = ContentLocation::BuiltinPath;
    const auto D = ContentLocation::DocumentsPath;
    // The incoming record wins when its date is newer or equal, and an invalid one loses to a
    // valid one. The loser's file is deleted unless it is a packed one or bears the same file name
    // as the winner's: x.1.qcf against x.1.qcf keeps both, x.1.qcf against x.2.qcf deletes the
    // stored one.
    const std::vector<Case> cases = {
        {"downloaded newer replaces packed; packed file stays", {"packed/x.1.qcf", B, early}, {"dl/x.2.qcf", D, late}, true, true, true},
        {"downloaded newer replaces downloaded and deletes it", {"dl/x.1.qcf", D, early}, {"dl2/x.2.qcf", D, late}, true, false, true},
        {"older incoming is refused and deleted", {"dl/x.1.qcf", D, late}, {"dl2/x.2.qcf", D, early}, false, true, false},
        {"older packed incoming is refused, file stays", {"dl/x.1.qcf", D, late}, {"packed/x.2.qcf", B, early}, false, true, true},
        {"equal dates, other name: stored file deleted", {"dl/x.1.qcf", D, early}, {"dl2/x.2.qcf", D, early}, true, false, true},
        {"equal dates, same name: nothing deleted", {"dl/x.1.qcf", D, early}, {"dl2/x.1.qcf", D, early}, true, true, true},
        {"no dates compare equal", {"dl/x.1.qcf", D, std::nullopt}, {"dl2/x.1.qcf", D, std::nullopt}, true, true, true},
        {"invalid incoming never replaces", {"dl/x.1.qcf", D, early}, {"dl2/x.2.content", D, std::nullopt, Kind::Invalid}, false, true, false},
        {"stored invalid gives way", {"dl/x.1.content", D, std::nullopt, Kind::Invalid}, {"dl2/x.2.qcf", D, early}, true, false, true},
    };
    for (const Case& c : cases) {
        // Files surviving from the previous case would falsify the existence checks, so the tree
        // starts empty each time.
        fs::remove_all(root);
        // Writes a real file for one side and wraps it in a record of the wanted kind. Both files
        // exist before the first record is stored, so a missing one later was deleted by the
        // database.
        auto make = [&](const Side& s) -> std::shared_ptr<ContentBase> {
            const fs::path file = root / s.file;
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "content";
            if (s.kind == Kind::Invalid) return std::make_shared<InvalidRecord>("x", std::make_shared<NormalFileHandle>(file), 0u, s.location);
            return std::make_shared<VersionRecord>("x", file, s.location, s.date);
        };
        // A database of its own for each case, or the "x" kept by the case before would compete as
        // well.
        TestDatabase& database = *scene.CreateObject(c.label)->AddComponent<TestDatabase>();
        database.Init(true);
        auto stored = make(c.stored);
        auto incoming = make(c.incoming);
        // With nothing stored under the id the first record has to be accepted, even an invalid
        // one. The comparison proper begins with the second call.
        ASSERT_TRUE(database.VersionControlBundle("x", stored, ContentLoadType::Bundle)) << c.label;
        const bool accepted = database.VersionControlBundle("x", incoming, ContentLoadType::Bundle);
        EXPECT_EQ(accepted, c.accepted) << c.label;
        EXPECT_EQ(database.GetContentData("x"), accepted ? incoming.get() : stored.get()) << c.label;
        EXPECT_EQ(fs::exists(root / c.stored.file), c.storedFileKept) << c.label;
        EXPECT_EQ(fs::exists(root / c.incoming.file), c.incomingFileKept) << c.label;
    }
    // A null record and an empty id are refused outright. The fixture's own database is used here,
    // which holds no "x", so the refusal cannot come from losing to another record.
    EXPECT_FALSE(db->VersionControlBundle("x", nullptr, ContentLoadType::Bundle));
    EXPECT_FALSE(db->VersionControlBundle("", std::make_shared<TestRecord>("x", 0), ContentLoadType::Bundle));
    fs::remove_all(root);
}

// ---- a tree of installed folders ----------------------------------------------------------

// Reads the container's name only: the record carries the file's checksum and location.
class NameOnlyFactory : public ILoadHandlerFactory<ContentBase> {
public:
    // A load command that never opens the container: it builds its record from what the file name
    // and listing already told, and is finished in its first step.
    class Command : public ContentLoadCommand<ContentBase> {
    public:
        using ContentLoadCommand<ContentBase>::ContentLoadCommand;
        engine::Routine LoadContent() override { return Run(this); }
        // The routine keeps a bare pointer to the command, so the command must stay alive until
        // the routine has ended.
        static engine::Routine Run(Command* self) {
            self->IsActive = true;
            const auto& f = self->FileHandle;
            // The record is reported under the parsed id and not the raw file name, which is how
            // "base.music.calm" ends up stored as "music.calm".
            self->Report(f->ID, std::make_shared<TestRecord>(f->ID, f->Checksum, f->FileData, f->DiskLocation),
                         ContentLoadType::Bundle);
            co_return;
        }
    };
    ContentLoadCommandPtr<ContentBase> ConstructHandler(std::shared_ptr<ILoadHandler> l, std::shared_ptr<ICopyContentFile> c,
                                                        std::shared_ptr<ContentFile> file, LoadPriority p, bool) override {
        return std::make_shared<Command>(std::move(l), std::move(c), std::move(file), p);
    }
};

TEST_F(DatabaseTest, ListsNamesAndMatchesAFolderTree) {
    const fs::path root = fs::temp_directory_path() / ("qv_db_tree_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The number goes into both the chunk's type and its single byte, so different numbers give
    // different containers and checksums.
    auto container = [](int n) { return tools::QcfWriter().AddRawChunk(100 + n, {std::uint8_t(n)}).Build(); };
    std::map<std::string, std::uint32_t> crcs;
    // Writes a container whose name carries the checksum of its own bytes, or no checksum when
    // named is false. The checksum is remembered under the id as written here, with any "base."
    // prefix still on it.
    auto write = [&](const fs::path& folder, const std::string& id, int n, bool named = true) {
        const auto bytes = container(n);
        const std::uint32_t crc = CRC32::CalculateCRC32(bytes);
        fs::create_directories(folder);
        const fs::path file = folder / (named ? id + "." + std::to_string(crc) + ".qcf" : id + ".qcf");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        crcs[id] = crc;
        return file;
    };
    write(root / "Bundles", "scene.park", 1);
    // Two folders down, to show that the listing descends into subfolders.
    write(root / "Bundles" / "deep" / "deeper", "actor.anna", 2);
    write(root / "Bundles", "Odd Name", 3, false);
    write(root / "Bundles", "base.music.calm", 4);
    std::ofstream(root / "Bundles" / "readme.txt") << "skip";
    // The extension filter tells upper from lower case, so this file is passed over although its
    // name would otherwise fit.
    std::ofstream(root / "Bundles" / "SHOUT.1.QCF") << "skip";

    auto request = std::make_shared<Request>();
    request->SetHandlerFactory(std::make_shared<NameOnlyFactory>());
    TestDatabase::FindContent(*request, root / "Bundles", {".qcf", ".content"}, ContentLocation::DocumentsPath, 2);
    // A folder that does not exist adds nothing and raises no error, so callers need not look
    // first.
    TestDatabase::FindContent(*request, root / "Missing", {".qcf"}, ContentLocation::DocumentsPath, 2);
    // The four containers are listed, the misnamed one included: the listing goes by extension,
    // and the name is judged later in the pass.
    EXPECT_EQ(request->LoadPaths().NumItems(), 4);
    db->UpdateDatabase(std::make_shared<Update>(request, nullptr, nullptr, 16 * 4, true));
    ASSERT_TRUE(RunUntilIdle());

    // The misnamed file also takes a place in the database, as an invalid record under its
    // lowercased name.
    EXPECT_EQ(db->AvailableContent.size(), 4u);
    for (const char* id : {"scene.park", "actor.anna", "music.calm"}) {
        ContentBase* record = db->GetContentData(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->LoadLocation, ContentLocation::DocumentsPath) << id;
        // The stored id has lost its prefix while the map is keyed by the name as written, so
        // "music.calm" is looked up as "base.music.calm".
        EXPECT_EQ(record->CRC32Checksum, crcs[std::string(id == std::string("music.calm") ? "base.music.calm" : id)]) << id;
    }
    ASSERT_NE(db->GetContentData("odd name"), nullptr);
    EXPECT_NE(dynamic_cast<InvalidContent*>(db->GetContentData("odd name")), nullptr) << "a misnamed container is invalid";
    // This differs from the invalid plain record tested earlier, which counted as NotInstalled: an
    // InvalidContent record answers OutDated.
    EXPECT_EQ(db->RequestContentStatus("odd name"), ContentState::OutDated) << "invalid records ask for a download";

    // A second pass over the same tree loads nothing again.
    auto again = std::make_shared<Request>();
    again->SetHandlerFactory(std::make_shared<NameOnlyFactory>());
    TestDatabase::FindContent(*again, root / "Bundles", {".qcf"}, ContentLocation::DocumentsPath, 2);
    // The factory makes a new record for each command that runs, so finding the same pointer after
    // the second update shows that the unchanged file was skipped and its record left in place.
    ContentBase* before = db->GetContentData("scene.park");
    db->UpdateDatabase(std::make_shared<Update>(again, nullptr, nullptr, 4, false));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(db->GetContentData("scene.park"), before);
    fs::remove_all(root);
}

} // namespace
} // namespace qv::test
