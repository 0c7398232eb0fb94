// Pins the keys of one short phoneme list, so any change to the model's tables or arithmetic shows.
// The fixture holds the phonemes and the keys of all seven channels. After an intended change to
// the model, regenerate it once and review the diff:
//   speech_tests --gtest_also_run_disabled_tests --gtest_filter=LipSyncGoldenTest.DISABLED_WriteFixture
#include "LipSyncTestSupport.h"

#include "engine/Json.h"
#include "speech/LipSyncData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace qv {
namespace {

using testing::LipSyncFace;
using testing::MouthChannels;

const std::string kFixture = std::string(QV_TEST_FIXTURES) + "/lipsync_hello_world.json";

void Convert(const std::vector<PhonemeContainer>& phonemes, const LipSyncFace& face) {
    LipSyncData model;
    face.BindTo(model);
    model.StreamedTextToSpeech(phonemes, 0.0f);
}

void ExpectClose(float actual, float expected, const std::string& where) {
    const float tolerance = std::max(1e-4f, std::fabs(expected) * 1e-5f);
    EXPECT_NEAR(actual, expected, tolerance) << where;
}

TEST(LipSyncGoldenTest, KeysMatchTheFixture) {
    std::ifstream in(kFixture);
    ASSERT_TRUE(in) << kFixture;
    const engine::Json golden = engine::Json::parse(in);

    std::vector<PhonemeContainer> phonemes;
    for (const auto& p : golden.at("phonemes")) {
        phonemes.push_back({p.at(0).get<float>(), p.at(1).get<float>(), p.at(2).get<std::string>()});
    }
    ASSERT_FALSE(phonemes.empty());
    LipSyncFace face;
    Convert(phonemes, face);

    const auto& keys = golden.at("keys");
    const auto& jawKeys = keys.at("Mid_Head_Jnt_03");
    const auto& jaw = face.Jaw().GetKeyframes();
    ASSERT_EQ(jaw.size(), jawKeys.size());
    for (std::size_t i = 0; i < jaw.size(); ++i) {
        const std::string where = "Mid_Head_Jnt_03[" + std::to_string(i) + "]";
        ExpectClose(jaw[i].x, jawKeys[i].at(0).get<float>(), where);
        ExpectClose(jaw[i].y, jawKeys[i].at(1).get<float>(), where);
        ExpectClose(jaw[i].z, jawKeys[i].at(2).get<float>(), where);
    }
    for (const std::string& name : MouthChannels()) {
        const auto& expected = keys.at(name);
        const auto& actual = face.Keys(name);
        ASSERT_EQ(actual.size(), expected.size()) << name;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            ExpectClose(actual[i], expected[i].get<float>(), name + "[" + std::to_string(i) + "]");
        }
    }
}

// The fixture writer (see the top of the file); disabled so normal runs never rewrite it.
TEST(LipSyncGoldenTest, DISABLED_WriteFixture) {
    const std::vector<PhonemeContainer> phonemes = testing::HelloWorld();
    LipSyncFace face;
    Convert(phonemes, face);

    engine::Json golden;
    golden["phonemes"] = engine::Json::array();
    for (const PhonemeContainer& p : phonemes) golden["phonemes"].push_back({p.Start, p.End, *p.Phoneme});
    engine::Json& keys = golden["keys"];
    keys["Mid_Head_Jnt_03"] = engine::Json::array();
    for (const engine::Vector3& key : face.Jaw().GetKeyframes()) keys["Mid_Head_Jnt_03"].push_back({key.x, key.y, key.z});
    for (const std::string& name : MouthChannels()) keys[name] = face.Keys(name);

    // One line per list keeps the diff of a regenerated fixture readable.
    std::ofstream out(kFixture);
    ASSERT_TRUE(out) << kFixture;
    out << "{\n \"phonemes\": " << golden["phonemes"].dump() << ",\n \"keys\": {";
    bool first = true;
    for (const auto& [name, list] : keys.items()) {
        out << (first ? "\n" : ",\n") << "  \"" << name << "\": " << list.dump();
        first = false;
    }
    out << "\n }\n}\n";
}

} // namespace
} // namespace qv
