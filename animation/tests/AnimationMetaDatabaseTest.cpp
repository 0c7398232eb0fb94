/*
 * Checks how the database finds an animation's record by kind, id and stance. A fake source hands
 * over the named lists when the component is created, and `GetMeta` then searches the list that
 * belongs to the kind, falling back to a neutral stance where one is allowed. The search counts
 * its depth in the component, so several tests check that the count is back at 0 after a lookup,
 * whether or not it found something. The last tests cover the shared instance and the emptying of
 * the lists.
 */
#include "animation/AnimationMetaDatabase.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

// Holds the lists in a map that a test fills before the database is created. A list that wasn't
// filled in is returned empty and not treated as an error, so a test sets up just the lists it
// needs.
class ListSource : public IAnimationMetaDataSource {
public:
    std::vector<MetaInfoItem> ReadList(std::string_view listName) const override {
        const auto found = lists.find(std::string(listName));
        return found != lists.end() ? found->second : std::vector<MetaInfoItem>{};
    }
    std::map<std::string, std::vector<MetaInfoItem>> lists;
};

MetaInfoItem Record(std::string id, std::string stance, std::string name = "") {
    MetaInfoItem item;
    item.ID = std::move(id);
    item.Stance = std::move(stance);
    item.Name = std::move(name);
    return item;
}

class AnimationMetaDatabaseTest : public ::testing::Test {
protected:
    // The scene owns the component, so the returned reference is valid as long as its object has
    // not been destroyed.
    AnimationMetaDatabase& Create(std::shared_ptr<ListSource> listSource) {
        engine::Object* object = scene.CreateObject("AnimationMetaDatabase");
        return *object->AddComponent<AnimationMetaDatabase>(std::move(listSource));
    }
    // Fills the action list alone, so lookups of any other kind would find nothing in a database
    // made this way.
    AnimationMetaDatabase& CreateWithActions(std::vector<MetaInfoItem> actions) {
        auto listSource = std::make_shared<ListSource>();
        listSource->lists["actionDatabase"] = std::move(actions);
        return Create(listSource);
    }

    engine::Scene scene;
};

TEST_F(AnimationMetaDatabaseTest, KindsFindTheirLists) {
    auto listSource = std::make_shared<ListSource>();
    // Several kinds share a list: sound reads the dialogue list, and scene and music read the idle
    // list.
    const std::map<std::string, std::string> listOfKind = {
        {"action", "actionDatabase"}, {"dialogue", "dialogueDatabase"}, {"listen", "listenDatabase"},
        {"sound", "dialogueDatabase"}, {"idle", "idleDatabase"},       {"scene", "idleDatabase"},
        {"music", "idleDatabase"},     {"cc", "ccDatabase"},           {"extras", "extraDatabase"},
    };
    for (const char* list : {"actionDatabase", "dialogueDatabase", "listenDatabase", "idleDatabase", "ccDatabase",
                             "extraDatabase"}) {
        // Id and stance are the same in all lists, and the name is that of the list. The name of
        // the record found thus tells which list was searched.
        listSource->lists[list] = {Record("wave", "StandingNormal", list)};
    }
    AnimationMetaDatabase& database = Create(listSource);
    for (const auto& [kind, list] : listOfKind) {
        const MetaInfoItem* found = database.GetMeta(kind, "wave", "StandingNormal");
        ASSERT_NE(found, nullptr) << kind;
        EXPECT_EQ(found->Name, list) << kind;
    }
    // The kind is matched exactly, unlike the id: a capital letter makes it unknown, and an
    // unknown kind gives null.
    EXPECT_EQ(database.GetMeta("Action", "wave", "StandingNormal"), nullptr);
    EXPECT_EQ(database.GetMeta("walk", "wave", "StandingNormal"), nullptr);
}

TEST_F(AnimationMetaDatabaseTest, IdIsLowerCasedStanceIsExact) {
    AnimationMetaDatabase& database = CreateWithActions({Record("hug", "StandingNormal")});
    // The requested id is lowered before the comparison, so `HuG` finds the stored `hug`.
    EXPECT_NE(database.GetMeta("action", "HuG", "StandingNormal"), nullptr);
    EXPECT_EQ(database.GetMeta("action", "hug", "standingnormal"), nullptr);
    EXPECT_EQ(database.GetMeta("action", "kiss", "StandingNormal"), nullptr);
}

struct FallbackCase {
    std::vector<std::string> storedStances;
    std::string requested;
    // Empty when the lookup should give null, otherwise the stance of the record it should return.
    std::optional<std::string> found;
};

class StanceFallbackTest : public AnimationMetaDatabaseTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(StanceFallbackTest, FallsBackToNeutralStances) {
    // A decoy with the requested stance but another id comes first in the list. A search that
    // matched the stance alone would return it.
    std::vector<MetaInfoItem> actions = {Record("other", GetParam().requested)};
    for (const std::string& stance : GetParam().storedStances) actions.push_back(Record("hug", stance));
    AnimationMetaDatabase& database = CreateWithActions(actions);
    const MetaInfoItem* found = database.GetMeta("action", "hug", GetParam().requested);
    if (GetParam().found) {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Stance, *GetParam().found);
    } else {
        EXPECT_EQ(found, nullptr);
    }
    EXPECT_EQ(database.SearchDepth(), 0);
}

// A sitting stance falls back to SittingNormal and then to StandingNormal, whichever is stored
// first. A standing stance falls back to StandingNormal alone and never to a sitting one. A lying
// or empty stance has no fallback. Other special stances don't stand in for each other:
// SittingGround doesn't find SittingTable. An exact match comes before any fallback.
INSTANTIATE_TEST_SUITE_P(
    Stances, StanceFallbackTest,
    ::testing::Values(FallbackCase{{"StandingNormal"}, "SittingTable", "StandingNormal"},
                      FallbackCase{{"SittingNormal"}, "StandingTable", std::nullopt},
                      FallbackCase{{"StandingNormal"}, "LyingNormal", std::nullopt},
                      FallbackCase{{"StandingNormal"}, "", std::nullopt},
                      FallbackCase{{"StandingNormal"}, "StandingLeaning", "StandingNormal"},
                      FallbackCase{{"SittingNormal", "StandingNormal"}, "SittingGround", "SittingNormal"},
                      FallbackCase{{"StandingNormal", "SittingNormal"}, "SittingBed", "SittingNormal"},
                      FallbackCase{{"SittingTable"}, "SittingGround", std::nullopt},
                      FallbackCase{{"SittingNormal"}, "SittingAcross", "SittingNormal"},
                      FallbackCase{{"StandingTable"}, "SittingTable", std::nullopt},
                      FallbackCase{{"SittingTable", "StandingNormal"}, "SittingTable", "SittingTable"}));

TEST_F(AnimationMetaDatabaseTest, FirstRecordInStoredOrderWins) {
    AnimationMetaDatabase& database =
        CreateWithActions({Record("hug", "StandingNormal", "first"), Record("hug", "StandingNormal", "second")});
    EXPECT_EQ(database.GetMeta("action", "hug", "StandingNormal")->Name, "first");
}

TEST_F(AnimationMetaDatabaseTest, EveryLookupStartsAtDepthOneAgain) {
    AnimationMetaDatabase& database = CreateWithActions({Record("hug", "StandingNormal")});
    // A lookup that fails at once, because a lying stance has no fallback.
    EXPECT_EQ(database.GetMeta("action", "hug", "LyingNormal"), nullptr);
    EXPECT_EQ(database.SearchDepth(), 0);
    // A lookup that fails after trying its fallbacks, since no record has this id. This is the
    // deeper of the two failures and must reset the count as well.
    EXPECT_EQ(database.GetMeta("action", "nothing", "SittingTable"), nullptr);
    EXPECT_EQ(database.SearchDepth(), 0);
    // Were the depth left over, this lookup would stop before its fallbacks.
    ASSERT_NE(database.GetMeta("action", "hug", "SittingTable"), nullptr);
    EXPECT_EQ(database.SearchDepth(), 0);
}

TEST_F(AnimationMetaDatabaseTest, LatestDatabaseIsTheInstanceUntilDestroyed) {
    AnimationMetaDatabase& first = CreateWithActions({});
    EXPECT_EQ(AnimationMetaDatabase::Instance(), &first);
    engine::Object* secondObject = scene.CreateObject("second");
    // Created without a source, which is allowed. Merely adding the component makes it the
    // instance.
    AnimationMetaDatabase* second = secondObject->AddComponent<AnimationMetaDatabase>();
    EXPECT_EQ(AnimationMetaDatabase::Instance(), second);
    scene.DestroyImmediate(secondObject);
    // The first database is still alive here, but it doesn't become the instance again. Code that
    // uses the instance has to expect null after the latest one is destroyed.
    EXPECT_EQ(AnimationMetaDatabase::Instance(), nullptr);
}

TEST_F(AnimationMetaDatabaseTest, InitializeEmptiesTheLists) {
    AnimationMetaDatabase& database = CreateWithActions({Record("hug", "StandingNormal")});
    // The list is filled as soon as the component has been created, without a call to
    // `Initialize`.
    EXPECT_EQ(database.ActionDatabase().size(), 1u);
    // Drops the records and doesn't read them from the source again, so a call after loading
    // leaves every lookup in this list without a result.
    database.Initialize();
    EXPECT_TRUE(database.ActionDatabase().empty());
    EXPECT_EQ(database.GetMeta("action", "hug", "StandingNormal"), nullptr);
}

} // namespace
} // namespace qv
