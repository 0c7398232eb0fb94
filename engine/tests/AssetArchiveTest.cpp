// Asset archives: round trips through the writer, damaged archives refused with a reason,
// asynchronous loads, the loaded-object registry and unloading of unused assets.
#include "engine/AssetArchive.h"
#include "engine/Assets.h"
#include "tools/archive/AssetArchiveWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::AssetArchive;
using engine::AssetArchiveError;
using qv::tools::AssetArchiveWriter;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Stores the low `width` bytes of v with the least significant byte first, as the archive's fields
// other than its total size are laid out. Width may be at most 8, because a shift by 64 bits is
// undefined. b.at throws when a field would lie outside the buffer, so a wrong offset stops the
// test instead of writing elsewhere.
void PutLE(Bytes& b, std::size_t at, std::uint64_t v, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
// Same job for the one big-endian field, the archive size: byte 0 takes v >> 56 and byte 7 takes v
// >> 0. A size of 73 thus ends up as seven zeros followed by 73.
void PutBE64(Bytes& b, std::size_t at, std::uint64_t v) {
    for (std::size_t i = 0; i < 8; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * (7 - i)));
}

// The signature fills bytes 0 to 7, so the two-byte version starts at 8 and the two-byte flags at
// 10. Two NUL-terminated texts follow from byte 12, which is why the later fields are counted from
// the size field's own offset.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kFlagsAt = 10;
constexpr std::size_t kSizeAt = AssetArchive::kArchiveSizeOffset;
// The size takes 8 bytes and the count 4, which gives the steps between these offsets. They hold
// while the writer's maker and revision texts keep their lengths.
constexpr std::size_t kCountAt = kSizeAt + 8;
constexpr std::size_t kTableSizeAt = kCountAt + 4;
constexpr std::size_t kEntries = AssetArchive::kHeaderSize;

// Two assets "a" (type "text", "hello") and "bb" (type "bin", 3 bytes); the first table entry
// starts right after the header: name length, name, type length, type, offset, size, CRC.
Bytes TwoAssets() {
    // With the 45-byte header, each entry here takes 29 bytes and the data 5 + 3, so the archive
    // is 45 + 58 + 8 = 111 bytes long. The damage cases below depend on these names, types and
    // sizes: changing one moves the offsets that follow.
    AssetArchiveWriter w;
    w.AddText("a", "text", "hello");
    w.AddAsset("bb", "bin", {0, 1, 2});
    return w.Build();
}
// Adds up the parts in front of the field: name length 2, "a" 1, type length 2, "text" 4. With a
// 45-byte header the first offset field is at 54, its size at 62, its CRC at 70 and the second
// entry at 74.
constexpr std::size_t kFirstOffset = kEntries + 2 + 1 + 2 + 4;
constexpr std::size_t kFirstSize = kFirstOffset + 8;
constexpr std::size_t kFirstCrc = kFirstSize + 8;
constexpr std::size_t kSecondEntry = kFirstCrc + 4;
// The same sum for the second entry: name length 2, "bb" 2, type length 2, "bin" 3.
constexpr std::size_t kSecondOffset = kSecondEntry + 2 + 2 + 2 + 3;

// The process id in the name keeps test runs that go on at the same time out of each other's
// files. Calling it again is fine, since create_directories accepts a folder that exists.
fs::path TempDir() {
    fs::path dir = fs::temp_directory_path() / ("qv_archive_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

TEST(AssetArchive, RoundTripsAssetsInOrder) {
    Bytes big(300000);
    // 7 is odd, so the pattern runs through all 256 byte values before it repeats, and a block
    // lost or moved by a length that is no multiple of 256 changes the contents.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    struct Case {
        const char* label;
        std::vector<std::tuple<std::string, std::string, Bytes>> assets;
    };
    const std::vector<Case> cases = {
        {"empty archive", {}},
        {"one text", {{"Greeting", "text", Bytes{'h', 'i'}}}},
        {"empty asset and untyped asset", {{"nothing", "bin", {}}, {"untyped", "", {9}}}},
        {"binary with zeros and a large one", {{"z", "bin", {0, 0, 0, 255}}, {"big", "bytes", big}}},
        {"names with folders and UTF-8", {{"Faces/Ängel.json", "json", Bytes{'{', '}'}}, {"b/c", "x", {1}}}},
    };
    for (const Case& c : cases) {
        AssetArchiveWriter w;
        for (const auto& [name, type, bytes] : c.assets) w.AddAsset(name, type, bytes);
        auto archive = AssetArchive::LoadFromMemory(w.Build(), c.label);
        ASSERT_EQ(archive->AssetCount(), c.assets.size()) << c.label;
        // Collected in the order of adding and compared as a list below, so the archive has to
        // keep that order and not sort or hash its names.
        std::vector<std::string> names;
        for (const auto& [name, type, bytes] : c.assets) {
            names.push_back(name);
            const engine::ArchiveAsset* a = archive->FindAsset(name);
            ASSERT_NE(a, nullptr) << c.label << " " << name;
            EXPECT_EQ(a->type, type) << c.label;
            EXPECT_EQ(a->bytes, bytes) << c.label;
            // Reads the same bytes by a second route: LoadBytes looks the asset up by name and
            // must agree with what FindAsset points to.
            EXPECT_EQ(archive->LoadBytes(name), bytes) << c.label;
        }
        EXPECT_EQ(archive->GetAllAssetNames(), names) << c.label;
        EXPECT_FALSE(archive->Contains("absent")) << c.label;
        EXPECT_EQ(archive->LoadText("absent"), std::nullopt) << c.label;
        // Takes the archive off the process-wide list of loaded archives, which other tests in
        // this program count and inspect.
        archive->Unload(true);
    }
}

TEST(AssetArchive, LoadsFromFileAndNamesItself) {
    const fs::path file = TempDir() / "faces.qva";
    // The calls are chained on a temporary writer, which lives until the end of the statement and
    // so through Save.
    AssetArchiveWriter().AddText("FacialAnimations", "json", "{\"clips\":[]}").Save(file);
    auto archive = AssetArchive::LoadFromFile(file);
    // An archive read from a file is named after its path; one read from memory takes the label
    // passed in.
    EXPECT_EQ(archive->Name(), file.string());
    EXPECT_EQ(archive->LoadText("FacialAnimations"), "{\"clips\":[]}");
    archive->Unload(true);

    std::string error;
    // The Try form answers a missing file with a null pointer and puts the reason into the string,
    // where the Load form would throw.
    EXPECT_EQ(AssetArchive::TryLoadFromFile(TempDir() / "missing.qva", &error), nullptr);
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST(AssetArchive, RefusesDamagedArchivesWithAReason) {
    const Bytes good = TwoAssets();
    // `damage` edits a fresh copy of the good archive in place. `reason` is a fragment of the
    // expected message, so a case passes when the intended check refuses it and not merely some
    // other one.
    struct Case {
        const char* label;
        std::function<void(Bytes&)> damage;
        const char* reason;
    };
    // Most cases change one field and leave the rest valid, so that the loader gets as far as the
    // check in question. Where a number is expected to be out of range it is just past the limit
    // or near the top of its type, to catch both off-by-one and wrapping sums.
    const std::vector<Case> cases = {
        {"no bytes", [](Bytes& b) { b.clear(); }, "too short"},
        {"bad magic", [](Bytes& b) { b[0] = 'X'; }, "bad magic"},
        {"signature without its NUL", [](Bytes& b) { b[7] = 'x'; }, "bad magic"},
        {"newer version", [](Bytes& b) { PutLE(b, kVersionAt, 3, 2); }, "unsupported version"},
        {"unknown flags", [](Bytes& b) { PutLE(b, kFlagsAt, 1, 2); }, "unknown flags"},
        {"maker text without end", [](Bytes& b) { b.resize(16); }, "truncated maker text"},
        {"revision text too long", [](Bytes& b) {
             // The revision text starts at byte 21: 12 for signature, version and flags, then
             // "quorvane" and its NUL. The insertion turns "2.0" into a text of 303 characters
             // that still has its terminator, so it is the length that is refused.
             b.insert(b.begin() + 21, 300, 'r');
         }, "revision text is too long"},
        {"archive size past the end", [](Bytes& b) { PutBE64(b, kSizeAt, b.size() + 1); }, "runs past the end"},
        {"archive size wraps", [](Bytes& b) { PutBE64(b, kSizeAt, ~0ull); }, "runs past the end"},
        {"archive size inside the header", [](Bytes& b) { PutBE64(b, kSizeAt, kCountAt); }, "shorter than its header"},
        {"archive size cuts the data", [](Bytes& b) { PutBE64(b, kSizeAt, b.size() - 1); }, "outside the data"},
        {"huge count", [](Bytes& b) { PutLE(b, kCountAt, 0xFFFFFFFFu, 4); }, "too large"},
        {"count beyond table", [](Bytes& b) { PutLE(b, kCountAt, 1000, 4); }, "does not fit the table"},
        {"table past end", [](Bytes& b) { PutLE(b, kTableSizeAt, 1u << 30, 8); }, "runs past the end"},
        {"table size wraps", [](Bytes& b) { PutLE(b, kTableSizeAt, ~0ull, 8); }, "runs past the end"},
        {"count larger than entries", [](Bytes& b) { PutLE(b, kCountAt, 3, 4); }, "table"},
        {"fewer entries than table", [](Bytes& b) { PutLE(b, kCountAt, 1, 4); }, "stray bytes"},
        {"empty name", [](Bytes& b) { PutLE(b, kEntries, 0, 2); }, "empty name"},
        {"name past table", [](Bytes& b) { PutLE(b, kEntries, 4000, 2); }, "truncated"},
        {"offset outside data", [](Bytes& b) { PutLE(b, kFirstOffset, 100, 8); }, "outside the data"},
        {"size outside data", [](Bytes& b) { PutLE(b, kFirstSize, 9, 8); }, "outside the data"},
        {"offset plus size wraps", [](Bytes& b) {
             // 4 plus 2^64 - 3 wraps round to 1, which looks well inside the 8 data bytes. A check
             // that adds first and compares afterwards would let this entry through, so the size
             // has to be compared with what remains after the offset.
             PutLE(b, kFirstOffset, 4, 8);
             PutLE(b, kFirstSize, ~0ull - 2, 8);
         }, "outside the data"},
        {"checksum", [](Bytes& b) { b.back() ^= 0x40; }, "fails its checksum"},
        {"NUL in name", [](Bytes& b) { b[kSecondEntry + 2] = 0; }, "NUL"},
        {"truncated data", [](Bytes& b) { b.pop_back(); }, "runs past the end"},
        // Entries sharing bytes would let a small archive claim far more than it holds.
        {"second shares the first's bytes", [](Bytes& b) { PutLE(b, kSecondOffset, 0, 8); }, "overlaps"},
        {"second overlaps the first's end", [](Bytes& b) { PutLE(b, kSecondOffset, 4, 8); }, "overlaps"},
    };
    for (const Case& c : cases) {
        // Each case starts from an untouched copy, so damage does not add up from one case to the
        // next.
        Bytes bytes = good;
        c.damage(bytes);
        std::string error;
        auto archive = AssetArchive::TryLoadFromMemory(bytes, "damaged", &error);
        EXPECT_EQ(archive, nullptr) << c.label;
        // The name given to the loader has to appear in the message too, so that a log line tells
        // which archive was refused.
        EXPECT_NE(error.find("damaged"), std::string::npos) << c.label << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << ": " << error;
        // Both entry points must refuse the same bytes: the Try form with null and a text, this
        // one with an exception.
        EXPECT_THROW(AssetArchive::LoadFromMemory(bytes, "damaged"), AssetArchiveError) << c.label;
    }
}

TEST(AssetArchive, HeaderBytesAreExactAndATrailerIsIgnored) {
    AssetArchiveWriter w;
    w.AddText("a", "t", "hi");
    const Bytes bytes = w.Build();
    // signature, version 2, flags 0, "quorvane", "2.0", big-endian size, count 1, table size 26.
    const Bytes header = {'Q', 'V', 'A', 's', 's', 'e', 't', 0, 2, 0, 0, 0, 'q', 'u', 'o', 'r', 'v', 'a', 'n', 'e', 0,
                          '2', '.', '0', 0, 0, 0, 0, 0, 0, 0, 0, 73, 1, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0};
    // 45 bytes of header, 26 of table and 2 of data. The table's single entry is 2 + 1 for the
    // name, 2 + 1 for the type, then 8 for the offset, 8 for the size and 4 for the CRC.
    ASSERT_EQ(bytes.size(), 73u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header.size())), header);

    // What follows the archive proper is somebody else's: the archive loads as before.
    AssetArchiveWriter withTrailer;
    // Naming a primary asset adds bytes behind the archive and leaves the 73 in front unchanged,
    // including the size field, which therefore does not count the trailer.
    withTrailer.AddText("a", "t", "hi").SetPrimaryAsset("a");
    const Bytes trailed = withTrailer.Build();
    // Has to hold before the next line, where std::equal walks over the length of `bytes` and
    // would read past the end of a shorter `trailed`.
    ASSERT_GT(trailed.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), trailed.begin()));
    Bytes junk = bytes;
    junk.insert(junk.end(), {'j', 'u', 'n', 'k'});
    for (const Bytes* b : std::vector<const Bytes*>{&trailed, &junk}) {
        auto archive = AssetArchive::LoadFromMemory(*b, "trailed");
        EXPECT_EQ(archive->LoadText("a"), "hi");
        archive->Unload(true);
    }
}

TEST(AssetArchive, RefusesRepeatedNamesAndSurvivesEveryTruncation) {
    AssetArchiveWriter w;
    w.AddText("x", "text", "1");
    // The writer refuses a repeated or empty name when it is added, so an archive with a duplicate
    // has to be put together by hand below.
    EXPECT_THROW(w.AddText("x", "text", "2"), std::invalid_argument);
    EXPECT_THROW(w.AddText("", "text", "2"), std::invalid_argument);

    // A hand-made table listing the same name twice.
    Bytes dup = TwoAssets();
    // The second entry's name "bb" becomes "a": length 1, one byte fewer in the table.
    PutLE(dup, kSecondEntry, 1, 2);
    // Overwrites the first 'b' and removes the second. From here to the end everything moves one
    // byte forward, so the table size and the archive size must be set again or the loader would
    // stop at those checks before it compares names.
    dup[kSecondEntry + 2] = 'a';
    dup.erase(dup.begin() + static_cast<std::ptrdiff_t>(kSecondEntry + 3));
    // The second entry shrinks from 29 to 28 bytes, so the table goes from 58 to 57. The offsets
    // inside the entries count from the start of the data and need no change.
    PutLE(dup, kTableSizeAt, (kSecondEntry + 2 + 1 + 2 + 3 + 8 + 8 + 4) - kEntries, 8);
    PutBE64(dup, kSizeAt, dup.size());
    std::string error;
    EXPECT_EQ(AssetArchive::TryLoadFromMemory(dup, "dup", &error), nullptr);
    EXPECT_NE(error.find("appears twice"), std::string::npos) << error;

    const Bytes good = TwoAssets();
    // Tries the 111 prefixes from 0 to 110 bytes, so the cut falls once inside or at the edge of
    // every field. Leaving out the error pointer is allowed.
    for (std::size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(AssetArchive::TryLoadFromMemory(cut, "cut"), nullptr) << n;
    }
}

TEST(AssetArchive, LoadsAsynchronouslyAndReportsFailures) {
    const fs::path file = TempDir() / "async.qva";
    AssetArchiveWriter().AddText("first", "text", "1").AddText("second", "text", "2").Save(file);
    Bytes damaged = TwoAssets();
    damaged[0] = 'Z';

    // `start` is a function so that a load begins when its turn in the loop comes, not while the
    // table is being built. The lambdas capture the path and the damaged bytes by reference, and
    // both outlive the loop.
    struct Case {
        const char* label;
        std::function<engine::AssetArchiveRequestPtr()> start;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"file", [&] { return AssetArchive::LoadFromFileAsync(file); }, true},
        {"memory", [] { return AssetArchive::LoadFromMemoryAsync(TwoAssets(), "mem"); }, true},
        {"missing file", [&] { return AssetArchive::LoadFromFileAsync(TempDir() / "nope.qva"); }, false},
        {"damaged memory", [&] { return AssetArchive::LoadFromMemoryAsync(damaged, "bad"); }, false},
    };
    for (const Case& c : cases) {
        auto request = c.start();
        int polls = 0;
        // The limit on polls turns a load that hangs into a failed assertion below instead of a
        // test that does not end.
        while (!request->IsDone() && polls < 100000) {
            ++polls;
            std::this_thread::yield();
        }
        ASSERT_TRUE(request->IsDone()) << c.label;
        // A failed load reaches full progress as well, so progress says that the work is over and
        // not that it succeeded.
        EXPECT_EQ(request->Progress(), 1.0f);
        // Archive and error exclude each other: success gives an archive and an empty text,
        // failure gives null and a text.
        EXPECT_EQ(request->Archive() != nullptr, c.ok) << c.label;
        EXPECT_EQ(request->Error().empty(), c.ok) << c.label << ": " << request->Error();
        if (auto a = request->Archive()) {
            EXPECT_EQ(a->AssetCount(), 2u);
            a->Unload(true);
        }
    }
}

TEST(AssetArchive, RegistryObjectsLeaveWithTheArchiveOrStayWithTheirHolders) {
    // Runs the whole sequence twice, since the flag passed to Unload decides whether the
    // registered unload callbacks run.
    for (bool withObjects : {true, false}) {
        auto archive = AssetArchive::LoadFromMemory(TwoAssets(), "registry");
        // A newly loaded archive joins the list at its end.
        EXPECT_EQ(AssetArchive::GetAllLoadedArchives().back(), archive);
        int unloads = 0;
        int makes = 0;
        // Counts its calls to show that LoadObject keeps what it made. The type is written out
        // because template deduction cannot see a std::function's signature in a bare lambda.
        std::function<std::shared_ptr<std::string>(const engine::ArchiveAsset&)> make = [&](const engine::ArchiveAsset& a) {
            ++makes;
            return std::make_shared<std::string>(a.bytes.begin(), a.bytes.end());
        };
        auto text = archive->LoadObject<std::string>("a", make);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, "hello");
        EXPECT_EQ(archive->LoadObject<std::string>("a", make), text) << "made once";
        EXPECT_EQ(makes, 1);
        EXPECT_EQ(archive->LoadObject<std::string>("absent", make), nullptr);
        archive->RegisterObject("scene", std::make_shared<int>(3), [&] { ++unloads; });
        // "a" and "scene". The failed lookup of "absent" has left no entry behind.
        EXPECT_EQ(archive->LoadedObjectCount(), 2u);

        // In both rounds the archive becomes empty and drops its objects from the registry; the
        // difference is that the callback of "scene" runs for true and is skipped for false.
        archive->Unload(withObjects);
        EXPECT_TRUE(archive->IsUnloaded());
        EXPECT_EQ(archive->AssetCount(), 0u);
        EXPECT_EQ(archive->FindAsset("a"), nullptr);
        EXPECT_EQ(archive->LoadedObjectCount(), 0u);
        EXPECT_EQ(unloads, withObjects ? 1 : 0);
        EXPECT_EQ(*text, "hello") << "a holder keeps its object";
        for (const auto& a : AssetArchive::GetAllLoadedArchives()) EXPECT_NE(a, archive);
        // In the second round this asks for the objects after an unload without them. The callback
        // count stays at 0, so the choice made by the first unload is final.
        archive->Unload(true);
        EXPECT_EQ(unloads, withObjects ? 1 : 0) << "a second unload does nothing";
    }
}

TEST(AssetArchive, UnloadUnusedAssetsReleasesOnlyUnheldObjects) {
    auto first = AssetArchive::LoadFromMemory(TwoAssets(), "one");
    auto second = AssetArchive::LoadFromMemory(TwoAssets(), "two");
    std::vector<std::string> released;
    auto held = std::make_shared<int>(1);
    first->RegisterObject("held", held, [&] { released.push_back("held"); });
    // The archive holds the sole reference to this object, which is what makes it unused. "held"
    // is shared with the local variable and has to stay.
    first->RegisterObject("loose", std::make_shared<int>(2), [&] { released.push_back("loose"); });
    second->RegisterObject("loose2", std::make_shared<int>(3), [&] { released.push_back("loose2"); });
    // One call sweeps both archives and returns the number of objects released, here one from
    // each.
    EXPECT_EQ(engine::Assets::UnloadUnusedAssets(), 2u);
    EXPECT_EQ(released, (std::vector<std::string>{"loose", "loose2"}));
    EXPECT_EQ(first->GetLoadedObject<int>("held"), held);
    // Gives up the last reference outside the registry, so the next sweep may release the object.
    held.reset();
    EXPECT_EQ(engine::Assets::UnloadUnusedAssets(), 1u);
    EXPECT_EQ(first->LoadedObjectCount(), 0u);

    // A dropped archive leaves the loaded list by itself.
    std::weak_ptr<AssetArchive> weak = second;
    // Expiry shows that the loaded list does not own its archives: dropping the last holder ends
    // the archive even without a call to Unload.
    second.reset();
    EXPECT_TRUE(weak.expired());
    for (const auto& a : AssetArchive::GetAllLoadedArchives()) EXPECT_NE(a.get(), nullptr);
    first->Unload(true);
}

} // namespace

namespace {

TEST(AssetArchive, AnAbandonedLoadDoesNotWaitForItsWorker) {
    std::promise<void> release;
    // A shared future can be copied into the hook, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    // Shared ownership, because the worker may still use the flag after the test has moved on.
    auto enteredFlag = std::make_shared<std::atomic<bool>>(false);
    AssetArchive::SetAsyncParseHookForTesting([released, enteredFlag] {
        enteredFlag->store(true);
        released.wait();  // the worker is still parsing while the main thread aborts
    });
    // The load is measured against this count, so archives that happen to be loaded already do not
    // matter.
    const std::size_t loadedBefore = AssetArchive::GetAllLoadedArchives().size();
    {
        // The request is destroyed at the end of this block while the worker is still held in the
        // hook. If its destructor waited for the worker, the test would hang here, as the release
        // comes after the block.
        auto request = AssetArchive::LoadFromMemoryAsync(TwoAssets(), "abandoned");
        // Abandoning must hit a load that is under way, so the test first waits until the worker
        // has entered the hook.
        for (int i = 0; i < 100000 && !enteredFlag->load(); ++i) std::this_thread::yield();
        ASSERT_TRUE(enteredFlag->load());
        request->Abandon();  // returns at once
        EXPECT_TRUE(request->IsAbandoned());
        EXPECT_FALSE(request->IsDone());
        EXPECT_EQ(request->Archive(), nullptr);
    }  // and the request goes without waiting either
    // Removed so that the later load, "finished", runs without the hook.
    AssetArchive::SetAsyncParseHookForTesting({});
    release.set_value();
    // The worker ends on its own and keeps nothing loaded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (AssetArchive::GetAllLoadedArchives().size() != loadedBefore && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The count may match before the worker has got to the end of its parse. This pause gives an
    // archive that is registered late the time to show up in the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(AssetArchive::GetAllLoadedArchives().size(), loadedBefore);

    // Abandoning a finished load unloads what it read.
    auto done = AssetArchive::LoadFromMemoryAsync(TwoAssets(), "finished");
    done->Wait();
    ASSERT_NE(done->Archive(), nullptr);
    EXPECT_EQ(AssetArchive::GetAllLoadedArchives().size(), loadedBefore + 1);
    // Here the archive exists already, so Abandon has to take it out of the loaded list itself,
    // with no worker left to do it.
    done->Abandon();
    EXPECT_EQ(done->Archive(), nullptr);
    EXPECT_EQ(AssetArchive::GetAllLoadedArchives().size(), loadedBefore);
}

} // namespace
