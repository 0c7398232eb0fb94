/*
 * Checks the evaluator that turns facial weights into combination shapes and bone poses, by
 * comparing it with a second formulation written out by name. ReferenceCombinations lists the
 * shape pairs and Reference computes the bone values, while Face supplies a small scene whose
 * renderer, bone map and index map go into Build. Execute then reads the weights, writes the
 * products and poses, and returns how many writes it made; several tests use that count to show
 * that nothing else was touched. Tests with missing or baked names alter copies of the two maps
 * before calling Build, which must come before Execute.
 */
#include "avatar/motion/DovinaBlendShapeExpressionCache.h"

#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>

namespace qv {
namespace {

using engine::Quaternion;
using engine::Vector3;
using Cache = DovinaBlendShapeExpressionCache;

// The reference, written out again by name so a slip in the evaluator's tables shows.
const char* const kInputs[] = {
    "tongueOut", "jawOpen", "mouthClose", "mouthLeft", "mouthRight", "eyeBlinkLeft", "eyeBlinkRight", "eyeLookDownLeft",
    "eyeLookDownRight", "eyeLookUpLeft", "eyeLookUpRight", "eyeLookInLeft", "eyeLookInRight", "eyeLookOutLeft",
    "eyeLookOutRight", "eyeSquintLeft", "eyeSquintRight", "noseBig", "noseSmall", "headWide", "headNarrow", "faceLong",
    "faceShort", "headUp", "headDown", "jawWide", "jawNarrow", "faceWide", "faceNarrow", "foreheadFoward",
    "foreheadBackward", "mouthBig", "mouthSmall", "mouthWide", "mouthNarrow", "eyeInside", "eyeOutside", "eyeUp",
    "eyeDown", "eyeForward", "eyeBackWard", "eyeBig", "eyeSmall", "eyeWide", "eyeNarrow", "eyeInnerUp", "eyeInnerDown",
    "eyeInnerWide", "eyeInnerNarrow", "eyeOuterUp", "eyeOuterDown", "eyeOuterWide", "eyeOuterNarrow", "eyeFrontUpperUp",
    "eyeFrontUpperDown", "eyeMiddleUpperUp", "eyeMiddleUpperDown", "eyeOuterUpperUp", "eyeOuterUpperDown",
    "eyeFrontLowerUp", "eyeFrontLowerDown", "eyeMiddleLowerUp", "eyeMiddleLowerDown", "eyeOuterLowerUp",
    "eyeOuterLowerDown",
};

// The order matters, because the position in this list is the slot number in the evaluator. There
// are 4 tongue pairs, 6 eye pairs, 2 * 12 lid pairs and 2 * 6 eye form pairs, 46 in all, in slots
// 0 to 45.
std::vector<std::pair<std::string, std::string>> ReferenceCombinations() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* m : {"jawOpen", "mouthClose", "mouthLeft", "mouthRight"}) out.emplace_back("tongueOut", m);
    // Left and right alternate in these six, in slots 4 to 9, unlike the loops further down, which
    // finish the left eye before they start on the right.
    out.insert(out.end(), {{"eyeBlinkLeft", "eyeLookDownLeft"}, {"eyeBlinkRight", "eyeLookDownRight"},
                           {"eyeBlinkLeft", "eyeLookUpLeft"}, {"eyeBlinkRight", "eyeLookUpRight"},
                           {"eyeBlinkLeft", "eyeSquintLeft"}, {"eyeBlinkRight", "eyeSquintRight"}});
    const char* lids[] = {"eyeFrontUpperUp", "eyeFrontUpperDown", "eyeMiddleUpperUp", "eyeMiddleUpperDown",
                          "eyeOuterUpperUp", "eyeOuterUpperDown", "eyeFrontLowerUp", "eyeFrontLowerDown",
                          "eyeMiddleLowerUp", "eyeMiddleLowerDown", "eyeOuterLowerUp", "eyeOuterLowerDown"};
    // Gives slots 10 to 21 for the left blink and 22 to 33 for the right. The lid names carry no
    // side, so one lid weight feeds a product for each eye.
    for (const char* blink : {"eyeBlinkLeft", "eyeBlinkRight"})
        for (const char* lid : lids) out.emplace_back(blink, lid);
    for (const char* blink : {"eyeBlinkLeft", "eyeBlinkRight"})
        for (const char* s : {"eyeWide", "eyeNarrow", "eyeInnerUp", "eyeInnerDown", "eyeOuterUp", "eyeOuterDown"}) out.emplace_back(blink, s);
    return out;
}

// Builds a combination's name: tongueOut and jawOpen give tongueOutJawOpen. The second name is
// taken by value because its first letter is changed, and it must not be empty. The cast to
// unsigned char is there because toupper is undefined for negative values.
std::string Joined(const std::string& a, std::string b) {
    b[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(b[0])));
    return a + b;
}

// The bones the evaluator writes to. Reference gives an expected value for every one of them, so a
// bone added here needs an entry there as well.
const char* const kBones[] = {"nose", "headUpper", "jBone", "hairAll", "foreHead", "mouth", "iScale_L",
                              "iScale_R", "eye_L", "eye_R", "eLineIn_L", "eLineIn_R", "eLineOut_L", "eLineOut_R"};

// A one-vertex face with every shape and bone the evaluator looks for. The renderer and the bone
// map point into the scene and mesh held here, so a Face has to stay where it was made for as long
// as a cache built on it is run.
struct Face {
    engine::Scene scene;
    engine::Mesh mesh{"face"};
    engine::SkinnedMeshRenderer* renderer = nullptr;
    Cache::BoneMap bones;
    Cache::IndexMap indexes;

    // The argument adds that many unnamed shapes behind the 3 + 46 + 65 = 114 regular ones, for
    // tests that need high indexes.
    explicit Face(int after = 0) {
        // A few unrelated shapes first, so slot and mesh index differ.
        mesh.SetVertices({{0, 0, 0}});
        // Each shape has a single frame at weight 100 with a token offset. Only names, order and
        // weights matter here, never the deformed vertex.
        auto add = [&](const std::string& name) { mesh.AddBlendShapeFrame(name, 100.0f, {{0.0f, 0.001f, 0.0f}}); };
        // These three shift everything behind them: slot 0 lies at mesh index 3 and slot 46 at 49,
        // so a mix-up of slot and index shows.
        for (int i = 0; i < 3; ++i) add("dovina.other" + std::to_string(i));
        for (const auto& [a, b] : ReferenceCombinations()) add("dovina." + Joined(a, b));
        for (const char* in : kInputs) add(std::string("dovina.") + in);
        for (int i = 0; i < after; ++i) add("pad" + std::to_string(i));
        engine::Object* root = scene.CreateObject("face");
        renderer = root->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(&mesh);
        // New bones start in the neutral pose at the origin. The tests that count writes build on
        // this, as only bones away from their target are written.
        for (const char* b : kBones) bones[b] = &scene.CreateObject(b, &root->GetTransform())->GetTransform();
        // The keys are the full mesh names with their prefix, the same form the cache reports for
        // a missing shape.
        for (int i = 0; i < mesh.BlendShapeCount(); ++i) indexes[mesh.GetBlendShapeName(i)] = i;
    }
    // Takes a fraction and stores it on the renderer's scale, so 0.5 becomes 50. A misspelt name
    // throws from at, where a lookup with brackets would quietly use index 0.
    void Set(const std::string& name, float fraction) { renderer->SetBlendShapeWeight(indexes.at("dovina." + name), fraction * 100.0f); }
    float Get(const std::string& name) const { return renderer->GetBlendShapeWeight(indexes.at("dovina." + name)) / 100.0f; }
    engine::Transform& Bone(const std::string& name) { return *bones.at(name); }
};

// Expected values by bone name. A bone appears only in the maps that apply to it, the iris scalers
// in both scale and position.
struct Expected {
    std::map<std::string, Vector3> scale, position, euler;
};

// Computes the expected bone values from weights as fractions, with a name that isn't in the map
// counting as 0. Opposing shapes are subtracted and not treated as exclusive, so both may be set
// at once.
Expected Reference(const std::map<std::string, float>& w) {
    auto v = [&](const char* n) { auto it = w.find(n); return it == w.end() ? 0.0f : it->second; };
    Expected e;
    // With noseBig 1 and noseSmall 0.5 this gives 1 + 0.6 - 0.2 = 1.4 on all three axes.
    const float nose = 1 + 0.6f * v("noseBig") - 0.4f * v("noseSmall");
    e.scale["nose"] = {nose, nose, nose};
    e.scale["headUpper"] = {1 + 0.15f * v("headWide") - 0.15f * v("headNarrow"),
                            1 + 0.15f * (v("faceLong") + v("headUp")) - 0.15f * (v("faceShort") + v("headDown")), 1};
    e.scale["jBone"] = {1 + 0.2f * v("jawWide") - 0.2f * v("jawNarrow"), 1, 1};
    e.scale["hairAll"] = {1 + 0.15f * v("faceWide") - 0.12f * v("faceNarrow"), 1, 1};
    e.scale["foreHead"] = {1, 1, 1 + 0.175f * v("foreheadFoward") - 0.2f * v("foreheadBackward")};
    // Mouth size acts on all axes, mouth width on x only. With mouthBig 0.4 and mouthWide 0.2, y
    // and z are 1.14 while x is 1 + 0.14 + 0.1 = 1.24.
    const float mouthYZ = 1 + 0.35f * v("mouthBig") - 0.2f * v("mouthSmall");
    e.scale["mouth"] = {1 + 0.35f * v("mouthBig") + 0.5f * v("mouthWide") - 0.2f * v("mouthSmall") - 0.2f * v("mouthNarrow"), mouthYZ, mouthYZ};
    // The offsets inside the brackets are the neutral place, so the position isn't 0 when every
    // weight is 0: y is then 0.078622 and z 0.0866821.
    const float iy = 0.01f * (v("eyeUp") + 7.8622f - v("eyeDown"));
    const float iz = 0.01f * (0.4f * v("eyeForward") + 8.66821f - 0.7f * v("eyeBackWard"));
    // The two sides mirror each other in x. With eyeInside 1 the left is -0.01 * (3.74933 - 1.4) =
    // -0.0234933 and the right is +0.0234933, both nearer to the middle.
    e.position["iScale_L"] = {-0.01f * (3.74933f - 1.4f * v("eyeInside") + 0.5f * v("eyeOutside")), iy, iz};
    e.position["iScale_R"] = {-0.01f * (1.4f * v("eyeInside") - 3.74933f - 0.5f * v("eyeOutside")), iy, iz};
    const float iris = 1 + 0.1f * v("eyeBig") - 0.4f * v("eyeSmall");
    e.scale["iScale_L"] = e.scale["iScale_R"] = {iris, iris, iris};
    // Looking outward turns further than looking inward, 35 degrees against 25. The z of 0 holds
    // only because the eyes of a new Face start without roll: the evaluator keeps whatever z an
    // eye already has.
    e.euler["eye_L"] = {25 * v("eyeLookDownLeft") - 25 * v("eyeLookUpLeft"), -(35 * v("eyeLookOutLeft") - 25 * v("eyeLookInLeft")), 0};
    e.euler["eye_R"] = {25 * v("eyeLookDownRight") - 25 * v("eyeLookUpRight"), -(35 * v("eyeLookOutRight") - 25 * v("eyeLookInRight")), 0};
    // Left and right get the same angles. With eyeInnerDown 1 these are 12 about x and -8 about z.
    e.euler["eLineIn_L"] = e.euler["eLineIn_R"] = {12 * v("eyeInnerDown") - 12 * v("eyeInnerUp"), -(10 * v("eyeInnerNarrow") - 12 * v("eyeInnerWide")),
                                                   -(8 * v("eyeInnerDown") - 8 * v("eyeInnerUp"))};
    // Up and down drive x and z together here: eyeOuterUp 0.3 gives -4.5 on both.
    e.euler["eLineOut_L"] = e.euler["eLineOut_R"] = {15 * v("eyeOuterDown") - 15 * v("eyeOuterUp"), -(15 * v("eyeOuterWide") - 15 * v("eyeOuterNarrow")),
                                                     -(15 * v("eyeOuterUp") - 15 * v("eyeOuterDown"))};
    return e;
}

// Compares each component by itself. A tolerance of 0 demands equality, which some callers use to
// show that a value was not touched.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Fixes the slot layout the other tests rely on: combinations in 0 to 45, inputs in 46 to 110, and
// an empty name beyond that.
TEST(DovinaBlendShapeExpressionCache, NamesItsSlotsCombinationsFirstAsTheMeshDoes) {
    EXPECT_EQ(Cache::SlotName(0), "tongueOutJawOpen");
    EXPECT_EQ(Cache::SlotName(4), "eyeBlinkLeftEyeLookDownLeft");
    EXPECT_EQ(Cache::SlotName(45), "eyeBlinkRightEyeOuterDown");
    EXPECT_EQ(Cache::SlotName(46), "tongueOut");
    EXPECT_EQ(Cache::SlotName(110), "eyeOuterLowerDown");
    EXPECT_EQ(Cache::SlotName(111), "");
    const auto reference = ReferenceCombinations();
    ASSERT_EQ(reference.size(), 46u);
    for (int c = 0; c < Cache::CombinationCount; ++c) {
        EXPECT_EQ(Cache::SlotName(c), Joined(reference[static_cast<std::size_t>(c)].first, reference[static_cast<std::size_t>(c)].second));
        // The two factors are themselves slot numbers, pointing into the input range, which is why
        // SlotName can name them.
        const auto f = Cache::CombinationFactors(c);
        EXPECT_EQ(Cache::SlotName(f[0]), reference[static_cast<std::size_t>(c)].first);
        EXPECT_EQ(Cache::SlotName(f[1]), reference[static_cast<std::size_t>(c)].second);
    }
}

// Runs hand-picked cases, each aimed at one group of formulas, and then four in which every input
// has a weight, so that all products and bones are in play together.
TEST(DovinaBlendShapeExpressionCache, OutputsMatchTheReferenceForATableOfInputs) {
    std::vector<std::map<std::string, float>> cases = {
        {},
        {{"eyeBlinkLeft", 1.0f}, {"eyeLookDownLeft", 0.5f}},
        {{"tongueOut", 0.8f}, {"jawOpen", 0.5f}, {"mouthClose", 0.25f}, {"mouthLeft", 1}, {"mouthRight", 0.1f}},
        {{"eyeBlinkRight", 0.6f}, {"eyeWide", 0.5f}, {"eyeInnerDown", 1}, {"eyeOuterUp", 0.3f}, {"eyeOuterLowerDown", 0.9f}},
        {{"noseBig", 1}, {"noseSmall", 0.5f}, {"mouthBig", 0.4f}, {"mouthWide", 0.2f}, {"eyeInside", 1}, {"eyeBackWard", 1}},
        {{"eyeLookOutLeft", 1}, {"eyeLookInRight", 0.7f}, {"eyeLookUpRight", 0.2f}, {"eyeInnerWide", 1}, {"eyeOuterNarrow", 0.5f}},
    };
    // The fixed seed makes a failing random case come back on the next run with the same standard
    // library.
    std::mt19937 random(72);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    for (int r = 0; r < 4; ++r) {
        std::map<std::string, float> all;
        for (const char* in : kInputs) all[in] = weight(random);
        cases.push_back(all);
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE("case " + std::to_string(k));
        // A new Face for each case, so no weight or pose carries over from the one before.
        Face face;
        for (const auto& [name, w] : cases[k]) face.Set(name, w);
        Cache cache;
        cache.Build(*face.renderer, face.bones, face.indexes);
        EXPECT_TRUE(cache.MissingNames().empty());
        cache.Execute();
        auto w = [&](const std::string& n) { auto it = cases[k].find(n); return it == cases[k].end() ? 0.0f : it->second; };
        for (const auto& [a, b] : ReferenceCombinations()) {
            // For example eyeBlinkRight 0.6 and eyeWide 0.5 must give 0.3. The tolerance allows
            // for the rounding on the way to the renderer's scale of 100 and back.
            EXPECT_NEAR(face.Get(Joined(a, b)), w(a) * w(b), 1e-5f) << Joined(a, b);
        }
        for (const char* in : kInputs) EXPECT_FLOAT_EQ(face.Get(in), w(in)) << "inputs are never written: " << in;
        const Expected e = Reference(cases[k]);
        for (const auto& [bone, s] : e.scale) ExpectNear(face.Bone(bone).LocalScale(), s, 1e-6f, bone);
        // Tighter than for the scales, because these positions are only hundredths of a unit.
        for (const auto& [bone, p] : e.position) ExpectNear(face.Bone(bone).LocalPosition(), p, 1e-7f, bone);
        for (const auto& [bone, angles] : e.euler) {
            const Quaternion want = Quaternion::Euler(angles);
            // A quaternion and its negative are the same rotation, hence the absolute value. The
            // limit leaves room for about half a degree.
            EXPECT_GT(std::abs(Quaternion::Dot(face.Bone(bone).LocalRotation(), want)), 0.99999f) << bone;
        }
        EXPECT_EQ(cache.Execute(), 0u) << "a second run with nothing changed writes nothing";
    }
}

TEST(DovinaBlendShapeExpressionCache, WithEveryWeightZeroOnlyTheMisplacedBonesAreWritten) {
    Face face;
    // The left eye is turned about z only, which the evaluator keeps, so it needs no write. The
    // right eye is turned about x and y, which all-zero weights pull back to 0.
    face.Bone("eye_L").SetLocalRotation(Quaternion::Euler(0, 0, 30));
    face.Bone("eye_R").SetLocalRotation(Quaternion::Euler(10, 20, 0));
    Cache cache;
    cache.Build(*face.renderer, face.bones, face.indexes);
    // The iris scalers move to their neutral places, the right eye drops its x and y; nothing else.
    EXPECT_EQ(cache.Execute(), 3u);
    // The neutral x is -0.01 * 3.74933, and the right side has the same value with the opposite
    // sign.
    ExpectNear(face.Bone("iScale_L").LocalPosition(), {-0.0374933f, 0.078622f, 0.0866821f}, 1e-7f, "iScale_L");
    ExpectNear(face.Bone("iScale_R").LocalPosition(), {0.0374933f, 0.078622f, 0.0866821f}, 1e-7f, "iScale_R");
    ExpectNear(Cache::ToEulerDegrees(face.Bone("eye_L").LocalRotation()), {0, 0, 30}, 1e-4f, "eye_L keeps its z");
    ExpectNear(Cache::ToEulerDegrees(face.Bone("eye_R").LocalRotation()), {0, 0, 0}, 1e-4f, "eye_R");
    for (const char* b : {"nose", "headUpper", "jBone", "hairAll", "foreHead", "mouth", "iScale_L", "iScale_R"}) {
        ExpectNear(face.Bone(b).LocalScale(), {1, 1, 1}, 0.0f, b);
    }
    for (const char* b : {"eLineIn_L", "eLineIn_R", "eLineOut_L", "eLineOut_R"}) {
        // Exact equality, since a bone that was rewritten with a nearly equal rotation would
        // otherwise pass.
        EXPECT_TRUE(Quaternion::ExactlyEquals(face.Bone(b).LocalRotation(), Quaternion::Identity())) << b;
    }
    EXPECT_EQ(cache.Execute(), 0u);
}

TEST(DovinaBlendShapeExpressionCache, ReadsAfreshSoOthersChangesBetweenRunsAreTakenIntoAccount) {
    Face face;
    Cache cache;
    cache.Build(*face.renderer, face.bones, face.indexes);
    // The first run moves the iris scalers to their neutral places. With that done, each count
    // below covers only the change made just before it.
    cache.Execute();
    face.Set("eyeBlinkLeft", 1.0f);
    face.Set("eyeLookDownLeft", 0.5f);
    // The combination, the eye's rotation.
    EXPECT_EQ(cache.Execute(), 2u);
    EXPECT_FLOAT_EQ(face.renderer->GetBlendShapeWeight(face.indexes.at("dovina.eyeBlinkLeftEyeLookDownLeft")), 50.0f);
    // Half of the 25 degrees for looking down.
    ExpectNear(Cache::ToEulerDegrees(face.Bone("eye_L").LocalRotation()), {12.5f, 0, 0}, 1e-4f, "eye_L");
    face.Bone("nose").SetLocalScale({2, 2, 2});
    // Overwrites a result of the evaluator from outside, together with the nose above. Both are
    // put right in two writes, which shows that Execute compares with what the renderer and bones
    // hold now and not with its own last output.
    face.renderer->SetBlendShapeWeight(face.indexes.at("dovina.eyeBlinkLeftEyeLookDownLeft"), 10.0f);
    EXPECT_EQ(cache.Execute(), 2u);
    ExpectNear(face.Bone("nose").LocalScale(), {1, 1, 1}, 0.0f, "nose");
    EXPECT_FLOAT_EQ(face.renderer->GetBlendShapeWeight(face.indexes.at("dovina.eyeBlinkLeftEyeLookDownLeft")), 50.0f);
    // A small change of look (a fortieth of a degree) still turns the eye; the product goes too.
    face.Set("eyeLookDownLeft", 0.501f);
    EXPECT_EQ(cache.Execute(), 2u);
    // 25 * 0.501 = 12.525. The dot product of this rotation and the previous one differs from 1 by
    // only about 2.4e-8, less than a float can show there, so a comparison by dot product would
    // miss the change.
    ExpectNear(Cache::ToEulerDegrees(face.Bone("eye_L").LocalRotation()), {12.525f, 0, 0}, 1e-4f, "eye_L");
    EXPECT_EQ(cache.Execute(), 0u);
}

TEST(DovinaBlendShapeExpressionCache, EulerReadingOfRotations) {
    EXPECT_TRUE(Cache::ToEulerDegrees(Quaternion::Identity()) == Vector3(0, 0, 0));
    // The x angles stay within 90 degrees either way, since beyond that the same rotation has
    // another reading and the round trip wouldn't return the input.
    const Vector3 table[] = {{12.5f, 0, 0}, {0, -35, 0}, {0, 0, 8}, {-12, 10, -8}, {15, -15, 15}, {80, 170, -170}, {-60, -100, 45}};
    for (const Vector3& angles : table) {
        ExpectNear(Cache::ToEulerDegrees(Quaternion::Euler(angles)), angles, 2e-3f, "round trip");
    }
    // Straight up: the sine reaches 1 (and may pass it by rounding) without giving NaN.
    const Vector3 up = Cache::ToEulerDegrees(Quaternion(0.70710683f, 0, 0, 0.70710683f));
    EXPECT_NEAR(up.x, 90.0f, 1e-3f);
    // Twice the product of the two components is about 1.00000014, and an arcsine of that is NaN
    // unless the value is clamped first. A NaN in x would already fail the check above.
    EXPECT_FALSE(std::isnan(up.y) || std::isnan(up.z));
}

// With baked weights, an index from 10000 upwards means an entry of the baked list; below that it
// is a shape on the renderer. Both sides of the border are tested, for reading and for writing.
TEST(DovinaBlendShapeExpressionCache, BakedIndexesFromTenThousandReadTheBakedWeights) {
    // 114 + 9900 shapes reach up to index 10013. The renderer thus really has shapes at 10000 and
    // 10001, and a wrong access would show as a changed or wrong value instead of going nowhere.
    Face face(9900);
    // Shape 9999 is on the renderer; 10000 would be too, but in the baked variant it means baked[0].
    auto indexes = face.indexes;
    indexes["dovina.eyeBlinkLeft"] = 10000;
    indexes["dovina.eyeLookDownLeft"] = 9999;
    indexes["dovina.eyeBlinkLeftEyeLookDownLeft"] = 10001;  // baked: no renderer slot to write to
    indexes["dovina.eyeBlinkLeftEyeLookUpLeft"] = 9998;
    // Decoys on the renderer: 0 at 10000 differs from the baked 100 there, and 33 at 10001 must
    // survive the run.
    face.renderer->SetBlendShapeWeight(9999, 50.0f);
    face.renderer->SetBlendShapeWeight(10000, 0.0f);
    face.renderer->SetBlendShapeWeight(10001, 33.0f);
    // Set goes through the Face's own map, where this name keeps its regular index; the altered
    // copy leaves it there too.
    face.Set("eyeLookUpLeft", 0.25f);
    auto baked = std::make_shared<const std::vector<float>>(std::vector<float>{100.0f, 7.0f});
    Cache cache;
    cache.Build(*face.renderer, face.bones, indexes, baked);
    cache.Execute();
    EXPECT_FLOAT_EQ(cache.Weight(Cache::CombinationFactors(4)[0]), 1.0f) << "index 10000 read baked[0]";
    EXPECT_FLOAT_EQ(cache.Weight(Cache::CombinationFactors(4)[1]), 0.5f) << "index 9999 read the renderer";
    EXPECT_FLOAT_EQ(cache.Weight(4), 0.5f);
    EXPECT_FLOAT_EQ(face.renderer->GetBlendShapeWeight(10001), 33.0f) << "a baked combination is not written";
    // The baked blink of 1 times the look up of 0.25, written to index 9998 just below the border.
    EXPECT_FLOAT_EQ(face.renderer->GetBlendShapeWeight(9998), 25.0f);
    // Down at 0.5 gives 12.5 degrees and up at 0.25 takes 6.25 away again.
    ExpectNear(Cache::ToEulerDegrees(face.Bone("eye_L").LocalRotation()), {12.5f - 6.25f, 0, 0}, 1e-4f, "eye_L");

    // Rebuilt without baked weights, 10000 is an ordinary renderer index again.
    cache.Build(*face.renderer, face.bones, indexes);
    cache.Execute();
    // Now the renderer's own weight at 10000 is read, which is 0. Build must therefore drop the
    // baked list of the previous build.
    EXPECT_FLOAT_EQ(cache.Weight(Cache::CombinationFactors(4)[0]), 0.0f);
}

// A name counts as missing when it is absent from its map, when its bone is null, or when its
// index is negative. The slot is then left out, without disturbing the others.
TEST(DovinaBlendShapeExpressionCache, MissingNamesLeaveTheirSlotsOutAndTheRestStillWorks) {
    Face face;
    auto bones = face.bones;
    bones.erase("nose");
    bones["eye_R"] = nullptr;
    auto indexes = face.indexes;
    indexes.erase("dovina.jawOpen");
    indexes.erase("dovina.tongueOutMouthClose");
    indexes["dovina.mouthRight"] = -5;
    // These weights go through the Face's intact maps, so the renderer does hold them. A slot that
    // reads 0 below does so because it is unbound and not because its weight was never set.
    face.Set("tongueOut", 1.0f);
    face.Set("jawOpen", 1.0f);
    face.Set("mouthClose", 1.0f);
    face.Set("mouthLeft", 0.5f);
    face.Set("mouthRight", 0.5f);
    face.Set("eyeLookDownRight", 1.0f);
    face.Set("noseBig", 1.0f);
    face.Bone("nose").SetLocalScale({3, 3, 3});
    Cache cache;
    cache.Build(*face.renderer, bones, indexes);
    // Bones are reported first, then shapes in slot order, which puts the missing combination
    // ahead of the missing inputs. Null and negative entries are listed like absent ones.
    EXPECT_EQ(cache.MissingNames(),
              (std::vector<std::string>{"nose", "eye_R", "dovina.tongueOutMouthClose", "dovina.jawOpen", "dovina.mouthRight"}));
    EXPECT_EQ(cache.IndexOf(1), Cache::Unbound);
    cache.Execute();
    EXPECT_FLOAT_EQ(face.Get("tongueOutJawOpen"), 0.0f) << "a missing input reads as 0";
    EXPECT_FLOAT_EQ(face.Get("tongueOutMouthClose"), 0.0f) << "a missing output is not written";
    EXPECT_FLOAT_EQ(face.Get("tongueOutMouthLeft"), 0.5f);
    // The renderer has mouthRight at 0.5, but its index of -5 makes the input read as 0, and so
    // the product is 0 too.
    EXPECT_FLOAT_EQ(face.Get("tongueOutMouthRight"), 0.0f);
    // If the nose were bound, noseBig at 1 would have set it to 1.6.
    ExpectNear(face.Bone("nose").LocalScale(), {3, 3, 3}, 0.0f, "an unbound bone is left alone");
    EXPECT_TRUE(Quaternion::ExactlyEquals(face.Bone("eye_R").LocalRotation(), Quaternion::Identity()));
    // Leaving out the right eye must not take the iris scaler of the same side with it.
    ExpectNear(face.Bone("iScale_R").LocalPosition(), {0.0374933f, 0.078622f, 0.0866821f}, 1e-7f, "iScale_R");
    EXPECT_EQ(cache.Execute(), 0u) << "every later run works too";
}

// Covers the two states without a renderer: a cache that was never built and one whose renderer
// was destroyed after Build.
TEST(DovinaBlendShapeExpressionCache, WithoutALiveRendererNothingHappens) {
    Cache unbuilt;
    EXPECT_FALSE(unbuilt.IsBuilt());
    EXPECT_EQ(unbuilt.Execute(), 0u);
    Face face;
    face.Set("tongueOut", 1.0f);
    face.Set("jawOpen", 1.0f);
    Cache cache;
    cache.Build(*face.renderer, face.bones, face.indexes);
    // Destroys only the component. The cache still has its bindings and has to notice by itself
    // that the renderer is gone.
    face.scene.DestroyImmediate(face.renderer);
    EXPECT_EQ(cache.Execute(), 0u);
    // The bones are still alive, and a normal run would have moved this one to its neutral place.
    // Staying at the origin shows that Execute gives up before it touches any bone.
    EXPECT_TRUE(face.Bone("iScale_L").LocalPosition() == Vector3(0, 0, 0));
}

} // namespace
} // namespace qv
