// Identity, version comparison, deletion and the placeholder record.
#include "content/ContentBase.h"
#include "content/MusicContent.h"
#include "content/tests/ContentTestUtil.h"
#include "engine/Log.h"

#include "content/ManuscriptLoadState.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Builds small records directly and checks the rules they share: equality and hash by ID, which of
// two versions stays, when a file is deleted and when a load is aborted. Record makes
// InvalidContent objects, which need little more than an ID; music records come in where a second
// class or a version stamp matters. The unload probe is static, so the test that sets it also
// clears it.
std::unique_ptr<InvalidContent> Record(std::string id, ContentLocation location = ContentLocation::DocumentsPath,
                                       FileHandlePtr file = nullptr) {
    return std::make_unique<InvalidContent>(std::move(id), std::move(file), 0, location);
}

// IDs are compared with their case, and the class of the record does not count. Two empty IDs are
// equal, and a null pointer is simply unequal.
TEST(ContentIdentity, RecordsAreEqualByExactId) {
    CustomMusicContent music("music.a", "A", "A", 0, ContentLocation::BuiltinPath);
    auto same = Record("music.a");
    auto otherCase = Record("Music.a");
    EXPECT_TRUE(music.Equals(same.get()));  // different classes
    EXPECT_TRUE(*same == music);
    EXPECT_FALSE(music.Equals(otherCase.get()));
    EXPECT_FALSE(music.Equals(nullptr));
    EXPECT_TRUE(Record("")->Equals(Record("").get()));
}

// For "abcd" the bytes 61, 62, 63 and 64 are placed from the lowest up, giving 0x64636261; "ab"
// leaves the upper two bytes 0. IDs that share their first four bytes collide, so equal hashes do
// not mean equal records.
TEST(ContentIdentity, HashIsTheFirstFourBytesLittleEndian) {
    struct Case {
        std::string id;
        std::int32_t hash;
    };
    const Case cases[] = {
        {"abcd", 0x64636261},
        {"abcdef", 0x64636261},  // only four bytes count
        {"ab", 0x00006261},
        {"", 0},
        {"\xff\xff\xff\xff", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Record(c.id)->GetHashCode(), c.hash) << c.id;
    EXPECT_EQ(Record("abcdX")->GetHashCode(), Record("abcdY")->GetHashCode());
}

// The stored record is asked about the incoming one, and DeleteExistingContent means that the
// incoming one is newer. The larger units decide first: 16 May 23:59 loses to 17 May 13:42 in
// spite of its later hour. If either side has no date the two count as equal, so an undated record
// does not replace a dated one on this ground.
TEST(ContentVersions, ExportDatesDecideToTheMinute) {
    using D = std::optional<ExportDate>;
    struct Case {
        const char* what;
        D stored;
        D incoming;
        VersionResult expected;
    };
    const ExportDate base{2021, 5, 17, 13, 42};
    // Changes the minute field without carrying into the hour, which suits the 42 of base and
    // steps of one.
    auto plus = [](ExportDate d, int minutes) {
        d.Minute += minutes;
        return d;
    };
    const Case cases[] = {
        {"same minute", base, base, VersionResult::ContentIsEqual},
        {"incoming a minute later", base, plus(base, 1), VersionResult::DeleteExistingContent},
        {"incoming a minute earlier", base, plus(base, -1), VersionResult::KeepExistingContent},
        {"incoming a year later", base, ExportDate{2022, 1, 1, 0, 0}, VersionResult::DeleteExistingContent},
        {"incoming a day earlier, later hour", base, ExportDate{2021, 5, 16, 23, 59}, VersionResult::KeepExistingContent},
        {"stored without stamp", std::nullopt, base, VersionResult::ContentIsEqual},
        {"incoming without stamp", base, std::nullopt, VersionResult::ContentIsEqual},
        {"neither has a stamp", std::nullopt, std::nullopt, VersionResult::ContentIsEqual},
    };
    for (const Case& c : cases) {
        auto stored = Record("x");
        auto incoming = Record("x");
        stored->Date = c.stored;
        incoming->Date = c.incoming;
        EXPECT_EQ(stored->CompareVersions(*incoming), c.expected) << c.what;
    }
}

// Date and Version are filled from the component, and both stay empty when it is null. The
// checksum takes the other route, through the constructor argument.
TEST(ContentVersions, StampIsCopiedFromTheVersionComponent) {
    engine::Scene scene;
    auto* stamp = scene.CreateObject("root")->AddComponent<BundleVersion>();
    stamp->Date = {2020, 2, 3, 4, 5};
    stamp->Version.VersionMajor = 7;
    MusicContent withStamp(nullptr, test::MusicMetadata("m", {}), stamp, 99, ContentLocation::DocumentsPath);
    ASSERT_TRUE(withStamp.Date && withStamp.Version);
    EXPECT_EQ(withStamp.Date->Minute, 5);
    EXPECT_EQ(withStamp.Version->VersionMajor, 7);
    EXPECT_EQ(withStamp.CRC32Checksum, 99u);
    MusicContent withoutStamp(nullptr, test::MusicMetadata("m", {}), nullptr, 99, ContentLocation::DocumentsPath);
    EXPECT_FALSE(withoutStamp.Date || withoutStamp.Version);
}

// The location is decided first: built-in content is left alone with an information line and no
// error. Downloaded content loses its file, and if there is no file to delete, one error is
// logged.
TEST(ContentDeletion, FollowsLocationAndFile) {
    struct Case {
        const char* what;
        ContentLocation location;
        bool hasFile;
        bool fileExists;
        bool deleted;              // the file is gone afterwards
        const char* expectedError; // nullptr: no error line
        bool infoBuiltin;
    };
    const Case cases[] = {
        {"builtin with file", ContentLocation::BuiltinPath, true, true, false, nullptr, true},
        {"downloaded with file", ContentLocation::DocumentsPath, true, true, true, nullptr, false},
        {"downloaded, file gone", ContentLocation::DocumentsPath, true, false, false,
         "Unable to delete bundle with filepath: ", false},
        {"downloaded, no file", ContentLocation::DocumentsPath, false, false, false,
         "Unable to delete bundle with filepath: ", false},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const auto path = folder.path / "music.a.1234.qcf";
        if (c.fileExists) test::WriteBytes(path, {1, 2, 3});
        // A handle can be made for a path with nothing behind it, which is how the "file gone"
        // case differs from the one without a handle.
        FileHandlePtr file = c.hasFile ? test::Handle(path) : nullptr;
        auto record = Record("music.a", c.location, file);
        // Capturing starts just before the call, so lines logged while the record is set up are
        // not counted.
        engine::LogCapture log;
        record->DeleteBundle();
        EXPECT_EQ(std::filesystem::exists(path), c.fileExists && !c.deleted) << c.what;
        const auto errors = log.Texts(engine::LogLevel::Error);
        if (c.expectedError) {
            ASSERT_EQ(errors.size(), 1u) << c.what;
            // Without a handle there is no path to add, and the expected message ends after the
            // prefix.
            const std::string expected = std::string(c.expectedError) + (file ? file->FullName() : std::string());
            EXPECT_EQ(errors[0], expected) << c.what;
        } else {
            EXPECT_TRUE(errors.empty()) << c.what;
        }
        EXPECT_EQ(log.Contains("Cannot delete content in builtin path"), c.infoBuiltin) << c.what;
    }
}

TEST(InvalidContentRecord, IsNeverValidNorListedAndReportsAnUpdate) {
    auto record = Record("scene.broken");
    EXPECT_EQ(record->Type, ResourceType::Invalid);
    EXPECT_EQ(record->GetContentType(), ResourceType::Invalid);
    EXPECT_FALSE(record->Validate());
    EXPECT_TRUE(record->GetJsonRepresentation().is_null());
    EXPECT_TRUE(record->UpdateBundle);
}

// The base routine makes no instance and does not report that either. A caller that waits just for
// the callback would wait for good; the end of the routine is the signal here.
TEST(InvalidContentRecord, BaseInstanceRoutineEndsWithoutCallingBack) {
    auto record = Record("scene.broken");
    int calls = 0;
    engine::Routine routine = record->CreateContentInstance(nullptr, [&](ContentInstancePtr) { ++calls; });
    while (routine.Step()) {
    }
    EXPECT_EQ(calls, 0);
}

TEST(ContentAbort, NeedsAStateAndTheProbesAnswer) {
    EXPECT_FALSE(ContentBase::AbortContentLoad(nullptr));
    ManuscriptLoadState manuscript;
    const ManuscriptLoadState* state = &manuscript;
    bool unloaded = false;
    ContentBase::SetUnloadedProbe([&](const ManuscriptLoadState&) { return unloaded; });
    EXPECT_FALSE(ContentBase::AbortContentLoad(state));
    unloaded = true;
    EXPECT_TRUE(ContentBase::AbortContentLoad(state));
    // The probe would answer true at this point, so the false shows that a null state is settled
    // without it.
    EXPECT_FALSE(ContentBase::AbortContentLoad(nullptr));
    // An empty function removes the probe. It captures a local of this test by reference, so it
    // must not stay installed after the test.
    ContentBase::SetUnloadedProbe({});
    EXPECT_FALSE(ContentBase::AbortContentLoad(state));
    manuscript.isUnloaded = true;
    EXPECT_TRUE(ContentBase::AbortContentLoad(state)) << "without a probe the state's own flag decides";
}

// The search hands clips to a function that returns the clip for a match and null otherwise, and
// takes the first match. A null list gives null, as does a name that is not found.
TEST(ContentClips, GetAudioClipByNameTakesTheFirstLiveMatch) {
    auto a = engine::AudioClip::Create("a", 10, 1, 8000, false);
    auto b = engine::AudioClip::Create("b", 10, 1, 8000, false);
    auto c = engine::AudioClip::Create("b", 10, 1, 8000, false);
    const std::vector<engine::AudioClipPtr> clips{a, b, c};
    auto byName = [](const char* name) {
        return [name](const engine::AudioClipPtr& clip) { return clip->Name() == name ? clip : nullptr; };
    };
    EXPECT_EQ(ContentBase::GetAudioClipByName(&clips, byName("b")), b);
    EXPECT_EQ(ContentBase::GetAudioClipByName(&clips, byName("z")), nullptr);
    EXPECT_EQ(ContentBase::GetAudioClipByName(nullptr, byName("a")), nullptr);
    // The destroyed clip stays in the vector, and the second clip named "b" comes after it, so the
    // search has to pass over the dead entry to reach c.
    b->Destroy();
    EXPECT_EQ(ContentBase::GetAudioClipByName(&clips, byName("b")), c);
}

} // namespace
} // namespace qv
