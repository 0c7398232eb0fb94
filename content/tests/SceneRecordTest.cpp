// Scene and location records read from their metadata JSON, and the weights of the extra groups.
#include "content/ExtraCharacterDatabase.h"
#include "content/SceneContent.h"
#include "content/UserTexture.h"
#include "engine/Scene.h"
#include "host/platform/BundleVersion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using engine::Json;

// Turns hand-built metadata JSON into SceneContent and LocationContent records and checks the
// fields, the failures and the catalogue entry that come out. Location supplies a complete
// location, SceneMetaJson wraps locations in a complete scene, and Make hands the result to the
// SceneContent constructor, so a test states just what differs from a valid record. The later
// tests call the height, weight and texture scale calculations directly, without JSON.
Json Location(const std::string& id, int type, Json extra = Json::object()) {
    Json l = {{"locationID", id},
              {"name", id + "-name"},
              {"displayName", "at " + id},
              {"stance", "StandingNormal"},
              {"type", type},
              {"adjacents", Json::array({"B"})},
              {"Position", {{"x", 1}, {"y", 2}, {"z", 3}}},
              {"Rotation", {{"x", 0}, {"y", 90}, {"z", 0}}}};
    for (auto& [k, v] : extra.items()) {
        // A null extra takes the key away, so a null "adjacents" yields a location without that
        // key instead of one holding null. The missing-part cases depend on this.
        if (v.is_null()) {
            l.erase(k);
        } else {
            l[k] = v;
        }
    }
    return l;
}

// Extras replace whole top-level values and are not merged: passing CameraData with just a
// Rotation also drops the default Position and FOV. Unlike in Location, a null extra is stored as
// null.
Json SceneMetaJson(Json locations, Json extra = Json::object()) {
    Json j = {{"General", {{"ID", "scene.park"}, {"DisplayName", "The Park"}}},
              {"CameraData", {{"Position", {{"x", 0}, {"y", 1.6}, {"z", -4}}}, {"Rotation", {{"x", 10}, {"y", 0}, {"z", 0}}}, {"FOV", 42}}},
              {"Light",
               {{"KeyLightIntensity", 1.5},
                {"KeyLightColor", {{"r", 1}, {"g", 0.9}, {"b", 0.8}, {"a", 1}}},
                {"Ambient", {{"r", 0.1}, {"g", 0.2}, {"b", 0.3}, {"a", 1}}}}}};
    // Null leaves the Locations key out, while an empty array would still write it.
    if (!locations.is_null()) j["Locations"] = locations;
    for (auto& [k, v] : extra.items()) j[k] = v;
    return j;
}

class SceneRecord : public ::testing::Test {
protected:
    // Without a stamp the record is still built, but its catalogue entry is null. An exception
    // from the constructor passes through to the caller, which is what the EXPECT_THROW checks
    // catch.
    std::unique_ptr<SceneContent> Make(const Json& meta, bool stamped = true) {
        BundleVersion* stamp = nullptr;
        if (stamped) {
            stamp = scene.CreateObject("v")->AddComponent<BundleVersion>();
            stamp->Date = {2022, 3, 4, 5, 6};
        }
        return std::make_unique<SceneContent>(nullptr, meta, stamp, 7, ContentLocation::BuiltinPath);
    }
    // The record is handed a raw pointer to a component of this scene. As a fixture member the
    // scene lasts for the whole test body, longer than the records made in it.
    engine::Scene scene;
};

TEST_F(SceneRecord, ReadsLocationsCameraLightAndAmbience) {
    // Only X carries an ExtraBias, so the two locations show the extra fields with and without
    // one.
    auto s = Make(SceneMetaJson(Json::array({Location("A", 0), Location("X", 2, {{"ExtraBias", {{"x", 0.5}, {"y", 0.25}}}})})));
    EXPECT_EQ(s->ID, "scene.park");
    EXPECT_EQ(s->DisplayName, "The Park");
    EXPECT_EQ(s->Type, ResourceType::Scene);
    ASSERT_TRUE(s->Locations);
    ASSERT_EQ(s->Locations->size(), 2u);
    const LocationContent& a = *s->Locations->at(0);
    EXPECT_EQ(a.ID, "A");
    EXPECT_EQ(a.Name, "A-name");
    EXPECT_EQ(a.DisplayName, "at A");
    EXPECT_EQ(a.LocationBehaviour, LocationDescription::SceneLocation);
    EXPECT_FLOAT_EQ(a.Position.z, 3.0f);
    EXPECT_FLOAT_EQ(a.Rotation.y, 90.0f);
    EXPECT_EQ(a.ExtraAnimationID, "");
    EXPECT_EQ(a.ExtraID, "RandomID");
    const LocationContent& x = *s->Locations->at(1);
    // X names no animation; having an ExtraBias is enough to get this default, whereas A above
    // stays empty.
    EXPECT_EQ(x.ExtraAnimationID, "Idle02");
    EXPECT_FLOAT_EQ(x.ExtraBias.x, 0.5f);
    EXPECT_TRUE(s->extrasEnabled);
    ASSERT_TRUE(s->CameraMeta);
    EXPECT_FLOAT_EQ(s->CameraMeta->FOV, 42.0f);
    EXPECT_FLOAT_EQ(s->CameraMeta->Position.z, -4.0f);
    ASSERT_TRUE(s->LightMeta);
    EXPECT_FLOAT_EQ(s->LightMeta->KeyLightIntensity, 1.5f);
    EXPECT_FLOAT_EQ(s->LightMeta->AmbientColor.b, 0.3f);
    // The metadata has no audio part, so these values are the defaults of a record that names
    // none.
    ASSERT_TRUE(s->audioMetaData);
    EXPECT_FLOAT_EQ(s->audioMetaData->Volume, 0.05f);
    EXPECT_TRUE(s->audioMetaData->Loop);
    EXPECT_FLOAT_EQ(s->audioMetaData->Pitch, 1.0f);
    EXPECT_FLOAT_EQ(s->audioMetaData->Priority, 128.0f);
    // The lookup ignores case, "a" finding "A", and returns the element held in Locations, not a
    // copy.
    EXPECT_EQ(s->GetLocation("a"), s->Locations->at(0).get());
    EXPECT_EQ(s->GetLocation("nowhere"), nullptr);
}

TEST_F(SceneRecord, LocationFieldRules) {
    struct Case {
        const char* what;
        Json extra;
        std::string animation;
        std::string extraID;
        bool walking;
    };
    // The bias decides whether the animation id counts: "Wave" alone reads as empty, "Wave" with a
    // bias is kept, and an empty id with a bias becomes "Idle02". The walking flag takes a boolean
    // or the text "true" in any case; other text reads as false and does not fail the record.
    const Case cases[] = {
        {"animation id without a bias is dropped", {{"extraAnimationID", "Wave"}}, "", "RandomID", false},
        {"bias with an empty animation id", {{"ExtraBias", {{"x", 0}, {"y", 0}}}, {"extraAnimationID", ""}}, "Idle02", "RandomID", false},
        {"bias keeps its animation id", {{"ExtraBias", {{"x", 0}, {"y", 0}}}, {"extraAnimationID", "Wave"}}, "Wave", "RandomID", false},
        {"named extra", {{"extraID", "extra.bob"}}, "", "extra.bob", false},
        {"walking boolean", {{"walkingLocation", true}}, "", "RandomID", true},
        {"walking text in capitals", {{"walkingLocation", "TRUE"}}, "", "RandomID", true},
        {"walking other text", {{"walkingLocation", "yes"}}, "", "RandomID", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Make(SceneMetaJson(Json::array({Location("A", 0, c.extra)})));
        const LocationContent& l = *s->Locations->at(0);
        EXPECT_EQ(l.ExtraAnimationID, c.animation);
        EXPECT_EQ(l.ExtraID, c.extraID);
        EXPECT_EQ(l.WalkingLocation, c.walking);
    }
}

TEST_F(SceneRecord, UserTextureFlag) {
    // A number or an unknown word reads as false without throwing, so a bad flag does not cost the
    // scene its record.
    const std::pair<Json, bool> cases[] = {{"TRUE", true}, {"true", true}, {"false", false}, {1, false}, {"maybe", false}};
    for (const auto& [value, expected] : cases) {
        // dump() keeps the quotes around text, so a failure message tells the text "1" from the
        // number 1.
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(Make(SceneMetaJson(Json(), {{"hasUserTexture", value}}))->hasUserTexture, expected);
    }
}

TEST_F(SceneRecord, MissingRequiredPartsFailTheRecord) {
    // The location cases remove a key through a null extra. The camera and light cases replace the
    // whole default part with an incomplete one, and the last passes metadata that is not an
    // object.
    const std::pair<const char*, Json> cases[] = {
        {"location without adjacents", SceneMetaJson(Json::array({Location("A", 0, {{"adjacents", nullptr}})}))},
        {"location without position", SceneMetaJson(Json::array({Location("A", 0, {{"Position", nullptr}})}))},
        {"location without rotation", SceneMetaJson(Json::array({Location("A", 0, {{"Rotation", nullptr}})}))},
        {"camera without position", SceneMetaJson(Json(), {{"CameraData", {{"Rotation", {{"x", 0}}}}}})},
        {"light without ambient", SceneMetaJson(Json(), {{"Light", {{"KeyLightColor", {{"r", 1}}}}}})},
        {"not an object", Json::array()},
    };
    for (const auto& [what, meta] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(Make(meta), ContentRecordError);
    }
}

TEST_F(SceneRecord, CatalogueEntry) {
    // Types 0, 1, 2 and 0: only A and B have the scene location type, so two of the four are
    // listed.
    auto s = Make(SceneMetaJson(Json::array({Location("A", 0, {{"adjacents", Json::array()}}), Location("P", 1),
                                             Location("X", 2), Location("B", 0)})));
    const Json entry = s->GetJsonRepresentation();
    ASSERT_TRUE(entry.is_object());
    std::vector<std::string> keys;
    for (auto& [k, v] : entry.items()) keys.push_back(k);
    // Comparing vectors checks the order as well as the names. This order is not alphabetical, so
    // it holds only while Json keeps keys as inserted.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "type", "preInstalled", "extrasEnabled", "hasUserTexture",
                                              "defaultVolume", "locations"}));
    EXPECT_EQ(entry["name"], "The Park");
    EXPECT_EQ(entry["type"], "scene");
    // The volume starts as a float, and 0.05f widened to double is not exactly 0.05, hence the
    // tolerance.
    EXPECT_NEAR(entry["defaultVolume"].get<double>(), 0.05, 1e-6);
    ASSERT_EQ(entry["locations"].size(), 2u) << "only scene locations are listed";
    // The adjacents array comes out as text: an empty array gives "", and ["B"] gives "B".
    EXPECT_EQ(entry["locations"][0], (Json{{"id", "A"}, {"name", "A-name"}, {"text", "at A"}, {"type", "location"}, {"adjacent", ""}}));
    EXPECT_EQ(entry["locations"][1]["adjacent"], "B");

    // Without a Locations key the member stays null, yet the entry still lists an empty array and
    // a lookup returns null.
    auto noLocations = Make(SceneMetaJson(Json()));
    EXPECT_FALSE(noLocations->Locations);
    EXPECT_EQ(noLocations->GetJsonRepresentation()["locations"], Json::array());
    EXPECT_EQ(noLocations->GetLocation("A"), nullptr);

    EXPECT_TRUE(Make(SceneMetaJson(Json()), false)->GetJsonRepresentation().is_null()) << "unstamped: not listed";
}

TEST(LocationRecord, HeightFromStance) {
    // The stance adds to y alone: SittingBedLeft turns y = 2 into 3.4. Matching is case-sensitive,
    // so "standing" adds nothing, as does a stance without a height.
    const std::pair<const char*, float> cases[] = {
        {"SittingBedLeft", 1.4f}, {"SittingChair", 1.1f}, {"StandingNormal", 1.5f}, {"Lying", 0.0f}, {"standing", 0.0f}};
    for (const auto& [stance, height] : cases) {
        SCOPED_TRACE(stance);
        LocationContent l("id", "n", "d", stance, 0, {1, 2, 3}, {}, std::nullopt, "", "", {}, false);
        const engine::Vector3 p = l.GetLocationWithHeight();
        EXPECT_FLOAT_EQ(p.x, 1.0f);
        EXPECT_FLOAT_EQ(p.y, 2.0f + height);
        EXPECT_FLOAT_EQ(p.z, 3.0f);
    }
}

TEST(LocationRecord, WachspressWeightsAndTheirFallback) {
    using V = engine::Vector2;
    // In a triangle these weights equal the barycentric coordinates, so the centroid gives 1/3
    // each. The point (0.8, 0.1) below is worth 0.1, 0.8 and 0.1, which makes the second group the
    // heaviest.
    const auto centre = LocationContent::ComputeWeights({V{0, 0}, V{1, 0}, V{0, 1}}, V{1.0f / 3, 1.0f / 3});
    ASSERT_EQ(centre.weights.size(), 3u);
    for (float w : centre.weights) EXPECT_NEAR(w, 1.0f / 3, 1e-5);
    EXPECT_NEAR(centre.totalWeight, 1.0f, 1e-5);

    const auto near = LocationContent::ComputeWeights({V{0, 0}, V{1, 0}, V{0, 1}}, V{0.8f, 0.1f});
    EXPECT_GT(near.weights[1], near.weights[0]);
    EXPECT_GT(near.weights[1], near.weights[2]);

    struct Case {
        const char* what;
        std::vector<V> points;
        V location;
    };
    // Wachspress weights divide by the areas the location spans with neighbouring points. Those
    // vanish on an edge's line, and fewer than three or collinear points enclose no area. The
    // result is then an equal share: (0.5, 0) gets 1/3 each, not 0.5, 0.5 and 0.
    const Case degenerate[] = {
        {"one group", {V{0, 0}}, V{0.5f, 0.5f}},
        {"two groups", {V{0, 0}, V{1, 1}}, V{0.2f, 0.5f}},
        {"collinear groups", {V{0, 0}, V{1, 0}, V{2, 0}}, V{1, 1}},
        {"on an edge's line", {V{0, 0}, V{1, 0}, V{0, 1}}, V{0.5f, 0.0f}},
    };
    for (const Case& c : degenerate) {
        SCOPED_TRACE(c.what);
        const auto w = LocationContent::ComputeWeights(c.points, c.location);
        ASSERT_EQ(w.weights.size(), c.points.size());
        for (float x : w.weights) EXPECT_NEAR(x, 1.0f / static_cast<float>(c.points.size()), 1e-6);
        EXPECT_NEAR(w.totalWeight, 1.0f, 1e-5);
    }
    // No groups means no share to hand out: the total is 0, not 1.
    const auto none = LocationContent::ComputeWeights({}, V{0, 0});
    EXPECT_TRUE(none.weights.empty());
    EXPECT_EQ(none.totalWeight, 0.0f);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(UserTextureFit, KeepsTheAspectInsideTheFirstSize) {
    struct Case {
        engine::Vector3 original;
        int width, height;
        engine::Vector3 expected;
    };
    // The image takes the largest size of its own aspect that fits in the original x and y. For 4
    // by 2 and a square image, full width would need a height of 4, so the height limits it to 2
    // by 2. For 2 by 4 and 300x100 the width limits it: 2 * 100 / 300 = 2/3.
    const Case cases[] = {
        {{2, 2, 1}, 200, 100, {2, 1, 1}},
        {{2, 2, 1}, 100, 200, {1, 2, 1}},
        {{4, 2, 1}, 100, 100, {2, 2, 1}},
        {{2, 4, 1}, 300, 100, {2, 2.0f / 3, 1}},
    };
    for (const Case& c : cases) {
        const engine::Vector3 s = UserTexture::FitScale(c.original, c.width, c.height);
        EXPECT_NEAR(s.x, c.expected.x, 1e-5) << c.width << "x" << c.height;
        EXPECT_NEAR(s.y, c.expected.y, 1e-5) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(s.z, 1.0f);
    }
}

} // namespace
} // namespace qv
