// Music and sound records read from their metadata JSON.
#include "content/MusicContent.h"
#include "content/tests/ContentTestUtil.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using engine::Json;

// A clip's settings with all three flags off, given as text. An entry in extra replaces the one of
// the same name, so a case lists only what it changes.
Json Props(Json extra = Json::object()) {
    Json p = {{"Priority", 5}, {"Pitch", 1.25}, {"Intro", "false"}, {"Loop", "false"}, {"BeatMatch", "false"}};
    for (auto& [k, v] : extra.items()) p[k] = v;
    return p;
}

// The volume belongs to the record's general part, not to a clip. Without a value the key is left
// out, which is how the cases reach the default volume.
Json Meta(Json clips, std::optional<double> volume = std::nullopt) {
    Json general = {{"ID", "music.x"}, {"Name", "x"}, {"DisplayName", "The X"}};
    if (volume) general["Volume"] = *volume;
    return {{"General", general}, {"Sound", {{"AudioClips", clips}}}};
}

// Without properties the "Properties" key is absent altogether, which the records treat
// differently from a block with all flags off.
Json Clip(const char* name, std::optional<Json> properties) {
    Json clip = {{"ClipName", name}, {"Name", std::string(name) + "-n"}, {"DisplayName", "D"}, {"Type", "t"},
                 {"Animation", "laugh"}};
    if (properties) clip["Properties"] = *properties;
    return clip;
}

// A record with both stamp parts, so that it validates.
template <class R>
std::unique_ptr<R> Stamped(const Json& meta) {
    // The scene and its stamp live only for this call, so a record has to take what it needs from
    // the stamp in its constructor.
    engine::Scene scene;
    auto* stamp = scene.CreateObject("v")->AddComponent<BundleVersion>();
    // This date and the 1 passed below are the two parts a record needs to validate; a null stamp
    // and 0 make it invalid.
    stamp->Date = {2021, 1, 1, 0, 0};
    return std::make_unique<R>(nullptr, meta, stamp, 1, ContentLocation::BuiltinPath);
}

// Flags and numbers are read from text as well as from JSON values: "True" and true both set a
// role, and the text "1" gives 1.0 extra beats. The one general volume of 0.5 goes to the clip's
// own Volume.
TEST(MusicRecord, ReadsIdentityAndClipSettings) {
    auto music = Stamped<MusicContent>(
        Meta({Clip("intro", Props({{"Intro", "True"}, {"BeatsPerMinute", 120}, {"Bars", 2}, {"BeatsPerBar", 4},
                                   {"ExtraBeats", "1"}})),
              Clip("loop", Props({{"Loop", true}}))},
             0.5));
    EXPECT_EQ(music->ID, "music.x");
    EXPECT_EQ(music->Name, "x");
    EXPECT_EQ(music->DisplayName, "The X");
    EXPECT_EQ(music->Type, ResourceType::Music);
    ASSERT_EQ(music->AudioData.Size(), 2u);
    auto intro = music->AudioData.Find(MusicClipType::Intro);
    // Find may give null, so the test stops here before the pointer is used.
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->ClipName, "intro");
    EXPECT_EQ(intro->Name, "intro-n");
    EXPECT_EQ(intro->Animation, "laugh");
    EXPECT_FLOAT_EQ(intro->Priority, 5.0f);
    EXPECT_FLOAT_EQ(intro->Pitch, 1.25f);
    EXPECT_FLOAT_EQ(intro->Volume, 0.5f);
    EXPECT_FLOAT_EQ(intro->BeatsPerMinute, 120.0f);
    EXPECT_FLOAT_EQ(intro->ExtraBeats, 1.0f);
    EXPECT_FLOAT_EQ(intro->Length, 0.0f);  // music reads no length
    EXPECT_EQ(music->AudioData.Find(MusicClipType::Loop)->ClipName, "loop");
}

// A clip gets its role from the flags, Intro being looked at before Loop, and a clip with neither
// is dropped. The clips take the general volume, but the entry's default volume comes from the
// loop clip: an intro alone with volume 0.9 has 0.9 itself while the entry says 0.15.
TEST(MusicRecord, ClipRolesAndDefaultVolume) {
    struct Case {
        const char* what;
        Json clips;
        std::optional<double> volume;
        std::vector<std::pair<MusicClipType, std::string>> expected; // in table order
        // The value in the catalogue entry, which can differ from the volume of the clips.
        double defaultVolume;
    };
    // The flags are read without regard to case or surrounding spaces, so "TRUE" and " true "
    // count as true.
    const Case cases[] = {
        {"no volume: 0.15 everywhere", Json::array({Clip("l", Props({{"Loop", "true"}}))}), std::nullopt,
         {{MusicClipType::Loop, "l"}}, 0.15},
        {"volume 0.5", Json::array({Clip("l", Props({{"Loop", "true"}}))}), 0.5, {{MusicClipType::Loop, "l"}}, 0.5},
        {"intro only: entry keeps 0.15", Json::array({Clip("i", Props({{"Intro", "true"}}))}), 0.9,
         {{MusicClipType::Intro, "i"}}, 0.15},
        {"intro and loop flags: intro only", Json::array({Clip("b", Props({{"Intro", "true"}, {"Loop", "true"}}))}),
         0.5, {{MusicClipType::Intro, "b"}}, 0.15},
        {"no properties and no role are dropped",
         Json::array({Clip("none", std::nullopt), Clip("plain", Props()), Clip("l", Props({{"Loop", "TRUE"}}))}), 0.5,
         {{MusicClipType::Loop, "l"}}, 0.5},
        {"loop listed before intro keeps that order",
         Json::array({Clip("l", Props({{"Loop", " true "}})), Clip("i", Props({{"Intro", true}}))}), 0.5,
         {{MusicClipType::Loop, "l"}, {MusicClipType::Intro, "i"}}, 0.5},
        {"no clips", Json::array(), 0.5, {}, 0.15},
    };
    for (const Case& c : cases) {
        auto music = Stamped<MusicContent>(Meta(c.clips, c.volume));
        std::vector<std::pair<MusicClipType, std::string>> got;
        // Walks the table in its own order, which is the order of the clips in the metadata and
        // not that of the roles.
        for (const auto& [type, data] : music->AudioData) got.emplace_back(type, data->ClipName.value_or(""));
        EXPECT_EQ(got, c.expected) << c.what;
        const float expectedVolume = c.volume ? static_cast<float>(*c.volume) : MusicContent::defaultVolume;
        for (const auto& [type, data] : music->AudioData) EXPECT_FLOAT_EQ(data->Volume, expectedVolume) << c.what;
        const Json entry = music->GetJsonRepresentation();
        ASSERT_TRUE(entry.is_object()) << c.what;
        // Compared with a tolerance, because a float such as 0.15 widened to double is not exactly
        // the double 0.15.
        EXPECT_NEAR(entry["defaultVolume"].get<double>(), c.defaultVolume, 1e-6) << c.what;
    }
}

// The order of the keys is part of what is tested, so the entry has to keep them as they were
// inserted; sorted keys would fail.
TEST(MusicRecord, CatalogueEntryKeysInOrderAndOnlyWhenValid) {
    auto music = Stamped<MusicContent>(Meta(Json::array({Clip("l", Props({{"Loop", "true"}}))}), 0.5));
    const Json entry = music->GetJsonRepresentation();
    std::vector<std::string> keys;
    for (auto& [k, v] : entry.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "text", "preInstalled", "type", "defaultVolume"}));
    EXPECT_EQ(entry["name"], "x");
    EXPECT_EQ(entry["text"], "The X");
    EXPECT_EQ(entry["type"], "music");
    EXPECT_EQ(entry["preInstalled"], false);
    EXPECT_TRUE(entry["defaultVolume"].is_number_float());

    // The missing stamp makes this record invalid, not its empty clip list: the stamped record
    // without clips in the test above does get an entry.
    MusicContent unstamped(nullptr, Meta(Json::array()), nullptr, 0, ContentLocation::BuiltinPath);
    EXPECT_FALSE(unstamped.Validate());
    EXPECT_TRUE(unstamped.GetJsonRepresentation().is_null());
}

// Both kinds of record read the same layout and reject the same faults. A flag has to be a boolean
// or its text, so "yes" and the number 1 throw instead of counting as true.
TEST(AudioRecords, MetadataThatFailsConstruction) {
    struct Case {
        const char* what;
        Json meta;
    };
    const Case cases[] = {
        {"no Sound", Json{{"General", {{"ID", "a"}}}}},
        {"no AudioClips", Json{{"Sound", Json::object()}}},
        {"Intro missing", Meta(Json::array({Clip("a", Json{{"Loop", "true"}, {"BeatMatch", "false"}})}))},
        {"BeatMatch not a boolean", Meta(Json::array({Clip("a", Props({{"BeatMatch", "yes"}}))}))},
        {"Loop a number", Meta(Json::array({Clip("a", Props({{"Loop", 1}}))}))},
    };
    // No stamp is needed, since the metadata is rejected in the constructor, before validity is
    // ever asked for.
    for (const Case& c : cases) {
        EXPECT_THROW(MusicContent(nullptr, c.meta, nullptr, 0, ContentLocation::BuiltinPath), ContentRecordError)
            << c.what;
        EXPECT_THROW(SoundContent(nullptr, c.meta, nullptr, 0, ContentLocation::BuiltinPath), ContentRecordError)
            << c.what;
    }
    // In music each role belongs to one clip at most, and a second loop or a second intro throws
    // instead of replacing the first.
    const Json twoLoops = Meta(Json::array({Clip("a", Props({{"Loop", "true"}})), Clip("b", Props({{"Loop", "true"}}))}));
    EXPECT_THROW(MusicContent(nullptr, twoLoops, nullptr, 0, ContentLocation::BuiltinPath), ContentRecordError);
    const Json twoIntros =
        Meta(Json::array({Clip("a", Props({{"Intro", "true"}})), Clip("b", Props({{"Intro", "true"}}))}));
    EXPECT_THROW(MusicContent(nullptr, twoIntros, nullptr, 0, ContentLocation::BuiltinPath), ContentRecordError);
    // A sound keeps the last of several clips: no role conflict for it.
    EXPECT_NO_THROW(SoundContent(nullptr, twoLoops, nullptr, 0, ContentLocation::BuiltinPath));
}

// A given length comes first, then one worked out from the beats, then 0.8 s. The beats give 4 x 2
// + 1 = 9, and 9 / 120 x 60 = 4.5 s. That needs BeatMatch on and a tempo other than 0, which would
// otherwise be the divisor.
TEST(SoundRecord, LengthVolumeAndLastClip) {
    struct Case {
        const char* what;
        Json clips;
        std::optional<double> volume;
        float length;
        float clipVolume;
    };
    const Json beats = {{"BeatMatch", "true"}, {"BeatsPerMinute", 120}, {"Bars", 2}, {"BeatsPerBar", 4},
                        {"ExtraBeats", 1}};
    // Each variant is a copy of the full beat settings with a single value changed, so a different
    // result can be traced to that value.
    Json beatsWithLength = beats;
    beatsWithLength["Length"] = 2.5;
    Json beatsOff = beats;
    beatsOff["BeatMatch"] = "false";
    Json noTempo = beats;
    noTempo["BeatsPerMinute"] = 0;
    const Case cases[] = {
        {"given length wins over beats", Json::array({Clip("a", Props(beatsWithLength))}), 1.0, 2.5f, 1.0f},
        {"beats: (4 x 2 + 1) / 120 x 60", Json::array({Clip("a", Props(beats))}), 1.0, 4.5f, 1.0f},
        {"no beat match: 0.8 s", Json::array({Clip("a", Props(beatsOff))}), 1.0, 0.8f, 1.0f},
        {"beat match without tempo: 0.8 s", Json::array({Clip("a", Props(noTempo))}), 1.0, 0.8f, 1.0f},
        {"no volume: 0.4", Json::array({Clip("a", Props())}), std::nullopt, 0.8f, 0.4f},
        {"last clip without properties keeps defaults",
         Json::array({Clip("a", Props({{"Length", 3}})), Clip("b", std::nullopt)}), 1.0, 0.0f, 0.0f},
    };
    // In the last case nothing carries over from the first clip: its length of 3 is lost, and
    // without properties even the general volume of 1.0 is not applied, so both values stay 0.
    for (const Case& c : cases) {
        auto sound = Stamped<SoundContent>(Meta(c.clips, c.volume));
        ASSERT_TRUE(sound->GetSoundData()) << c.what;
        EXPECT_FLOAT_EQ(sound->GetSoundData()->Length, c.length) << c.what;
        EXPECT_FLOAT_EQ(sound->GetSoundData()->Volume, c.clipVolume) << c.what;
        // An exact comparison works here because the entry holds the float widened to double, and
        // the expected value is widened in the same way.
        EXPECT_EQ(sound->GetJsonRepresentation()["defaultVolume"].get<double>(), static_cast<double>(c.clipVolume))
            << c.what;
    }
}

// A sound without clips is valid and yet has no catalogue entry, so validity alone does not
// promise one. Asking for an instance still calls back, once, with null, so a caller waiting for
// the callback is not left hanging.
TEST(SoundRecord, EmptyClipListHasNoSettingsNoEntryAndNoInstance) {
    auto sound = Stamped<SoundContent>(Meta(Json::array()));
    EXPECT_EQ(sound->GetSoundData(), nullptr);
    EXPECT_TRUE(sound->Validate());
    EXPECT_TRUE(sound->GetJsonRepresentation().is_null());
    int calls = 0;
    // Starts as a made-up non-null value that is never dereferenced, so finding null afterwards
    // proves that the callback set it.
    ContentInstance* delivered = reinterpret_cast<ContentInstance*>(1);
    engine::Routine routine = sound->CreateContentInstance(nullptr, [&](ContentInstancePtr instance) {
        ++calls;
        delivered = instance.get();
    });
    int steps = 0;
    while (routine.Step()) ++steps;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(delivered, nullptr);
}

// This record has no file and a checksum of 0 but is valid all the same, unlike the records read
// from metadata.
TEST(CustomMusicRecord, IsTheFixedSilentCue) {
    CustomMusicContent stop("music.stopmusic", "Music Stops", "Music Stops", 77, ContentLocation::BuiltinPath);
    EXPECT_TRUE(stop.Validate());
    EXPECT_EQ(stop.CRC32Checksum, 0u);
    EXPECT_EQ(stop.FilePath, nullptr);
    const Json entry = stop.GetJsonRepresentation();
    // Comparing the dumped text also fixes the order of the keys and shows that this entry has no
    // "defaultVolume".
    EXPECT_EQ(entry.dump(),
              R"({"id":"music.stopmusic","name":"Music Stops","text":"Music Stops","type":"music","preInstalled":false})");
}

} // namespace
} // namespace qv
