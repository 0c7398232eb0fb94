// The creator items the program ships, as the started program's catalogue serves them: the
// page's views and items per view, their icons, new templates of both genders and random
// characters that are the same for the same seed and use only shipped items.
#include "app/tests/ProgramFixture.h"

#include "characters/items/CharacterItemManager.h"
#include "engine/Random.h"
#include "host/startup/CharacterCreatorService.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

// Starts the program on its shipped assets alone and questions the creator catalogue directly,
// without the page. The catalogue answers through callbacks: Answer turns such a call into a
// return value, and ViewIds builds on it to reduce a view to its item ids. The first test compares
// those ids by category and gender, the second seeds the engine's random state and compares whole
// templates. Both use the catalogue pointer that SetUp fetches after the start, which the fixture
// does not own.
class ShippedCreatorItems : public test::ProgramFixture {
protected:
    void SetUp() override {
        framePause = std::chrono::milliseconds(1);
        MakeDataFolders("qv-shipped-items-");
        ASSERT_NO_FATAL_FAILURE(InstallServices());
        ASSERT_NO_FATAL_FAILURE(StartWithCameras());
        creator = dynamic_cast<CharacterItemManager*>(CharacterCreatorService::ContentDatabase());
        ASSERT_NE(creator, nullptr);
    }

    // Waits until the callback has run, then returns its JSON. The check is non-fatal because a
    // fatal one cannot be used in a function that returns a value; on a timeout the test is marked
    // failed and null is returned.
    engine::Json Answer(const std::function<void(std::function<void(const engine::Json&)>)>& call) {
        engine::Json answer;
        bool called = false;
        call([&](const engine::Json& json) {
            answer = json;
            called = true;
        });
        EXPECT_TRUE(Until([&] { return called; }, 10));
        return answer;
    }

    // Keeps the order of the view, so comparisons of the result also check the order of the items.
    std::vector<std::string> ViewIds(const std::string& category, const std::string& gender) {
        std::vector<std::string> ids;
        const engine::Json view = Answer([&](auto cb) { creator->GetViewDataForCategory(category, gender, cb); });
        for (const auto& item : view["items"]) ids.push_back(item["id"]);
        return ids;
    }

    CharacterItemManager* creator = nullptr;
};

TEST_F(ShippedCreatorItems, TheCatalogueListsTheShippedItemsByViewAndGender) {
    const engine::Json data = Answer([&](auto cb) { creator->GetCharacterCreatorData(cb); });
    std::vector<std::string> views;
    for (const auto& view : data["views"]) views.push_back(view["name"]);
    EXPECT_EQ(views, (std::vector<std::string>{"Head", "Hair", "Facial Hair", "Face", "Accessories", "Top", "Bottom", "Shoes", "Voice", "Animation"}));
    EXPECT_EQ(data["sets"], engine::Json::array());

    struct Case {
        std::string category, gender;
        std::vector<std::string> ids;
    };
    // Neutral items are expected under both genders and ahead of the gendered ones, as the tee is
    // before the blouse and the shirt. A category with nothing for a gender gives an empty list.
    // Category ids are case-sensitive: "Hair" is the view's name and finds nothing, "hair" finds
    // the items.
    const Case cases[] = {
        {"hair", "female", {"model.female.hair.wavy"}},
        {"hair", "male", {"model.male.hair.crop"}},
        {"top", "female", {"model.neutral.top.tee", "model.female.top.blouse"}},
        {"top", "male", {"model.neutral.top.tee", "model.male.top.shirt"}},
        {"bottom", "female", {"model.neutral.bottom.trousers", "model.female.bottom.skirt"}},
        {"shoes", "male", {"model.neutral.shoes.sneakers"}},
        {"head", "female", {"model.female.head.oval"}},
        {"facialhair", "male", {"model.male.facialhair.beard"}},
        {"facialhair", "female", {}},
        {"eyes", "male", {"texture.neutral.eyes.round"}},
        {"eyebrows", "female", {"texture.neutral.eyebrows.soft"}},
        {"lips", "male", {"texture.neutral.lips.full"}},
        {"accessories", "female", {"static.neutral.accessories.empty", "static.neutral.accessories.hat"}},
        {"animation", "male", {"cc.idle", "cc.wave"}},
        {"Hair", "female", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ViewIds(c.category, c.gender), c.ids) << c.category << " " << c.gender;

    // The heads carry the six skin tones, each with an icon the resource server serves.
    const engine::Json heads = Answer([&](auto cb) { creator->GetViewDataForCategory("head", "male", cb); });
    // Fatal, because the lines below index the first item.
    ASSERT_EQ(heads["items"].size(), 1u);
    ASSERT_EQ(heads["items"][0]["variations"].size(), 6u);
    // In this test the last argument is true for a variation's icon and false for the item's
    // "main" one.
    const std::optional<std::string> icon = creator->LoadSVG("model.male.head.square", "skin.gradient.ebony", true);
    ASSERT_TRUE(icon);
    EXPECT_NE(icon->find("model.male.head.square_SVGID_1_"), std::string::npos) << *icon;
    EXPECT_TRUE(creator->LoadSVG("model.neutral.top.tee", "main", false));

    // Voices come from the installed voices, each listed once.
    const std::vector<std::string> voices = ViewIds("voice", "female");
    // The whole list is compared, so a voice listed twice would fail here.
    EXPECT_EQ(voices, std::vector<std::string>{"voice.calyra.en-us"});
}

TEST_F(ShippedCreatorItems, NewTemplatesUseShippedItemsAndARandomOneIsTheSameForTheSameSeed) {
    auto make = [&](const std::string& gender, std::uint32_t seed) {
        // Seeded right before the call: a random draw in between would shift the sequence and
        // change the template.
        engine::Random::InitState(seed);
        std::shared_ptr<ExtendedJObject> made;
        // The template has to arrive during the call, as it is read straight afterwards without
        // running frames.
        creator->CreateNewCharacterTemplate(gender, engine::Color(0.2f, 0.3f, 0.4f, 1.0f), [&](auto t) { made = t; });
        EXPECT_TRUE(made) << gender;
        engine::Json json = made ? made->Data() : engine::Json();
        // The id is left out of the comparison: two templates from one seed need not share it.
        json.erase("id");
        return json;
    };
    for (const std::string gender : {"male", "female", "random"}) {
        // Three genders with three seeds give nine pairs, each made twice from a fresh seed.
        for (std::uint32_t seed : {7u, 8u, 9u}) {
            const engine::Json a = make(gender, seed);
            EXPECT_EQ(make(gender, seed), a) << gender << " " << seed;
            EXPECT_FALSE(a["name"].get<std::string>().empty());
            // "random" is only a request; the finished template must name one of the two genders.
            EXPECT_TRUE(a["gender"] == "male" || a["gender"] == "female");
            for (const auto& [category, member] : a["definition"].items()) {
                // The skin colour is not looked up as an item; it is checked against the head
                // after the loop.
                if (category == "skincolor") continue;
                const std::string id = member["id"];
                CCItem* item = creator->GetContentData(id);
                ASSERT_NE(item, nullptr) << category << " " << id;
                // A male template may hold male or neutral items. The voice is exempt and may be
                // of either gender.
                EXPECT_TRUE(item->Gender == a["gender"] || item->Gender == "neutral" || category == "voice") << id;
                const std::string variation = member["variation"];
                // An empty variation means none was chosen, so there is nothing to look up.
                if (variation.empty()) continue;
                bool known = false;
                // Null entries in the list are skipped before their id is read.
                for (const auto& d : item->GetVariations()) known |= d && d->ID == variation;
                EXPECT_TRUE(known) << id << " has no variation " << variation;
            }
            // The skin follows the head: a head in skin.gradient.ebony needs the same variation
            // here, or face and body would differ.
            EXPECT_EQ(a["definition"]["skincolor"]["variation"], a["definition"]["head"]["variation"]);
        }
    }
}

} // namespace
} // namespace qv
