// The catalogue's calls of the creator page: its views and one view's items, the wait for the
// end of loading, new and random character templates, random names and the preset animations.
#include "characters/items/tests/CreatorCatalogueFixture.h"

#include "characters/items/AnimationItem.h"
#include "characters/items/VoiceItem.h"
#include "engine/Random.h"

#include <set>

namespace qv {
namespace {

using test::CreatorCatalogueFixture;
namespace fs = std::filesystem;

// Drives the creator page's calls on a real catalogue whose packed tree holds the sample items,
// three base templates, a name list and two animation presets. The fixture writes all of these
// before the catalogue starts, and answers given through a callback are turned into return values
// by stepping frames. Random choices draw on the engine's shared generator, so a test either seeds
// it or accepts each possible outcome. The voice title hash is checked on static functions and
// needs no catalogue.
void WriteText(const fs::path& path, const std::string& text) {
    test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

class CreatorCatalogueCalls : public CreatorCatalogueFixture {
protected:
    void SetUp() override {
        CreatorCatalogueFixture::SetUp();
        for (const auto& entry : fs::directory_iterator(QV_TEST_FIXTURES)) {
            test::WriteBytes(packed / FilePaths::BuiltInCCItemsPath / entry.path().filename(), test::ReadBytes(entry.path()));
        }
        // All three templates share this definition. The skin colour part has an empty id and
        // matters only for its variation, so code that looks items up by id has to skip it.
        const std::string definition = R"("definition":{"head":{"id":"model.male.head.round","variation":""},)"
                                       R"("hair":{"id":"model.female.hair.bob","variation":"ash"},)"
                                       R"("accessories":{"id":"static.neutral.accessories.glasses","variation":""},)"
                                       R"("makeup":{"id":"texture.female.makeup.blush","variation":""},)"
                                       R"("skincolor":{"id":"","variation":""}})";
        for (const char* gender : {"male", "female", "random"}) {
            WriteText(packed / FilePaths::CharacterCreatorTemplatePath / (std::string(gender) + ".json"),
                      std::string("{\"gender\":\"") + gender + "\"," + definition + "}");
        }
        // "other" holds a number where a list of names belongs, to show that GetRandomName then
        // answers with nothing.
        WriteText(packed / FilePaths::RandomNamesPath, R"({"randomNames":{"male":["Anton","Bruno"],"female":["Clara"],"other":3}})");
        WriteText(packed / FilePaths::AnimationPresetsPath / "wave.json", R"({"id":"anim.wave","name":"Wave"})");
        WriteText(packed / FilePaths::AnimationPresetsPath / "bow.json", R"({"id":"anim.bow","name":"Bow"})");
        // Start indexes the packed tree as it stands at that moment, so the files above have to be
        // in place first.
        Start();
    }

    // Hands the call a callback that stores its JSON, then steps frames up to ten times until the
    // answer is in. A call that answers at once costs no frame, and one that stays silent fails
    // the expectation and gives null JSON.
    template <class Call>
    engine::Json Answer(Call call) {
        engine::Json answer;
        bool called = false;
        call([&](const engine::Json& json) {
            answer = json;
            called = true;
        });
        for (int i = 0; i < 10 && !called; ++i) Frames();
        EXPECT_TRUE(called);
        return answer;
    }
};

TEST_F(CreatorCatalogueCalls, TheViewsAreThoseWithItemsAndAViewListsItsCategoryForAGender) {
    const engine::Json data = Answer([&](auto cb) { catalogue->GetCharacterCreatorData(cb); });
    std::vector<std::string> names;
    for (const auto& view : data["views"]) names.push_back(view["name"]);
    // No voices here: no "Voice"; the presets make "Animation".
    EXPECT_EQ(names, (std::vector<std::string>{"Head", "Hair", "Face", "Accessories", "Animation"}));
    // One item is enough to show a view with all its categories: the sample files hold a makeup
    // item but nothing for eyes, eyebrows or lips, and all four are still listed.
    EXPECT_EQ(data["views"][2], (engine::Json{{"name", "Face"},
                                              {"displaytype", "stacked"},
                                              {"categories", {"eyes", "makeup", "eyebrows", "lips"}}}));
    EXPECT_EQ(data["sets"], engine::Json::array());
    // An object sorted by key would begin with "sets", so this pins the order in which the members
    // were added.
    EXPECT_EQ(data.begin().key(), "views");

    const engine::Json hair = Answer([&](auto cb) { catalogue->GetViewDataForCategory("hair", "female", cb); });
    ASSERT_EQ(hair["items"].size(), 1u);
    EXPECT_EQ(hair["items"][0]["id"], "model.female.hair.bob");
    EXPECT_TRUE(catalogue->IsJSONContentReady);
    EXPECT_EQ(Answer([&](auto cb) { catalogue->GetViewDataForCategory("hair", "male", cb); })["items"].size(), 0u);
    // Categories are matched by exact case: "Hair" is the name of the view, "hair" its category.
    // An unknown category gives an empty list and no error.
    EXPECT_EQ(Answer([&](auto cb) { catalogue->GetViewDataForCategory("Hair", "female", cb); }),
              (engine::Json{{"items", engine::Json::array()}}));
    const engine::Json animations = Answer([&](auto cb) { catalogue->GetViewDataForCategory("animation", "male", cb); });
    ASSERT_EQ(animations["items"].size(), 2u);
    EXPECT_EQ(animations["items"][0]["id"], "anim.bow") << "sorted by id";
    EXPECT_EQ(animations["items"][1]["name"], "Wave");
}

TEST_F(CreatorCatalogueCalls, TheReadyWaitReportsATimeOutAsAFailure) {
    std::vector<bool> answers;
    catalogue->ContentReady([&](bool ready) { answers.push_back(ready); });
    EXPECT_EQ(answers, std::vector<bool>{true}) << "not loading: at once";
    // An update waits behind an unload that does not end: the catalogue stays loading.
    catalogue->IsUnloadingContent = true;
    catalogue->AddDatabaseUpdate(nullptr);
    catalogue->ContentReady([&](bool ready) { answers.push_back(ready); });
    // Long frames bring the time-out within reach: 96 frames of 0.25 s are 24 s and must not
    // trigger it, while 6 more make 25.5 s and must.
    stepper->SetDelta(0.25f);
    Frames(96);
    EXPECT_EQ(answers.size(), 1u) << "still waiting within the time-out";
    Frames(6);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    // With the flag cleared the queued update can run, and the catalogue leaves its loading state
    // within two frames of normal length.
    catalogue->IsUnloadingContent = false;
    stepper->SetDelta(1.0f / 30.0f);
    Frames(2);
    EXPECT_FALSE(catalogue->IsLoadingContent());
}

TEST_F(CreatorCatalogueCalls, ANewTemplateIsACopyOfTheBaseWithANameAndASkin) {
    ASSERT_EQ(catalogue->baseTemplates.size(), 3u);
    // A copy by value, so the comparison further down notices any write into the stored template.
    const engine::Json base = catalogue->baseTemplates.at("male").Data();
    std::shared_ptr<ExtendedJObject> first, second;
    catalogue->CreateNewCharacterTemplate("male", engine::Color(0.1f, 0.2f, 0.3f, 1.0f), [&](auto t) { first = t; });
    catalogue->CreateNewCharacterTemplate("male", engine::Color(0.5f, 0.5f, 0.5f, 1.0f), [&](auto t) { second = t; });
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(catalogue->baseTemplates.at("male").Data(), base) << "the stored base template is not handed out";
    const engine::Json& t = first->Data();
    EXPECT_EQ(t["type"], "Quorvane");
    EXPECT_EQ(t["icon"], "");
    EXPECT_NE(t["id"], second->Data()["id"]);
    // 36 characters is the length of a GUID with hyphens: 32 hex digits and 4 hyphens.
    EXPECT_EQ(t["id"].get<std::string>().size(), 36u);
    EXPECT_TRUE(t["name"] == "Anton" || t["name"] == "Bruno") << t["name"];
    EXPECT_NEAR(t["backgroundColor"]["g"].get<float>(), 0.2f, 1e-6f);
    const std::string skin = t["definition"]["head"]["variation"];
    EXPECT_TRUE(skin == "skin.gradient.fair" || skin == "skin.gradient.ebony") << skin;
    // Head and skin colour must carry the same skin. Whichever of the two is drawn, it has to be
    // written to both parts.
    EXPECT_EQ(t["definition"]["skincolor"]["variation"], skin);
    EXPECT_EQ(t["definition"]["hair"]["variation"], "ash") << "other parts as in the base";

    // Starts out as an object, so that null afterwards proves the callback ran and was given
    // nothing for the unknown gender.
    std::shared_ptr<ExtendedJObject> none = std::make_shared<ExtendedJObject>();
    catalogue->CreateNewCharacterTemplate("other", engine::Color(), [&](auto tt) { none = tt; });
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(catalogue->GetRandomName("female"), std::optional<std::string>("Clara"));
    EXPECT_EQ(catalogue->GetRandomName("other"), std::nullopt);
}

TEST_F(CreatorCatalogueCalls, ARandomCharacterIsTheSameForTheSameSeedAndUsesItemsThatExist) {
    // Seeds the generator right before the call, so everything drawn for the character depends on
    // the seed alone. The id is removed from the result because each template gets its own, which
    // would make two equal characters differ.
    auto make = [&](std::uint32_t seed) {
        engine::Random::InitState(seed);
        std::shared_ptr<ExtendedJObject> made;
        catalogue->CreateNewCharacterTemplate("random", engine::Color(), [&](auto t) { made = t; });
        EXPECT_TRUE(made);
        engine::Json json = made ? made->Data() : engine::Json();
        json.erase("id");
        return json;
    };
    std::set<std::string> genders;
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const engine::Json a = make(seed);
        EXPECT_EQ(make(seed), a) << seed;
        const std::string gender = a["gender"];
        genders.insert(gender);
        for (const auto& [category, member] : a["definition"].items()) {
            const std::string id = member["id"];
            // The skin colour part has no item behind it, only a variation.
            if (id.empty()) continue;
            CCItem* item = catalogue->GetContentData(id);
            ASSERT_NE(item, nullptr) << id;
            // A category without items of the gender keeps the base template's item.
            const bool kept = catalogue->GetAllItemsInCategoryByGender(category, gender, false).empty();
            EXPECT_TRUE(kept || item->Gender == gender || item->Gender == "neutral") << id << " for " << gender;
        }
        EXPECT_EQ(a["definition"]["skincolor"]["variation"], a["definition"]["head"]["variation"]);
    }
    EXPECT_EQ(genders.size(), 2u) << "both genders come up";
}

TEST_F(CreatorCatalogueCalls, TheWeightedItemChoiceFavoursTheListedItem) {
    CCItem empty("static.neutral.accessories.empty", "accessories", "neutral", BundleType::StaticType, nullptr, nullptr, 0,
                 ContentLocation::BuiltinPath);
    CCItem* glasses = catalogue->GetContentData("static.neutral.accessories.glasses");
    engine::Random::InitState(3);
    int emptyChosen = 0;
    // The listed item is expected 510 * 50 / 51 = 500 times, with a standard deviation of about 3.
    // The bound of 480 therefore leaves ample room while an even choice, near 255, would clearly
    // fail.
    for (int i = 0; i < 510; ++i) emptyChosen += catalogue->ChooseRandomItem({glasses, &empty}, "male") == &empty;
    EXPECT_GT(emptyChosen, 480) << "50 of 51";
    // With a total weight of 0 there is nothing to draw, and the answer is the same as for an
    // empty list.
    EXPECT_EQ(catalogue->ChooseRandomItem({&empty}, "male"), nullptr) << "a single listed item weighs 0";
    EXPECT_EQ(catalogue->ChooseRandomItem({}, "male"), nullptr);
}

TEST(VoiceItemTitles, TheHashIsTheSameEverywhere) {
    EXPECT_EQ(VoiceItem::GetDeterministicHashCode(""), 757602046);
    // This hash is negative, yet it must still lead to a valid place in the name list, 14. A
    // change to the hash would give voices other titles.
    EXPECT_EQ(VoiceItem::GetDeterministicHashCode("abc"), -320589142);
    EXPECT_EQ(VoiceItem::HashedDisplayName(""), VoiceItem::Names[36]);
    EXPECT_EQ(VoiceItem::HashedDisplayName("abc"), VoiceItem::Names[14]);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST_F(CreatorCatalogueCalls, APlatformAvatarBecomesATemplateOfItsKind) {
    const engine::Json avatar = {{"characterId", "av-1"}, {"IsMale", true}, {"body", {{"height", 1.8}}}};
    const engine::Json made = catalogue->CreateNewDovinaCharacterTemplate(avatar, "Sam.Writer");
    // The text is compared as a whole, so the order of the members counts too. Without a name in
    // the avatar, the user name in lower case stands in, while "username" keeps its capitals. The
    // avatar itself becomes the definition, with a voice added that follows IsMale.
    EXPECT_EQ(made.dump(), R"({"id":"av-1","name":"sam.writer","version":1,"type":"Dovina","username":"Sam.Writer",)"
                           R"("definition":{"characterId":"av-1","IsMale":true,"body":{"height":1.8},)"
                           R"("voice":{"id":"voice.calyra.en-gb","variation":"varition.voice.none"}}})");
    // A name in the avatar wins over the user name and keeps its case. A missing characterId is
    // accepted here.
    const engine::Json named = catalogue->CreateNewDovinaCharacterTemplate({{"IsMale", false}, {"name", "Ada"}}, "x");
    EXPECT_EQ(named["name"], "Ada");
    EXPECT_EQ(named["definition"]["voice"]["id"], "voice.calyra.en-us");
    // IsMale is required: without it the call throws and does not fall back on one of the two
    // voices.
    EXPECT_THROW(catalogue->CreateNewDovinaCharacterTemplate({{"name", "Ada"}}, "x"), std::invalid_argument);
}

} // namespace
} // namespace qv
