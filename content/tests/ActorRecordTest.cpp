// Actor records read from their metadata JSON, and the pool of background extras.
#include "content/ActorContent.h"
#include "content/ExtraCharacterDatabase.h"
#include "content/LocationContent.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using engine::Json;

// Builds a record from metadata alone, with null for both pointers and 0 for the number. Actors
// made this way can still validate, unlike the music records, which need a stamp.
std::unique_ptr<ActorContent> Actor(const Json& meta) {
    return std::make_unique<ActorContent>(nullptr, meta, nullptr, 0, ContentLocation::BuiltinPath);
}

// The entries of extra are set at the top level and replace a whole key, so passing "General"
// would drop the id, name and gender given here. The gender is female by default, which the gender
// tests below use as the value to be overridden.
Json ActorJson(const std::string& id, Json extra = Json::object()) {
    Json j = {{"General", {{"ID", id}, {"DisplayName", "Shown " + id}, {"gender", "female"}}}};
    for (auto& [k, v] : extra.items()) j[k] = v;
    return j;
}

// An extra has no "Voice" block, and its two bias coordinates are what the database groups it by.
std::unique_ptr<ActorContent> Extra(const std::string& id, float x, float y) {
    return Actor(ActorJson(id, {{"IsExtra", true}, {"ExtraBias", {{"x", x}, {"y", y}}}}));
}

// Settings may come as numbers or as text: pitch is the integer 2 and bass the text "1.5", and
// both have to end up as floats.
TEST(ActorRecord, ReadsIdentityVoiceAndEffect) {
    auto a = Actor(ActorJson("actor.ann", {{"Voice",
                                            {{"voice", "voice.ann"},
                                             {"properties",
                                              {{"pitch", 2}, {"bass", "1.5"}, {"treble", 3}, {"overdrive", 4},
                                               {"echo", "e 1 2 3 4"}, {"gain", -1}, {"effects", Json::array({"x", "1 2"})}}}}}}));
    EXPECT_EQ(a->ID, "actor.ann");
    EXPECT_EQ(a->DisplayName, "Shown actor.ann");
    EXPECT_EQ(a->Gender, "female");
    EXPECT_EQ(a->Type, ResourceType::Actor);
    EXPECT_EQ(a->VoiceID, "voice.ann");
    // Stops the test here when there is no effect, as the next lines dereference it.
    ASSERT_TRUE(a->voiceEffect);
    EXPECT_FLOAT_EQ(a->voiceEffect->pitch, 2.0f);
    EXPECT_FLOAT_EQ(a->voiceEffect->bass, 1.5f);
    EXPECT_FLOAT_EQ(a->voiceEffect->gain, -1.0f);
    EXPECT_EQ(a->voiceEffect->echo, "e 1 2 3 4");
    EXPECT_EQ(a->voiceEffect->effects, (std::vector<std::string>{"x", "1 2"}));
    EXPECT_TRUE(a->Validate());
    EXPECT_EQ(a->GetJsonRepresentation(),
              (Json{{"id", "actor.ann"}, {"name", "Shown actor.ann"}, {"preInstalled", false}, {"type", "character"}}));
}

// An actor without a voice can be constructed but is not valid, and an invalid record gives null
// instead of a catalogue entry. IsExtra lifts the need for a voice and changes the entry's type
// from "character" to "extra".
TEST(ActorRecord, ValidityAndEntries) {
    auto voiceless = Actor(ActorJson("actor.mute"));
    EXPECT_FALSE(voiceless->Validate()) << "a character needs a voice";
    EXPECT_TRUE(voiceless->GetJsonRepresentation().is_null());
    auto extra = Extra("extra.a", 0.1f, 0.2f);
    EXPECT_TRUE(extra->Validate()) << "an extra needs none";
    EXPECT_EQ(extra->GetJsonRepresentation()["type"], "extra");
    EXPECT_FLOAT_EQ(extra->ExtraBias.y, 0.2f);
}

// Three shapes that throw: an extra without "ExtraBias", a "Voice" block without its "voice" id,
// and metadata that is an array instead of an object. Leaving out "Voice" altogether does not
// throw; it only makes the record invalid, as the test above shows.
TEST(ActorRecord, MalformedMetadataFails) {
    EXPECT_THROW(Actor(ActorJson("a", {{"IsExtra", true}})), ContentRecordError);
    EXPECT_THROW(Actor(ActorJson("a", {{"Voice", {{"properties", Json::object()}}}})), ContentRecordError);
    EXPECT_THROW(Actor(Json::array()), ContentRecordError);
}

// The voice names are static members shared by the whole process, so the test sets them and puts
// them back at the end. The checks are EXPECT, not ASSERT, so that a failed one does not skip that
// last step.
TEST(ActorRecord, GenderFollowsTheDefaultVoices) {
    const std::string standardMale = ActorContent::MALE_VOICE_NAME;
    ActorContent::DEFAULT_MALE_VOICE = "voice.default.m";
    ActorContent::DEFAULT_FEMALE_VOICE = "voice.default.f";
    ActorContent::MALE_VOICE_NAME = "marco";
    auto male = Actor(ActorJson("a", {{"Voice", {{"voice", "voice.default.m"}}}}));
    EXPECT_EQ(male->Gender, "male") << "even though the metadata says female";
    // This id is not the default voice's; the name "marco" inside it is enough to mark the gender.
    auto named = Actor(ActorJson("a", {{"Voice", {{"voice", "voice.marco.2"}}}}));
    EXPECT_EQ(named->Gender, "male");
    // Neither a default voice nor a known name matches, so the gender from the metadata stays.
    auto kept = Actor(ActorJson("a", {{"Voice", {{"voice", "voice.other"}}}}));
    EXPECT_EQ(kept->Gender, "female");
    ActorContent::DEFAULT_MALE_VOICE.clear();
    ActorContent::DEFAULT_FEMALE_VOICE.clear();
    ActorContent::MALE_VOICE_NAME = standardMale;
}

TEST(ActorRecord, TheEngineStandardVoicesNamesMarkTheGender) {
    // The embedded engine's standard voices are Lena and Owen.
    EXPECT_EQ(Actor(ActorJson("a", {{"Voice", {{"voice", "voice.owen.uk"}}}}))->Gender, "male");
    // The metadata is turned to male first, so that "female" can only come from the voice's name.
    // ActorJson would otherwise say female already and the check would prove nothing.
    Json lena = ActorJson("b", {{"Voice", {{"voice", "voice.lena.us"}}}});
    lena["General"]["gender"] = "male";
    EXPECT_EQ(Actor(lena)->Gender, "female") << "whatever the metadata says";
}

// An extra joins a group when it is less than 0.3 from the mean of its members. With a at 0 and b
// at 0.29 the mean is 0.145; c at 0.44 is 0.295 from it and joins, while d at 2.0 starts a second
// group. The ordinary character in the list is passed over.
TEST(ExtraDatabase, GroupsByBiasInCatalogueOrder) {
    // The first extra in the catalogue has the later id, so the check on sorted members cannot
    // pass by keeping the order of arrival.
    auto a = Extra("extra.b", 0.0f, 0.0f);
    auto b = Extra("extra.a", 0.29f, 0.0f);
    auto c = Extra("extra.c", 0.44f, 0.0f);  // 0.295 from the mean of a and b, 0.44 from a
    auto d = Extra("extra.d", 2.0f, 0.0f);
    auto character = Actor(ActorJson("actor.x", {{"Voice", {{"voice", "v"}}}}));
    // The database gets raw pointers from this function; the unique_ptrs above own the actors and
    // have to outlive it.
    ExtraCharacterDatabase db([&] { return std::vector<ActorContent*>{a.get(), character.get(), b.get(), c.get(), d.get()}; });
    db.LoadExtras();
    EXPECT_TRUE(db.ExtrasLoaded());
    ASSERT_EQ(db.GetGroups().size(), 2u);
    const auto& first = db.GetGroups()[0].ExtraCharacters;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->ID, "extra.a") << "members sorted by id";
    EXPECT_EQ(first[1]->ID, "extra.b");
    EXPECT_EQ(first[2]->ID, "extra.c");
    // The group's bias is the mean over all three members: (0 + 0.29 + 0.44) / 3, about 0.243.
    EXPECT_NEAR(db.GetGroups()[0].Bias.x, (0.29f + 0.44f) / 3, 1e-6);

    // The limit itself is outside: a distance of 0.3 gives two groups.
    auto e = Extra("extra.e", 0.3f, 0.0f);
    ExtraCharacterDatabase apart([&] { return std::vector<ActorContent*>{a.get(), e.get()}; });
    apart.LoadExtras();
    EXPECT_EQ(apart.GetGroups().size(), 2u) << "0.3 apart is not close enough";

    // With no extra in the list, LoadExtras leaves the database marked as not loaded.
    ExtraCharacterDatabase empty([&] { return std::vector<ActorContent*>{character.get()}; });
    empty.LoadExtras();
    EXPECT_FALSE(empty.ExtrasLoaded());
}

// The extras c and c2 are 0.05 apart and share a group, so four extras make three groups. The used
// list runs through the whole test: GetExtra adds the id it hands out and does not hand it out
// again.
TEST(ExtraDatabase, PicksNamedThenWeightedUnusedExtras) {
    auto a = Extra("extra.a", 0.0f, 0.0f);
    auto b = Extra("extra.b", 1.0f, 0.0f);
    auto c = Extra("extra.c", 0.0f, 1.0f);
    auto c2 = Extra("extra.c2", 0.05f, 1.0f);
    ExtraCharacterDatabase db([&] { return std::vector<ActorContent*>{a.get(), b.get(), c.get(), c2.get()}; });
    db.LoadExtras();
    ASSERT_EQ(db.GetGroups().size(), 3u);

    LocationContent named("L", "L", "L", "", 2, {}, {}, std::vector<std::string>{}, "Idle02", "extra.b", {0.0f, 0.0f}, false);
    // This is called first and the weights are then zeroed by hand, one for each group, so that
    // only the location's named extra can give a result.
    named.SetLocationWeights(db);
    named.LocationWeights.weights = {0.0f, 0.0f, 0.0f};
    named.LocationWeights.totalWeight = 0.0f;
    std::vector<std::string> used;
    ActorContent* got = db.GetExtra(named, used);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->ID, "extra.b") << "named even with no weight left";
    EXPECT_EQ(used, (std::vector<std::string>{"extra.b"}));
    // The named extra is now used, so GetExtra falls back to the weighted draw, and a total weight
    // of 0 yields null.
    EXPECT_EQ(db.GetExtra(named, used), nullptr) << "the second time the draw has no budget";

    // A fixed seed makes the draws the same on each run.
    engine::Random::InitState(11);
    LocationContent random("R", "R", "R", "", 2, {}, {}, std::vector<std::string>{}, "Idle02", "RandomID", {0.0f, 0.9f}, false);
    std::vector<std::string> picked;
    // Four tries for the three extras left, since extra.b is already in the used list; one try has
    // to come back null. The weights are set anew before each draw, so that no draw depends on
    // what an earlier one left in them.
    for (int i = 0; i < 4; ++i) {
        random.SetLocationWeights(db);
        if (ActorContent* extra = db.GetExtra(random, used)) picked.push_back(extra->ID);
    }
    // The order of the picks depends on the random draw, so only the set of ids is compared.
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, (std::vector<std::string>{"extra.a", "extra.c", "extra.c2"})) << "each unused extra once";
    random.SetLocationWeights(db);
    EXPECT_EQ(db.GetExtra(random, used), nullptr) << "all used";
}

// With two groups there are two weights of 0.5 each, and a draw from them still finds an extra.
TEST(ExtraDatabase, FewerThanThreeGroupsStillDrawAtEqualWeights) {
    auto a = Extra("extra.a", 0.0f, 0.0f);
    auto b = Extra("extra.b", 1.0f, 0.0f);
    ExtraCharacterDatabase db([&] { return std::vector<ActorContent*>{a.get(), b.get()}; });
    db.LoadExtras();
    LocationContent l("L", "L", "L", "", 2, {}, {}, std::vector<std::string>{}, "Idle02", "RandomID", {0.5f, 0.5f}, false);
    l.SetLocationWeights(db);
    ASSERT_EQ(l.LocationWeights.weights.size(), 2u);
    EXPECT_FLOAT_EQ(l.LocationWeights.weights[0], 0.5f);
    std::vector<std::string> used;
    EXPECT_TRUE(db.GetExtra(l, used));
}

} // namespace
} // namespace qv
