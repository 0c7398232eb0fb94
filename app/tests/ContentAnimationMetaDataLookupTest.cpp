// The metadata lookup over the published catalogue and the loaded metadata database.
#include "app/ContentAnimationMetaDataLookup.h"

#include "animation/AnimationMetaDatabase.h"
#include "animation/IAnimationMetaDataSource.h"
#include "content/SceneContent.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/EmptyCatalogue.h"

#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using engine::Json;

// Owns one scene and answers only for an id that equals the scene's ID exactly; any other id gives
// null. The returned pointer stays owned by this component, so callers must not delete it.
class OneSceneCatalogue : public EmptyCatalogue<ContentBase> {
public:
    explicit OneSceneCatalogue(std::unique_ptr<SceneContent> scene) : EmptyCatalogue("OneScene"), scene_(std::move(scene)) {}
    ContentBase* GetContentData(const std::string& id) const override { return id == scene_->ID ? scene_.get() : nullptr; }

private:
    std::unique_ptr<SceneContent> scene_;
};

class ActionList : public IAnimationMetaDataSource {
public:
    std::vector<MetaInfoItem> ReadList(std::string_view list) const override {
        // Only "actionDatabase" has a record, while the test asks the lookup for "action"; the two
        // names must stay paired for "wave" to be found.
        if (list != "actionDatabase") return {};
        MetaInfoItem wave;
        wave.ID = "wave";
        wave.Stance = "StandingNormal";
        wave.EndFrame = 40;
        return {wave};
    }
};

TEST(ContentAnimationMetaDataLookup, StancesFromTheCatalogueAndRecordsFromTheDatabase) {
    engine::Scene scene;
    // The lookup is built before the catalogue and the database and is handed neither, so it has
    // to find them when asked, not in its constructor. The two checks below must stay ahead of
    // that setup, since they cover the empty answers.
    ContentAnimationMetaDataLookup lookup;
    EXPECT_FALSE(lookup.LocationStance("scene.park", "bench")) << "no catalogue";
    EXPECT_EQ(lookup.GetMeta("action", "wave", "StandingNormal"), nullptr) << "no database";

    const Json meta = {{"General", {{"ID", "scene.park"}, {"DisplayName", "The Park"}}},
                       {"Locations", Json::array({{{"locationID", "Bench"}, {"name", "bench"}, {"displayName", "bench"},
                                                   {"stance", "SittingNormal"}, {"type", 0}, {"adjacents", Json::array()},
                                                   {"Position", {{"x", 0}, {"y", 0}, {"z", 0}}},
                                                   {"Rotation", {{"x", 0}, {"y", 0}, {"z", 0}}}}})}};
    auto* catalogue = scene.CreateObject("Catalogue")->AddComponent<OneSceneCatalogue>(
        std::make_unique<SceneContent>(nullptr, meta, nullptr, 1, ContentLocation::BuiltinPath));
    ContentServiceProvider::ProvideContentService(catalogue);
    EXPECT_EQ(lookup.LocationStance("scene.park", "bench"), "SittingNormal") << "location ids ignore case";
    // Two different misses: "pond" is no location of a scene that exists, while "scene.beach"
    // already gets null from the catalogue.
    EXPECT_FALSE(lookup.LocationStance("scene.park", "pond"));
    EXPECT_FALSE(lookup.LocationStance("scene.beach", "bench"));

    scene.CreateObject("Meta")->AddComponent<AnimationMetaDatabase>(std::make_shared<ActionList>());
    const std::shared_ptr<const MetaInfoItem> wave = lookup.GetMeta("action", "wave", "StandingNormal");
    // Stops the test here on null, because the next line dereferences the record.
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->EndFrame, 40);
    EXPECT_EQ(lookup.GetMeta("action", "jump", "StandingNormal"), nullptr);
    // The provider is set through a static call and the catalogue belongs to this test's local
    // scene, so the pointer is withdrawn before the scene ends.
    ContentServiceProvider::ProvideContentService(nullptr);
}

} // namespace
} // namespace qv
