// Voice archives: extraction below the archive's folder, the listings it queues, and archives
// that are damaged or hostile.
#include "content/ContentBase.h"
#include "content/ContentLoadRequest.h"
#include "content/UnzipVoiceContent.h"
#include "content/tests/TestZip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using Request = ContentLoadRequest<ContentBase>;
using Listing = Request::FileListing;
using Listings = PriorityQueue<Request::ListingPtr>;

// Builds voice archives in temporary folders, unpacks them and compares the folder tree, the file
// contents and the queued listings with what should remain. Folder gives each test an empty
// directory, named by process id so that parallel runs stay apart, and WriteZip or Write fills it.
// Most tests then drive the UnzipVoiceContent routine through StepToEnd, while some call
// UnzipProcess directly to see its outcome. Calling Folder again with the same name wipes what was
// there, which the looping tests use to start each case afresh.
fs::path Folder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("qv_unzip_" + std::to_string(::getpid())) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// A file that cannot be opened reads as empty text, so comparing with non-empty contents also
// fails when the file is missing.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file. The temporary stream closes at the end of its statement, so the bytes
// are on hand for whatever reads the file next.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The fixed seed gives the same bytes on each run. Random bytes hardly compress, so the archive
// stays about as large as its data.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(random() & 0xff);
    return text;
}

// Steps a routine once a frame, as the request's pass does.
void StepToEnd(engine::Routine routine) {
    // The limit turns a routine that never ends into a failure instead of a hung test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (routine.Step()) {
        // A fatal assertion returns from this helper only; the calling test goes on to its own
        // checks.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "extraction did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Folders are listed as well as files. Directory order is unspecified, hence the sort. The
// iterator reports a link to a folder but does not enter it, so the contents behind a link do not
// show up here.
std::vector<fs::path> Tree(const fs::path& root) {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(root)) found.push_back(e.path().lexically_relative(root));
    std::sort(found.begin(), found.end());
    return found;
}

TEST(UnzipVoiceContent, FolderAndMetaFileQueueOneListingAndReplaceTheStaleOne) {
    const fs::path root = Folder("meta");
    const fs::path voices = root / "Voices";
    const std::string meta = R"({"id":"voice.anna","engine":"calyra"})";
    // Half noise and half one repeated letter, so the data has a part that hardly compresses and a
    // part that compresses well.
    const std::string voice = Noise(100000, 1) + std::string(100000, 'a');
    WriteZip(voices / "anna.zip", {{ZipEntry::Folder, "anna/", ""},
                                  {ZipEntry::File, "anna/anna.voicemeta", meta},
                                  {ZipEntry::File, "anna/anna.voice", voice}});
    ASSERT_TRUE(ValidateZipFile(voices / "anna.zip"));

    Listings listings;
    // A stale listing of the very file the archive holds, and one of another voice of that name.
    listings.Enqueue(std::make_shared<Listing>(ContentLocation::BuiltinPath,
                                               std::make_shared<NormalFileHandle>(voices / "anna" / "anna.voicemeta"),
                                               nullptr),
                     1);
    // Same file name in a different folder: it must survive, because listings are matched by full
    // path and not by name.
    listings.Enqueue(std::make_shared<Listing>(ContentLocation::BuiltinPath,
                                               std::make_shared<NormalFileHandle>(root / "Other" / "anna.voicemeta"),
                                               nullptr),
                     1);
    auto copier = std::make_shared<CopyContentFile>(root / "Bundles");
    StepToEnd(UnzipVoiceContent(listings, std::make_shared<NormalFileHandle>(voices / "anna.zip"),
                                ContentLocation::DocumentsPath, copier));

    EXPECT_EQ(Read(voices / "anna" / "anna.voicemeta"), meta);
    EXPECT_EQ(Read(voices / "anna" / "anna.voice"), voice);
    EXPECT_FALSE(fs::exists(voices / "anna.zip"));
    // The exact tree also shows that no temporary unpacking folder stays behind.
    EXPECT_EQ(Tree(voices), (std::vector<fs::path>{"anna", "anna/anna.voice", "anna/anna.voicemeta"}));

    // Two were queued, the stale one was removed and one was added. The other voice therefore
    // moves to index 0 and the new listing goes to the end. The .voice file gets no listing of its
    // own.
    ASSERT_EQ(listings.NumItems(), 2);
    EXPECT_EQ(listings.GetValues()[0]->File->FullName(), (root / "Other" / "anna.voicemeta").string());
    const auto& added = listings.GetValues()[1];
    // Priorities runs parallel to GetValues, so index 1 is the priority of the new listing.
    EXPECT_EQ(listings.Priorities[1], 1);
    EXPECT_EQ(added->File->FullName(), (voices / "anna" / "anna.voicemeta").string());
    EXPECT_EQ(added->contentLocation, ContentLocation::DocumentsPath);
    // The new listing shares the very copier passed to the routine, and its location is the
    // archive's rather than the stale listing's BuiltinPath.
    EXPECT_EQ(added->CopyHandler, copier);
}

TEST(UnzipVoiceContent, RequestPassUnpacksAndTakesTheMetaFilesInTheSamePass) {
    const fs::path root = Folder("pass");
    WriteZip(root / "pack.zip", {{ZipEntry::File, "a/a.voicemeta", "{}"}, {ZipEntry::File, "b/b.voicemeta", "{}"}});
    Request request;
    // A request handles .zip from the start; the test replaces just the .voicemeta handler.
    ASSERT_EQ(request.Handlers().count(".zip"), 1u);
    std::vector<std::pair<std::string, ContentLocation>> seen;
    request.Handlers()[".voicemeta"] = [&seen](Request::CommandQueue&, FileHandlePtr f, ContentLocation l,
                                               std::shared_ptr<ICopyContentFile>) {
        // Going up two folders and taking the path relative to that keeps the last folder and the
        // file name, as in "a/a.voicemeta", whatever the temporary folder is called.
        seen.emplace_back(
            fs::path(f->FullName()).lexically_relative(fs::path(f->FullName()).parent_path().parent_path()).string(),
            l);
        return engine::Routine();
    };
    request.PushPath(ContentLocation::DocumentsPath, std::make_shared<NormalFileHandle>(root / "pack.zip"), 1);
    // Only the archive was pushed. Both meta files must be queued and handled before this one
    // Execute ends, in archive order and with the archive's location.
    StepToEnd(request.Execute());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, ContentLocation>>{
                        {"a/a.voicemeta", ContentLocation::DocumentsPath},
                        {"b/b.voicemeta", ContentLocation::DocumentsPath}}));
    EXPECT_FALSE(fs::exists(root / "pack.zip"));
}

TEST(UnzipVoiceContent, OneEntryThatWouldLeaveTheFolderRefusesTheWholeArchive) {
    const fs::path base = Folder("hostile");
    const fs::path outside = base / "outside";
    fs::create_directories(outside);
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // From target, "../escape.voicemeta" and "a/../../escape.voicemeta" both end up in base, which
    // is where the loop looks for the file. The link entry and the existing "out" link both lead
    // to the outside folder. The last case needs one name to be a file and a folder at once.
    const Case cases[] = {
        {"parent step", {{ZipEntry::File, "../escape.voicemeta", "x"}}},
        {"parent step inside a path", {{ZipEntry::File, "a/../../escape.voicemeta", "x"}}},
        {"absolute path", {{ZipEntry::File, (outside / "abs.voicemeta").string(), "x"}}},
        {"link entry", {{ZipEntry::Link, "link", "../outside"}, {ZipEntry::File, "link/evil.voicemeta", "x"}}},
        {"link on disk", {{ZipEntry::File, "out/evil.voicemeta", "x"}}},
        {"a file that is also a folder", {{ZipEntry::File, "ok.voice", "x"}, {ZipEntry::File, "ok.voice/inner", "y"}}},
    };
    for (const Case& c : cases) {
        const fs::path target = base / "target";
        // remove_all deletes the "out" link itself and does not follow it, so the outside folder
        // has to be emptied separately.
        fs::remove_all(target);
        fs::create_directories(target);
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::create_directory_symlink(outside, target / "out");
        // These two harmless entries come first, so a check made entry by entry while writing
        // would leave them behind. The tree comparison below would then fail.
        std::vector<ZipEntry> entries = {{ZipEntry::File, "ok/ok.voicemeta", "{}"}, {ZipEntry::File, "ok.txt", "fine"}};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        WriteZip(target / "v.zip", entries);
        Listings listings;
        StepToEnd(UnzipVoiceContent(listings, std::make_shared<NormalFileHandle>(target / "v.zip"),
                                    ContentLocation::DocumentsPath, nullptr));
        EXPECT_TRUE(fs::is_empty(outside)) << c.what;
        EXPECT_FALSE(fs::exists(base / "escape.voicemeta")) << c.what;
        // Tree does not go through the link, so "out" alone means that target holds nothing new;
        // the outside folder is checked on its own.
        EXPECT_EQ(Tree(target), std::vector<fs::path>{"out"}) << c.what << ": nothing written, the archive deleted";
        EXPECT_TRUE(fs::is_symlink(target / "out")) << c.what;
        EXPECT_EQ(listings.NumItems(), 0) << c.what;
    }
}

TEST(UnzipVoiceContent, AnArchiveThatFailsHalfWayLeavesNothingOfItself) {
    const fs::path target = Folder("halfway");
    // A voice already installed next to the archive, to show that cleaning up after a failure
    // touches only what the archive brought.
    Write(target / "anna" / "anna.voice", "anna's own");
    // The second entry cannot be written once the first is: a folder where a file went.
    WriteZip(target / "v.zip", {{ZipEntry::File, "bob/bob.voicemeta", "{}"},
                                {ZipEntry::File, "bob/bob.voice", Noise(300000, 4)},
                                {ZipEntry::File, "bob/bob.voice/more", "x"}});
    Listings listings;
    StepToEnd(UnzipVoiceContent(listings, std::make_shared<NormalFileHandle>(target / "v.zip"),
                                ContentLocation::DocumentsPath, nullptr));
    // Neither bob's folder nor the archive remains, even though bob's first two entries could be
    // written.
    EXPECT_EQ(Tree(target), (std::vector<fs::path>{"anna", "anna/anna.voice"}));
    EXPECT_EQ(Read(target / "anna" / "anna.voice"), "anna's own");
    EXPECT_EQ(listings.NumItems(), 0);
}

TEST(UnzipVoiceContent, AnArchiveThatWouldChangeAnotherVoiceChangesNothing) {
    const std::string annaMeta = R"({"id":"voice.anna"})";
    const std::string evilMeta = R"({"id":"voice.evil"})";
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // The folder on disk belongs to the id in its .voicemeta, here voice.anna. An archive with
    // another id, or with no meta file at all as in the icon case, may not alter or add to it. The
    // last case applies the same rule to a meta file outside any folder.
    const Case cases[] = {
        {"another voice's data file", {{ZipEntry::File, "evil/evil.voicemeta", evilMeta}, {ZipEntry::File, "anna/anna.voice", "evil"}}},
        {"another voice's meta file", {{ZipEntry::File, "anna/anna.voicemeta", evilMeta}}},
        {"a new file in another voice's folder", {{ZipEntry::File, "anna/icon.png", "evil"}}},
        {"another voice's meta at the top", {{ZipEntry::File, "top.voicemeta", evilMeta}}},
    };
    for (const Case& c : cases) {
        // Reusing the name empties the folder, so each case starts from an untouched anna.
        const fs::path target = Folder("other");
        Write(target / "anna" / "anna.voicemeta", annaMeta);
        Write(target / "anna" / "anna.voice", "anna's own");
        Write(target / "top.voicemeta", annaMeta);
        WriteZip(target / "v.zip", c.entries);
        Listings listings;
        StepToEnd(UnzipVoiceContent(listings, std::make_shared<NormalFileHandle>(target / "v.zip"),
                                    ContentLocation::DocumentsPath, nullptr));
        // The archive is gone although it was refused; the rest is as it was before.
        EXPECT_EQ(Tree(target), (std::vector<fs::path>{"anna", "anna/anna.voice", "anna/anna.voicemeta", "top.voicemeta"}))
            << c.what;
        EXPECT_EQ(Read(target / "anna" / "anna.voice"), "anna's own") << c.what;
        EXPECT_EQ(Read(target / "anna" / "anna.voicemeta"), annaMeta) << c.what;
        EXPECT_EQ(listings.NumItems(), 0) << c.what;
    }

    // The voice's own archive replaces its folder whole.
    const fs::path target = Folder("own");
    Write(target / "anna" / "anna.voicemeta", annaMeta);
    // Absent from the archive, so it must disappear: the folder is replaced, not merged.
    Write(target / "anna" / "old.voice", "old");
    WriteZip(target / "v.zip", {{ZipEntry::File, "anna/anna.voicemeta", annaMeta}, {ZipEntry::File, "anna/anna.voice", "new"}});
    // Called without the routine. The tree below no longer has v.zip, so UnzipProcess itself
    // deletes the archive when it completes.
    const UnzipOutcome outcome = UnzipProcess(target / "v.zip", {});
    EXPECT_TRUE(outcome.complete) << outcome.error;
    EXPECT_EQ(Tree(target), (std::vector<fs::path>{"anna", "anna/anna.voice", "anna/anna.voicemeta"}));
    EXPECT_EQ(Read(target / "anna" / "anna.voice"), "new");
}

TEST(UnzipVoiceContent, UnpackingFoldersLeftByAnEndedProgramAreRemoved) {
    const fs::path target = Folder("leftover");
    // The name prefix marks a folder as left over, and it goes with everything below it, even a
    // valid-looking meta file. The installed voice and the waiting archive lack the prefix and
    // stay.
    Write(target / (std::string(kUnzipStagingPrefix) + "0123456789ab") / "new" / "a" / "a.voicemeta", "{}");
    Write(target / "anna" / "anna.voicemeta", "{}");
    Write(target / "keep.zip", "zip");
    RemoveUnzipLeftovers(target);
    EXPECT_EQ(Tree(target), (std::vector<fs::path>{"anna", "anna/anna.voicemeta", "keep.zip"}));
}

TEST(UnzipVoiceContent, DamagedAndOversizedArchivesAreDeletedLeavingNothing) {
    const fs::path base = Folder("damaged");
    const fs::path good = base / "good.zip";
    WriteZip(good, {{ZipEntry::File, "v/v.voicemeta", "{}"}, {ZipEntry::File, "v/v.voice", Noise(50000, 2)}});
    const std::string bytes = Read(good);
    std::string flipped = bytes;
    // The first entry is only two bytes, so offset 200 lies within the 50,000 bytes of v.voice.
    // The archive's structure stays readable and only the contents no longer match.
    flipped[200] = static_cast<char>(flipped[200] ^ 0x5a); // inside the stored data: a checksum error
    UnzipLimits few;
    // The archive has two entries, one more than this allows.
    few.maxEntries = 1;
    UnzipLimits small;
    // v.voice alone is 50,000 bytes, five times this limit.
    small.maxTotalBytes = 10000;
    struct Case {
        const char* what;
        std::string archive;
        UnzipLimits limits;
    };
    // A zip keeps its central directory at the end, so the first half alone has no index of its
    // entries. The last two cases use the undamaged bytes, so only the limits can refuse them.
    const Case cases[] = {
        {"zero length", "", {}},
        {"not a zip", Noise(4000, 3), {}},
        {"truncated", bytes.substr(0, bytes.size() / 2), {}},
        {"damaged data", flipped, {}},
        {"too many entries", bytes, few},
        {"too large", bytes, small},
    };
    for (const Case& c : cases) {
        const fs::path target = base / "target";
        fs::remove_all(target);
        Write(target / "v.zip", c.archive);
        EXPECT_FALSE(ValidateZipFile(target / "v.zip", c.limits)) << c.what;
        Listings listings;
        StepToEnd(UnzipVoiceContent(listings, std::make_shared<NormalFileHandle>(target / "v.zip"),
                                    ContentLocation::DocumentsPath, nullptr, c.limits));
        // An empty folder means that the archive was deleted too, not just its output.
        EXPECT_TRUE(fs::is_empty(target)) << c.what;
        EXPECT_EQ(listings.NumItems(), 0) << c.what;
    }
    // The same archive passes under the default limits, and a path without a file is reported as
    // invalid.
    EXPECT_TRUE(ValidateZipFile(good));
    EXPECT_FALSE(ValidateZipFile(base / "missing.zip"));
}

TEST(UnzipVoiceContent, AnExistingFileIsReplacedWhole) {
    const fs::path target = Folder("replace");
    // Unlike anna's folder in the test above, this one holds no .voicemeta, and the archive
    // without one may replace its file.
    Write(target / "v" / "v.voice", "old");
    WriteZip(target / "v.zip", {{ZipEntry::File, "v/v.voice", "new contents"}});
    const UnzipOutcome outcome = UnzipProcess(target / "v.zip", {});
    EXPECT_TRUE(outcome.complete) << outcome.error;
    EXPECT_EQ(Read(target / "v" / "v.voice"), "new contents");
    EXPECT_EQ(Tree(target), (std::vector<fs::path>{"v", "v/v.voice"}));
}

TEST(UnzipVoiceContent, AStoppedExtractionKeepsItsArchiveAndListsNothing) {
    const fs::path target = Folder("stopped");
    WriteZip(target / "v.zip", {{ZipEntry::File, "v.voicemeta", "{}"}});
    // Set before the call, so the extraction is stopped from the outset.
    const std::atomic<bool> cancel{true};
    const UnzipOutcome outcome = UnzipProcess(target / "v.zip", {}, &cancel);
    // Stopping is kept apart from damage: the archive counts as valid but not complete, the error
    // is filled in, and the file stays so that it can be unpacked later. A damaged archive is
    // deleted instead.
    EXPECT_TRUE(outcome.valid);
    EXPECT_FALSE(outcome.complete);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_TRUE(outcome.voiceMetaFiles.empty());
    EXPECT_TRUE(fs::exists(target / "v.zip"));
}

TEST(UnzipWorker, ADroppedWorkerIsToldToStopAndDoesNotBlock) {
    // Shared because the job may still be running after the worker's scope has ended; the lambda
    // holds its own reference to the flag.
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    const auto start = std::chrono::steady_clock::now();
    {
        UnzipWorker worker("x.zip", [sawCancel](const fs::path&, const std::atomic<bool>& cancel) {
            // A job that is never told to stop runs for 60 seconds. Waiting for it would break the
            // 30-second check below, yet the thread still ends by itself.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!cancel.load() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawCancel->store(cancel.load());
            return UnzipOutcome{};
        });
        EXPECT_FALSE(worker.Finished());
        // Join on an unfinished job does not wait for it; it returns an outcome whose error is
        // set.
        EXPECT_FALSE(worker.Join().error.empty());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "waited for the job";
    // The job notices the cancellation on its own time, so the flag is polled with a limit instead
    // of being read once.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sawCancel->load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(sawCancel->load());

    // An exception inside the job must not escape its thread. The worker still becomes finished,
    // or the loop below would not end, and Join returns the exception's text as the error.
    UnzipWorker failing("x.zip", [](const fs::path&, const std::atomic<bool>&) -> UnzipOutcome {
        throw std::runtime_error("disk gone");
    });
    while (!failing.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(failing.Join().error, "disk gone");
}

} // namespace
} // namespace qv::test
