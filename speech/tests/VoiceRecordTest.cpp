// The voice record around a voice object of this library.
#include "content/VoiceContent.h"

#include "SpeechTestSupport.h"
#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"
#include "speech/TTSVoiceBase.h"
#include "content/VoiceEffect.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace qv::testing;

// Counts what the record asks of its voice.
class CountingVoice : public TTSVoiceBase {
public:
    // The record under test reads its fields through this base, so the meta and file handle given
    // here decide what it sees.
    CountingVoice(engine::Json meta, FileHandlePtr file) : TTSVoiceBase(std::move(meta), std::move(file), TTSEngineType::Sample) {}
    bool Initialize() override { return true; }
    // The bare co_return makes this a coroutine that finishes at once and never calls the
    // callback.
    engine::Routine GenerateTTS(std::string, std::string, TTSLinePtr, GenerateCallback) override { co_return; }
    void Destroy() override { ++destroyed; }
    void DeleteFiles() override { ++filesDeleted; }
    void Shutdown() override { ++shutDown; }
    AnimationChannelListPtr GetAnimationData() const override { return nullptr; }
    std::string GetSampleDataPath() const override { return {}; }
    std::string GetSoxOutputPath() const override { return {}; }
    bool Validate() override { return true; }
    void DisableBackup() override { ++backupDisabled; }

    // Counters rather than flags, so a call that reaches the voice twice shows up as 2 and fails
    // the exact comparisons.
    int destroyed = 0;
    int filesDeleted = 0;
    int shutDown = 0;
    int backupDisabled = 0;
};

// Parsed anew on each call, so a test may edit its own copy. "bright" has no bass, which the check
// for a missing value depends on.
engine::Json Meta() {
    return engine::Json::parse(R"({
        "id": "voice.calyra.en-us", "name": "Ava", "gender": "female", "language": "en-US", "checksum": 77,
        "variations": [
            {"id": "deep", "pitch": -300, "bass": 4.5, "treble": -2},
            {"id": "bright", "pitch": 150, "treble": 3}
        ]})");
}

// The meta comes from the argument and not from the path, so the path need not exist.
std::shared_ptr<CountingVoice> Voice(engine::Json meta = Meta()) {
    return std::make_shared<CountingVoice>(std::move(meta), std::make_shared<NormalFileHandle>("/nowhere/ava.voicemeta"));
}

TEST(VoiceRecordTest, TheRecordTakesItsIdentityAndVariationsFromTheVoice) {
    auto voice = Voice();
    const VoiceContent record(voice, ContentLocation::DocumentsPath);
    EXPECT_EQ(record.ID, "voice.calyra.en-us");
    EXPECT_EQ(record.Name, "Ava");
    EXPECT_EQ(record.CRC32Checksum, 77u);
    // Compares pointers: the record must hold the voice's own handle, not another one with the
    // same path.
    EXPECT_EQ(record.FilePath, voice->FileHandle());
    EXPECT_EQ(record.LoadLocation, ContentLocation::DocumentsPath);
    EXPECT_EQ(record.GetContentType(), ResourceType::Voice);
    EXPECT_TRUE(record.Validate());
    EXPECT_EQ(record.GetVoiceMetaData(), Meta());

    // Variations are looked up by id. The ASSERT below ends the test on null, before the fields
    // are read through the pointer.
    const auto deep = record.GetVoiceEffects(std::string("deep"));
    ASSERT_NE(deep, nullptr);
    EXPECT_FLOAT_EQ(deep->pitch, -300.0f);
    EXPECT_FLOAT_EQ(deep->bass, 4.5f);
    EXPECT_FLOAT_EQ(deep->treble, -2.0f);
    EXPECT_FLOAT_EQ(deep->overdrive, 0.0f);
    EXPECT_FLOAT_EQ(deep->gain, 0.0f);
    // Echo is optional, so a missing one is told apart from a zero, unlike the plain numbers
    // above.
    EXPECT_FALSE(deep->echo.has_value());
    const auto bright = record.GetVoiceEffects(std::string("bright"));
    ASSERT_NE(bright, nullptr);
    EXPECT_FLOAT_EQ(bright->bass, 0.0f); // missing: 0
    // An unknown id and no id at all both answer null, not a default effect, so callers have to
    // check.
    EXPECT_EQ(record.GetVoiceEffects(std::string("absent")), nullptr);
    EXPECT_EQ(record.GetVoiceEffects(std::nullopt), nullptr);

    // The whole object is compared, so an extra key fails as well: checksum and variations stay
    // out of the entry.
    const engine::Json entry = record.GetJsonRepresentation();
    EXPECT_EQ(entry, engine::Json::parse(R"({"id":"voice.calyra.en-us","name":"Ava","preInstalled":false,
                                            "gender":"female","language":"en-US","type":"voice"})"));
}

TEST(VoiceRecordTest, BadVariationsFailTheRecord) {
    engine::Json noVariations = Meta();
    noVariations.erase("variations");
    engine::Json twice = Meta();
    // Index 1 is "bright"; renaming it leaves two variations with the id "deep", and a duplicate
    // id must be refused.
    twice["variations"][1]["id"] = "deep";
    engine::Json notArray = Meta();
    notArray["variations"] = engine::Json::object();
    for (const auto& meta : {noVariations, twice, notArray}) {
        EXPECT_THROW(VoiceContent(Voice(meta), ContentLocation::BuiltinPath), ContentRecordError) << meta.dump();
    }
    // A null voice raises the same error type as bad meta, so one handler covers both.
    EXPECT_THROW(VoiceContent(nullptr, ContentLocation::BuiltinPath), ContentRecordError);
}

TEST(VoiceRecordTest, SoundsComeAsANewArrayEachTime) {
    VoiceContent without(Voice(), ContentLocation::BuiltinPath);
    // Without a "sounds" key the answer is an empty array, not a JSON null.
    engine::Json first = without.GetSoundsArray();
    EXPECT_TRUE(first.is_array() && first.empty());
    first.push_back(1);
    EXPECT_TRUE(without.GetSoundsArray().empty());

    engine::Json meta = Meta();
    meta["sounds"] = {"laugh", "sigh"};
    VoiceContent with(Voice(meta), ContentLocation::BuiltinPath);
    EXPECT_EQ(with.GetSoundsArray(), (engine::Json{"laugh", "sigh"}));
}

TEST(VoiceRecordTest, LifecycleReachesTheVoice) {
    // deletedFiles is also the number of Destroy calls expected right after DeleteBundle.
    struct Case {
        ContentLocation location;
        VersionResult version;
        int deletedFiles;
    };
    for (const Case& c : {Case{ContentLocation::DocumentsPath, VersionResult::DeleteExistingContent, 1},
                          Case{ContentLocation::BuiltinPath, VersionResult::KeepExistingContent, 0}}) {
        auto voice = Voice();
        VoiceContent record(voice, c.location);
        // Both voices carry the same meta and the incoming location is fixed, so only the record's
        // own location can change the answer between the two rows.
        VoiceContent incoming(Voice(), ContentLocation::DocumentsPath);
        EXPECT_EQ(record.CompareVersions(incoming), c.version);

        record.DisableBackup();
        EXPECT_EQ(voice->backupDisabled, 1);
        record.ReleaseExternalResources();
        EXPECT_EQ(voice->shutDown, 1);

        // Created just before DeleteBundle, so the check for an empty log is about that call.
        engine::LogCapture log;
        record.DeleteBundle();
        EXPECT_EQ(voice->filesDeleted, c.deletedFiles);
        EXPECT_EQ(voice->destroyed, c.deletedFiles);
        if (c.location == ContentLocation::BuiltinPath) {
            EXPECT_TRUE(log.Lines().empty());
        }

        // Destroy must reach the voice once in total. In the DocumentsPath row DeleteBundle
        // already made the count 1 and both calls leave it there; in the BuiltinPath row the first
        // call raises it from 0 to 1 and the second adds nothing.
        record.Destroy();
        record.Destroy();
        EXPECT_EQ(voice->destroyed, 1);
        EXPECT_TRUE(record.IsDestroyed);
    }
}

} // namespace
} // namespace qv
