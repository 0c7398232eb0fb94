// Character templates, saved-character file names and creator item ids.
#include "characters/data/CharacterSaveLoadHelp.h"
#include "characters/data/PromisingEvent.h"
#include "characters/data/ExtendedJObject.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using engine::Json;

TEST(CharacterSaveLoadHelp, ParseCCItemIDTable) {
    struct Case {
        const char* id;
        CCItemID expected;
    };
    // Dots split an id into a type, three texts and a number; missing segments leave "" or 0, and
    // text past the fifth is ignored. An empty segment keeps its place, so "unknown..x" puts "x"
    // in the third field. The number must be digits throughout: "12x" gives 0, not 12.
    const Case cases[] = {
        {"model.male.hair.h1.77", {BundleType::ModelType, "male", "hair", "h1", 77}},
        {"model.neutral.shoes", {BundleType::ModelType, "neutral", "shoes", "", 0}},
        {"skeleton.female.avatar.default", {BundleType::SkeletonType, "female", "avatar", "default", 0}},
        {"voice.x.y.z.4294967295", {BundleType::VoiceType, "x", "y", "z", 4294967295u}},
        {"texture.a.b.c.4294967296", {BundleType::TextureType, "a", "b", "c", 0}},  // does not fit 32 bits
        {"static.a.b.c.12x", {BundleType::StaticType, "a", "b", "c", 0}},
        {"static.a.b.c.-1", {BundleType::StaticType, "a", "b", "c", 0}},
        {"animation.a.b.c.5.extra.parts", {BundleType::AnimationType, "a", "b", "c", 5}},
        {"Model.male.hair.h1.1", {BundleType::UnknownType, "male", "hair", "h1", 1}},  // names compare exactly
        {"hat.male", {BundleType::UnknownType, "male", "", "", 0}},
        {"", {BundleType::UnknownType, "", "", "", 0}},
        {"unknown..x", {BundleType::UnknownType, "", "x", "", 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(CharacterSaveLoadHelp::ParseCCItemID(c.id), c.expected) << c.id;
}

TEST(CharacterSaveLoadHelp, FileNamesFromTheTemplate) {
    struct Case {
        Json name;
        const char* file;
    };
    // The expected file is the filtered name, "_", the template's id (X here) and ".qcd". Hyphens
    // and digits survive the filter; spaces, dots, slashes and "!" do not. When nothing usable is
    // left, as with "__ !", "undefined" takes the name's place.
    const Case cases[] = {
        {"Anna Lee!", "AnnaLee_X.qcd"},
        {"", "undefined_X.qcd"},
        {"__ !", "undefined_X.qcd"},
        {"Zoë-Marie", "Zo-Marie_X.qcd"},           // letters outside a-z are dropped
        {"Ярослав", "undefined_X.qcd"},            // nothing Latin remains
        {"李 小龙 2", "2_X.qcd"},
        {"../etc/passwd", "etcpasswd_X.qcd"},      // never a path
        {Json(), "undefined_X.qcd"},               // no name at all
    };
    for (const Case& c : cases) {
        Json json{{"id", "X"}};
        // A null row leaves the key out instead of storing null, so it tests a template without a
        // name.
        if (!c.name.is_null()) json["name"] = c.name;
        const ExtendedJObject t(json);
        EXPECT_EQ(CharacterSaveLoadHelp::BuildCharacterFilePath(t), c.file) << c.name;
        std::string thumbnail = c.file;
        // Swaps the four characters of ".qcd", so the thumbnail must share the character file's
        // stem: AnnaLee_X.qcd goes with AnnaLee_X.png.
        thumbnail.replace(thumbnail.size() - 4, 4, ".png");
        EXPECT_EQ(CharacterSaveLoadHelp::BuildCharacterThumbnailPath(t), thumbnail) << c.name;
    }
    // The reverse map yields the lowercase word an id starts with; at() throws if the type is
    // absent, which fails the test.
    EXPECT_EQ(CharacterSaveLoadHelp::ReverseMappedBundleTypes().at(BundleType::SkeletonType), "skeleton");
}

TEST(ExtendedJObject, KindVoiceAndColours) {
    for (const char* type : {"Quorvane", "QUORVANE", "qUoRvAnE"}) {
        EXPECT_TRUE(ExtendedJObject(Json{{"type", type}}).IsQuorvaneCharacter()) << type;
    }
    EXPECT_TRUE(ExtendedJObject(Json::object()).IsQuorvaneCharacter()) << "old templates have no type";
    EXPECT_FALSE(ExtendedJObject(Json{{"type", "Dovina"}}).IsQuorvaneCharacter());

    const Json voice = {{"id", "voice.calyra.en-us"}, {"variation", "v2"}};
    // The token is the whole object under definition.voice; the same object under "head" is not
    // taken for it.
    EXPECT_EQ(ExtendedJObject(Json{{"definition", {{"voice", voice}}}}).GetVoiceToken(), voice);
    EXPECT_FALSE(ExtendedJObject(Json{{"definition", {{"head", voice}}}}).GetVoiceToken());
    EXPECT_FALSE(ExtendedJObject(Json::object()).GetVoiceToken());

    // Only r varies, so the tolerance of 0.01 decides: 0.5 to 0.505 is a step of 0.005 and counts
    // as unchanged, 0.5 to 0.52 is 0.02 and counts as changed.
    auto colour = [](double r) { return ExtendedJObject(Json{{"backgroundColor", {{"r", r}, {"g", 0.5}, {"b", 0.5}, {"a", 1}}}}); };
    EXPECT_FALSE(colour(0.5).HasBackgroundColorChanged(colour(0.505), 0.01f));
    EXPECT_TRUE(colour(0.5).HasBackgroundColorChanged(colour(0.52), 0.01f));
    // The check is not symmetric: an argument without a colour counts as no change, but gaining a
    // colour where there was none is a change.
    EXPECT_FALSE(colour(0.5).HasBackgroundColorChanged(ExtendedJObject(Json::object()), 0.01f));
    EXPECT_TRUE(ExtendedJObject(Json::object()).HasBackgroundColorChanged(colour(0.5), 0.01f));

    // Without a skincolor entry a default name comes back; with one, its variation is returned,
    // not its id.
    EXPECT_EQ(ExtendedJObject(Json::object()).GetSkinColorProperty(), "skin.gradient.light");
    EXPECT_EQ(ExtendedJObject(Json{{"definition", {{"skincolor", {{"id", "s"}, {"variation", "dark"}}}}}}).GetSkinColorProperty(),
              "dark");
}

TEST(ExtendedJObject, DifferingPropertiesAndClearedIds) {
    auto entry = [](const char* id, const char* variation) { return Json{{"id", id}, {"variation", variation}}; };
    ExtendedJObject old(Json{{"definition",
                              {{"hair", entry("h1", "red")}, {"top", entry("t1", "blue")}, {"shoes", entry("s1", "a")},
                               {"eyes", entry("", "green")}, {"lips", entry("l1", "pink")}}}});
    ExtendedJObject changed(Json{{"definition",
                                  {{"hair", entry("h1", "black")},  // variation changed: differs
                                   {"top", entry("t1", "")},        // variation emptied: does not
                                   {"shoes", entry("s2", "a")},     // id changed: differs
                                   {"eyes", entry("e1", "green")},  // an id empty: only variations count
                                   {"hat", entry("x", "y")},        // only in the new template
                                   {"lips", entry("l1", "pink")}}}});
    // The result holds entries of the template passed in, so hair comes back black, not red.
    // ASSERT_EQ ends the test on a wrong count before diff[0] and diff[1] are read.
    std::vector<Json> diff = old.FindDifferingProperties(changed);
    ASSERT_EQ(diff.size(), 2u);
    EXPECT_EQ(diff[0], entry("h1", "black"));
    EXPECT_EQ(diff[1], entry("s2", "a"));

    // Clearing writes the text "none" into id and keeps the entry; an absent property is not
    // created.
    old.ClearIDForProperty("hair");
    old.ClearIDForProperty("nothing");
    EXPECT_EQ(old.Data()["definition"]["hair"]["id"], "none");
    EXPECT_FALSE(old.Data()["definition"].contains("nothing"));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(PromisingEventTest, ListenersRunOnceAndLateOnesAtOnce) {
    PromisingEvent event;
    std::vector<int> ran;
    event.Subscribe([&] { ran.push_back(1); });
    event.Subscribe([&] {
        ran.push_back(2);
        // The set of listeners grows while Trigger is going through it, so Trigger has to cope
        // with additions made mid-run.
        event.Subscribe([&] { ran.push_back(3); });  // subscribed while triggering: runs in this trigger
    });
    EXPECT_TRUE(ran.empty());
    event.Trigger();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(event.IsTriggered);
    event.Trigger();
    EXPECT_EQ(ran.size(), 3u) << "once";
    event.Subscribe([&] { ran.push_back(4); });
    EXPECT_EQ(ran.back(), 4) << "late subscribers run at once";
}

TEST(PromisingEventTest, AFailingListenerLeavesTheEventUntriggered) {
    PromisingEvent event;
    int after = 0;
    bool fail = true;
    // The flag is captured by reference, so resetting it below lets this same listener pass on the
    // second Trigger.
    event.Subscribe([&] {
        if (fail) throw std::runtime_error("listener failed");
    });
    event.Subscribe([&] { ++after; });
    EXPECT_THROW(event.Trigger(), std::runtime_error);
    EXPECT_FALSE(event.IsTriggered);
    // Listeners run in subscription order, and the exception leaves Trigger before the second one
    // is reached.
    EXPECT_EQ(after, 0);
    // Both listeners stay subscribed after the failure, which makes the retry below possible.
    EXPECT_EQ(event.ListenerCount(), 2u);
    fail = false;
    event.Trigger();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(event.IsTriggered);
}

} // namespace
} // namespace qv
