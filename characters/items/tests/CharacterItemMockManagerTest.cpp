// The catalogue fed from two built-in text resources: ready at once, nothing loaded, the icon
// resource's two texts for every icon, and its waits ten frames long.
#include "characters/items/CharacterItemMockManager.h"
#include "characters/items/tests/CreatorCatalogueFixture.h"
#include "engine/Resources.h"

namespace qv {
namespace {

using test::CreatorCatalogueFixture;

// Runs the mock against a "resources" folder inside the fixture's temporary tree, so each test
// decides which text resources exist. The resource root is static engine state shared beyond the
// test, which is why it is remembered on the way in and put back on the way out. A test writes its
// resources, creates the component on a fresh scene object, then steps frames to let the waits run
// out.
class MockCatalogue : public CreatorCatalogueFixture {
protected:
    void SetUp() override {
        CreatorCatalogueFixture::SetUp();
        previousRoot = engine::Resources::Root();
        engine::Resources::SetRoot(root / "resources");
    }
    void TearDown() override {
        // The root goes back before the base class deletes the temporary tree, so the engine is
        // not left pointing at a removed folder.
        engine::Resources::SetRoot(previousRoot);
        CreatorCatalogueFixture::TearDown();
    }
    void WriteResource(const std::string& name, const std::string& text) {
        test::WriteBytes(root / "resources" / (name + ".json"), std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    CharacterItemMockManager* Make() { return scene.CreateObject("Mock")->AddComponent<CharacterItemMockManager>(); }

    std::filesystem::path previousRoot;
};

TEST_F(MockCatalogue, AnswersFromItsResourcesAndLoadsNothing) {
    WriteResource(CharacterItemMockManager::kItemsResource, R"({"items": [{"id": "model.female.hair.bob"}]})");
    WriteResource(CharacterItemMockManager::kIconsResource, R"({"svgs": {"main": "<svg id=\"m\"/>", "variation": "<svg id=\"v\"/>"}})");
    CharacterItemMockManager* mock = Make();
    EXPECT_TRUE(mock->DatabaseReady());
    EXPECT_TRUE(mock->IsLoadingContent());
    EXPECT_TRUE(mock->IsJSONContentReady);
    EXPECT_FALSE(mock->IsUnloadingContent);
    EXPECT_EQ(mock->LoadSVG("any.item", "front", false), "<svg id=\"m\"/>");
    EXPECT_EQ(mock->LoadSVG("other", "x", true), "<svg id=\"v\"/>");
    int answers = 0;
    // Each callback adds 1 only when it is handed null, so a sum of 2 needs both loads to have
    // answered inside the call.
    mock->LoadItem("model.female.hair.bob", [&](CCItem* item) { answers += item == nullptr; });
    mock->LoadVoice("voice.x", "default", [&](CCItem* item) { answers += item == nullptr; });
    EXPECT_EQ(answers, 2) << "both answer at once, with nothing";
    EXPECT_FALSE(mock->VersionControlBundle("a", std::make_shared<CCItem>(), ContentLoadType{}));

    std::optional<bool> ready;
    std::optional<engine::Json> items;
    mock->ContentReady([&](bool r) { ready = r; });
    mock->WaitForItems([&](const engine::Json& j) { items = j; });
    // One frame short of the wait, both answers must still be open. The two further frames make
    // kWaitFrames + 1 in total, just past the end.
    Frames(CharacterItemMockManager::kWaitFrames - 1);
    EXPECT_FALSE(ready.has_value());
    EXPECT_FALSE(items.has_value());
    Frames(2);
    EXPECT_EQ(ready, true);
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ((*items)["items"][0]["id"], "model.female.hair.bob");
}

TEST_F(MockCatalogue, WithoutItsResourcesItHasNoIconsAndAnEmptyItemList) {
    CharacterItemMockManager* mock = Make();
    EXPECT_EQ(mock->LoadSVG("any.item", "front", false), std::nullopt);
    std::optional<engine::Json> items;
    mock->WaitForItems([&](const engine::Json& j) { items = j; });
    Frames(CharacterItemMockManager::kWaitFrames + 1);
    // The wait still answers when there is no resource, and with an empty object.
    EXPECT_EQ(items, engine::Json::object());
}

} // namespace
} // namespace qv
