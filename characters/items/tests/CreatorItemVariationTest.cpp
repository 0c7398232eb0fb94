// Items of every kind as the writers in tools/ make them: their variations built from the loaded
// tables, the icons decompressed, attachment points, copies of the content, random variations,
// and the preset animations' records.
#include "characters/items/tests/CreatorCatalogueFixture.h"

#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/items/AccesoryPlacementMeta.h"
#include "characters/items/AnimationItem.h"
#include "characters/items/AttachItemMeta.h"
#include "characters/items/ItemVariationType.h"
#include "engine/Random.h"

#include <map>

namespace qv {
namespace {

using test::CreatorCatalogueFixture;
namespace fs = std::filesystem;

// Gives every test a catalogue filled with the committed fixture files. They are copied under
// their own names into the packed items folder, and Start comes last so that they are there when
// the catalogue begins.
class CreatorItemKinds : public CreatorCatalogueFixture {
protected:
    void SetUp() override {
        CreatorCatalogueFixture::SetUp();
        for (const auto& entry : fs::directory_iterator(QV_TEST_FIXTURES)) {
            test::WriteBytes(packed / FilePaths::BuiltInCCItemsPath / entry.path().filename(), test::ReadBytes(entry.path()));
        }
        Start();
    }
    // Returns what the callback received during the LoadItem call itself. Nothing is stepped in
    // between, so a null result means that no item was handed over by the time the call returned.
    CCItem* Loaded(const std::string& id) {
        CCItem* loaded = nullptr;
        catalogue->LoadItem(id, [&](CCItem* item) { loaded = item; });
        return loaded;
    }
};

TEST_F(CreatorItemKinds, EveryKindReadsWithItsVariations) {
    struct Case {
        std::string id;
        BundleType type;
        std::string category;
        std::vector<std::string> descriptors;
    };
    // The descriptor lists are compared in order as well as in content. The glasses and the
    // skeleton have none, which has to read as an empty list and not as an error.
    const Case cases[] = {
        {"model.female.hair.bob", BundleType::ModelType, "hair", {"chestnut", "ash", "streaks", "summer"}},
        {"model.male.head.round", BundleType::ModelType, "head", {"skin.gradient.fair", "skin.gradient.ebony"}},
        {"texture.female.makeup.blush", BundleType::TextureType, "makeup", {"makeup.texture.rose", "makeup.texture.none"}},
        {"static.neutral.accessories.glasses", BundleType::StaticType, "accessories", {}},
        {"skeleton.neutral.skeleton.base", BundleType::SkeletonType, "skeleton", {}},
    };
    for (const Case& c : cases) {
        // Nothing is loaded here: the descriptors can be listed from the catalogue's item alone,
        // while the variations behind them need the item's tables.
        CCItem* item = catalogue->GetContentData(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->BundleType, c.type) << c.id;
        EXPECT_EQ(item->TypeCategory, c.category) << c.id;
        std::vector<std::string> ids;
        for (const auto& d : item->GetVariations()) ids.push_back(d->ID);
        EXPECT_EQ(ids, c.descriptors) << c.id;
    }
    // A descriptor without icon layers is not offered to the page, but stays a variation.
    const engine::Json blush = catalogue->GetContentData("texture.female.makeup.blush")->GetJsonRepresentation();
    ASSERT_EQ(blush["variations"].size(), 1u);
    EXPECT_EQ(blush["variations"][0]["id"], "makeup.texture.rose");
    EXPECT_TRUE(blush["onlyvariation"].get<bool>());
}

TEST_F(CreatorItemKinds, VariationsComeFromTheLoadedTablesTheFirstTableWinning) {
    CCItem* hair = catalogue->GetContentData("model.female.hair.bob");
    EXPECT_EQ(hair->GetVariation("ash"), nullptr) << "not loaded";
    // Loading fills the item the catalogue already holds and makes no new one, so a pointer taken
    // before the load stays the right one.
    ASSERT_EQ(Loaded("model.female.hair.bob"), hair);
    const auto ash = hair->GetVariation("ash");
    ASSERT_TRUE(ash);
    EXPECT_EQ(ash->GetName(), "ash");
    ASSERT_NE(ash->GetGradient(), nullptr);
    EXPECT_NEAR(ash->GetGradient()->colorKeys.at(0).color.r, 0.6f, 1e-6f);
    // The item lists four descriptors but builds three variations: summer is the one left out, and
    // asking for it below gives null.
    EXPECT_EQ(hair->itemVariations.size(), 3u) << "the set table makes no variation";
    const auto streaks = hair->GetVariation("streaks");
    ASSERT_TRUE(streaks);
    // Not every variation carries a gradient, so callers have to expect null here even for a
    // variation that exists.
    EXPECT_EQ(streaks->GetGradient(), nullptr);
    EXPECT_EQ(hair->GetVariation("summer"), nullptr);
    EXPECT_EQ(hair->GetVariation(""), nullptr);

    // A gradient bakes a pooled ramp on every request; only the last goes back.
    auto& pool = GraphicsMemoryPool::smallTexturePool();
    // Empties the pool first, so that the two entries counted below are the two ramps made by this
    // test.
    pool.DestroyItems(true);
    engine::Texture2D* first = ash->GetTexture();
    engine::Texture2D* second = ash->GetTexture();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->Name(), "ash");
    // The variation remembers only its latest texture. Releasing it frees the second entry for
    // reuse but leaves it in the pool, while the first stays marked as in use.
    ash->ReleaseTexture();
    ASSERT_EQ(pool.ItemArray().size(), 2u);
    EXPECT_TRUE(pool.ItemArray()[0]->InUse);
    EXPECT_FALSE(pool.ItemArray()[1]->InUse);
    // The variation no longer knows this texture, so whoever received it has to give it back to
    // the pool directly.
    GraphicsMemoryPool::ReleaseTexture(first);
    // A ramp of two keys runs from the first colour to the second across the bottom rows.
    CCItem* head = Loaded("model.male.head.round");
    ASSERT_NE(head, nullptr);
    const auto fair = head->GetVariation("skin.gradient.fair");
    ASSERT_TRUE(fair);
    engine::Texture2D* ramp = fair->GetTexture();
    ASSERT_NE(ramp, nullptr);
    // The pixels at x 0 and x 255 show the two end colours, red 1.0 and 0.9. At x 128 the ramp is
    // 128 / 255 = 0.502 along, so the green there lies about midway between the greens of the two
    // keys. The rows 0, 12 and 29 all belong to the ramp.
    EXPECT_NEAR(ramp->GetPixel(0, 0).r, 1.0f, 0.01f);
    EXPECT_NEAR(ramp->GetPixel(255, 29).r, 0.9f, 0.01f);
    EXPECT_NEAR(ramp->GetPixel(128, 12).g, 0.775f, 0.01f);
    fair->ReleaseTexture();
    pool.DestroyItems(true);

    // A key in two tables: the colour table's entry is the one taken.
    tools::CreatorItemFileSpec spec = test::ItemSpec("model.male.hair.twice");
    // Both tables use the key shared, with blue in the skin table and red in the colour table. The
    // skin table comes first in the file, so a red of 1.0 at the end shows that the order in the
    // file does not decide.
    spec.tables = {{"SkinVariations", {{"shared", "skin", {}, {{{0, 0, 1, 1}, 0.0f}}, {}}}},
                   {"ColorVariations", {{"shared", "colour", {}, {{{1, 0, 0, 1}, 0.0f}}, {}}}}};
    Stored(spec.id, tools::CreatorItemFile(spec));
    // The file was stored after Start, so the catalogue is initialised again to find it.
    catalogue->Initialize(nullptr, nullptr, false);
    ASSERT_TRUE(RunUntilIdle());
    CCItem* twice = Loaded("model.male.hair.twice");
    ASSERT_NE(twice, nullptr);
    const auto shared = twice->GetVariation("shared");
    ASSERT_TRUE(shared && shared->GetGradient());
    EXPECT_EQ(shared->GetGradient()->colorKeys.at(0).color.r, 1.0f);
}

TEST_F(CreatorItemKinds, AnAccessoryHangsItsObjectsFromBonesAndCopiesItsContent) {
    CCItem* glasses = Loaded("static.neutral.accessories.glasses");
    ASSERT_NE(glasses, nullptr);
    engine::Object* root = glasses->GetSceneObject();
    ASSERT_NE(root, nullptr);
    // Kept by object name, so the checks do not depend on the order of the children.
    std::map<std::string, const AttachItemMeta*> attachments;
    for (engine::Transform* child : root->GetTransform().Children()) {
        // Children without the attachment component are passed over. The count below therefore
        // covers the attachment points alone.
        if (auto* meta = child->GetObject().GetComponent<AttachItemMeta>()) attachments[child->GetObject().Name()] = meta;
    }
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments["Frame"]->Bone, "Head");
    EXPECT_EQ(attachments["Frame"]->EulerOffset, engine::Vector3(5.0f, 0.0f, -2.5f));
    EXPECT_EQ(attachments["Strap"]->Bone, "Neck");
    const auto* placement = attachments["Frame"]->GetObject().GetComponent<AccesoryPlacementMeta>();
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->ParentBone, "Head");

    // The copy is a separate object with as many children as the original, and it belongs to the
    // caller.
    engine::Object* copy = glasses->CreateContentInstance();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, root);
    EXPECT_EQ(copy->GetTransform().Children().size(), root->GetTransform().Children().size());
    // Both calls come before the check: the item is unloaded, then the cache is cleared. The item
    // itself stays in the catalogue, so the pointer can still be asked, but it has no content left
    // to copy.
    catalogue->UnloadItem(glasses->ID);
    catalogue->UnloadCacheExternal(true);
    EXPECT_EQ(glasses->CreateContentInstance(), nullptr) << "not loaded";
    // The copy was made before the unload and is not taken away with it, so the test destroys it
    // itself.
    copy->GetScene().DestroyImmediate(copy);
}

TEST_F(CreatorItemKinds, IconsAreServedDecompressedFromAnyLayer) {
    struct Case {
        std::string item, layer;
        bool variation;
        std::string holds;  // empty: none
    };
    // The flag chooses between the item's own layers and the icons of its variations, and neither
    // stands in for the other: front is found only without the flag, chestnut only with it. A
    // descriptor without icon layers, an item without the layer and an unknown item all give no
    // icon.
    const Case cases[] = {
        {"model.female.hair.bob", "front", false, "id=\"model.female.hair.bob_SVGID_1_\""},
        {"model.female.hair.bob", "back", false, "#731"},
        {"model.female.hair.bob", "chestnut", true, "#952"},
        {"model.male.head.round", "skin.gradient.fair", true, "url(#model.male.head.round_SVGID_1_)"},
        {"model.female.hair.bob", "chestnut", false, ""},
        {"model.female.hair.bob", "front", true, ""},
        {"texture.female.makeup.blush", "makeup.texture.none", true, ""},
        {"skeleton.neutral.skeleton.base", "main", false, ""},
        {"model.female.hair.unknown", "front", false, ""},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> svg = catalogue->LoadSVG(c.item, c.layer, c.variation);
        // The rows that expect no icon end here, because the checks below read the text inside the
        // optional.
        if (c.holds.empty()) {
            EXPECT_FALSE(svg) << c.item << " " << c.layer;
            continue;
        }
        ASSERT_TRUE(svg) << c.item << " " << c.layer;
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the text begins with the tag.
        EXPECT_EQ(svg->rfind("<svg", 0), 0u);
        EXPECT_NE(svg->find(c.holds), std::string::npos) << *svg;
    }
    // An item that leaves the catalogue has no icons any more.
    catalogue->RemoveContentData("model.male.head.round");
    // The same request succeeded in the table above, so only the removal can explain the empty
    // answer.
    EXPECT_FALSE(catalogue->LoadSVG("model.male.head.round", "skin.gradient.fair", true));
}

TEST_F(CreatorItemKinds, ACorruptIconLayerIsNoIcon) {
    tools::CreatorItemFileSpec spec = test::ItemSpec("model.male.hair.broken");
    // The layer holds plain SVG text where compressed bytes belong, so the file itself is found
    // and only the decompression fails.
    spec.icon = {{"main", {'<', 's', 'v', 'g', '/', '>'}}};
    Stored(spec.id, tools::CreatorItemFile(spec));
    catalogue->Initialize(nullptr, nullptr, false);
    ASSERT_TRUE(RunUntilIdle());
    // Capturing begins after the catalogue has settled, so the message has to come from the
    // LoadSVG call and not from reading the file.
    engine::LogCapture log;
    EXPECT_FALSE(catalogue->LoadSVG(spec.id, "main", false));
    EXPECT_TRUE(log.Contains("does not decompress"));
}

TEST_F(CreatorItemKinds, RandomVariationsFollowTheWeightsTable) {
    CCItem* head = catalogue->GetContentData("model.male.head.round");
    ASSERT_NE(head, nullptr);
    // fair has weight 2 x (2 - 1) = 2, ebony 2: even odds, the same draw for the same seed.
    std::map<std::string, int> counts;
    engine::Random::InitState(11);
    // Even odds over 400 draws give about 200 each with a standard deviation of 10, so the limit
    // of 150 lies five deviations below. The fixed seed makes the counts the same on every run.
    for (int i = 0; i < 400; ++i) counts[head->ChooseRandomVariation("male")->ID]++;
    EXPECT_GT(counts["skin.gradient.fair"], 150);
    EXPECT_GT(counts["skin.gradient.ebony"], 150);
    engine::Random::InitState(5);
    const std::string once = head->ChooseRandomVariation("female")->ID;
    // The seed is set again right before the second draw, since the first one has moved the
    // generator on.
    engine::Random::InitState(5);
    EXPECT_EQ(head->ChooseRandomVariation("female")->ID, once);
    // Unlisted variations weigh 1 each; an item without descriptors gives none.
    EXPECT_NE(catalogue->GetContentData("texture.female.makeup.blush")->ChooseRandomVariation("female"), nullptr);
    EXPECT_EQ(catalogue->GetContentData("static.neutral.accessories.glasses")->ChooseRandomVariation("male"), nullptr);

    // Items: a listed one among n gets (n - 1) x its bias.
    CCItem* glasses = catalogue->GetContentData("static.neutral.accessories.glasses");
    EXPECT_EQ(glasses->ComputeItemRandomWeight("male", 4), 1);
    // Built by hand with null for both pointers and never put into the catalogue. It answers 100
    // whatever the table says about others, and RandomWeight reads the same after the call.
    CCItem empty("static.neutral.accessories.empty", "accessories", "neutral", BundleType::StaticType, nullptr, nullptr, 0,
                 ContentLocation::BuiltinPath);
    EXPECT_EQ(empty.ComputeItemRandomWeight("male", 3), 100);
    EXPECT_EQ(empty.RandomWeight, 100);
}

TEST(AnimationItemRecord, ListsLikeAnItemWithoutIconsOrVariations) {
    const AnimationItem wave("wave", "animation", "neutral", BundleType::AnimationType, {{"id", "wave"}, {"name", "Wave"}});
    const engine::Json json = wave.GetJsonRepresentation();
    // The whole text is compared, so the order of the keys counts as well as their values. Icons
    // and variations are present but empty, and not left out.
    EXPECT_EQ(json.dump(), R"({"id":"wave","name":"Wave","icons":"","global":true,"variations":[],"checksum":0})");
    // This one has an empty record, so the order tested below can come only from what the
    // constructor was given. Any item sorts after null.
    const AnimationItem bow("bow", "animation", "neutral", BundleType::AnimationType, engine::Json::object());
    EXPECT_EQ(wave.CompareTo(&bow), 1);
    EXPECT_EQ(bow.CompareTo(&wave), -1);
    EXPECT_EQ(bow.CompareTo(nullptr), 1);
    EXPECT_EQ(bow.ChooseRandomVariation("male"), nullptr);
    EXPECT_FALSE(bow.GetSVGMainIcon("main"));
}

} // namespace
} // namespace qv
