/*
 * Pins the built-in lip-sync tables: the tracks with their targets for each phone, the aliases
 * from input symbols to phones, and the coefficient rows. Each test fills its table anew and
 * shares no state with the others. Totals notice a row that was added or lost, and sampled entries
 * notice a changed value, so an intended table edit usually means changing the numbers here too.
 */
#include "speech/LipSyncData.h"
#include "speech/ParMap.h"
#include "speech/PhoneDefines.h"
#include "speech/SymMap.h"
#include "speech/Track.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(PhoneDefinesTest, NineTracksWithTheirTimeConstants) {
    const std::vector<Track> tracks = PhoneDefines::FillTracks();
    ASSERT_EQ(tracks.size(), 9u);
    // Indexed by track, so the order in which FillTracks returns the tracks is part of what is
    // checked.
    const float maxvel[] = {75, 30, 45, 20, 50, 25, 50, 50, 50};
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(tracks[i].par.maxvel, maxvel[i]) << i;
        EXPECT_TRUE(tracks[i].seg.empty());
        EXPECT_TRUE(tracks[i].a.empty());
        // A fresh track holds no segments, and -1 is its starting value here, distinct from index
        // 0.
        EXPECT_EQ(tracks[i].lastp_set, -1);
    }
    // The definition table exists but is empty for track 1, so code that walks the tracks must
    // cope with a track that defines no phone.
    EXPECT_TRUE(tracks[1].par.defs->empty());
}

TEST(PhoneDefinesTest, DefinitionCounts) {
    // A phone counts once in definitions for each track that defines it, but only once in the set.
    // Targets can outnumber definitions because some entries hold two values, while others hold
    // none.
    std::size_t definitions = 0, targets = 0;
    std::set<std::string> phones;
    for (const Track& track : PhoneDefines::FillTracks()) {
        for (const auto& [phone, define] : *track.par.defs) {
            ++definitions;
            targets += define.targets.size();
            phones.insert(phone);
        }
    }
    EXPECT_EQ(definitions, 362u);
    EXPECT_EQ(targets, 376u);
    EXPECT_EQ(phones.size(), 56u);
}

// An empty target list means that the phone is defined on the track without a value, which is not
// the same as having no entry.
struct DefineCase {
    const char* phone;
    int track;
    std::vector<float> targets;
};

class PhoneDefineTest : public ::testing::TestWithParam<DefineCase> {};

TEST_P(PhoneDefineTest, HoldsTheTargetsInOrder) {
    const std::vector<Track> tracks = PhoneDefines::FillTracks();
    const auto& defs = *tracks[static_cast<std::size_t>(GetParam().track)].par.defs;
    const auto found = defs.find(GetParam().phone);
    // Fatal, because the next line dereferences the iterator.
    ASSERT_NE(found, defs.end());
    EXPECT_EQ(found->second.targets, GetParam().targets);
}

// One phone can have different targets on different tracks: ey is 0.2 then 0.12 on track 0, and
// 0.87 then 0.8 on track 7. The order within a list matters.
INSTANTIATE_TEST_SUITE_P(
    Table, PhoneDefineTest,
    ::testing::Values(DefineCase{"B", 4, {1.01f, 1.02f}}, DefineCase{"P", 8, {0.05f}}, DefineCase{"T", 5, {1.66f}},
                      DefineCase{"eh", 7, {0.82f}}, DefineCase{"ey", 0, {0.2f, 0.12f}}, DefineCase{"ey", 7, {0.87f, 0.8f}},
                      DefineCase{"V", 2, {1.0f, 1.0f}}, DefineCase{"?", 4, {0.05f}}, DefineCase{"L", 6, {}},
                      DefineCase{"ao", 3, {0.37f}}, DefineCase{"W", 8, {0.12f}}, DefineCase{"sh", 8, {0.3f}},
                      DefineCase{"ow", 3, {0.16f, 0.37f}}, DefineCase{"aw", 0, {0.35f, 0.3f}},
                      DefineCase{"ay", 7, {0.66f, 0.8f}}, DefineCase{"er", 6, {0.0f}}, DefineCase{"iy", 7, {0.96f}},
                      DefineCase{"th", 5, {1.01f, 1.01f}}, DefineCase{"dh", 6, {0.7f}}));

TEST(PhoneDefinesTest, DashesAreNotDefined) {
    const std::vector<Track> tracks = PhoneDefines::FillTracks();
    // These pairs must have no entry at all. L is absent on track 7, for instance, yet present
    // with an empty list on track 6.
    const std::vector<std::pair<const char*, int>> undefined = {
        {"B", 0}, {"M", 2}, {"D", 3}, {"F", 0}, {"G", 6}, {"L", 7}, {"S", 3}, {"W", 7}, {"jh", 5}, {"th", 3}, {"K", 8}};
    for (const auto& [phone, track] : undefined) {
        EXPECT_EQ(tracks[static_cast<std::size_t>(track)].par.defs->count(phone), 0u) << phone << " on " << track;
    }
}

TEST(SymMapTest, AliasTableSize) {
    const LipSyncData::SymbolMap map = SymMap::FillMap();
    EXPECT_EQ(map.size(), 119u);
    // Many inputs share a phone: the 119 symbols lead to just 44 different results.
    std::set<std::string> phones;
    for (const auto& [input, phone] : map) phones.insert(phone);
    EXPECT_EQ(phones.size(), 44u);
}

TEST(SymMapTest, Aliases) {
    const LipSyncData::SymbolMap map = SymMap::FillMap();
    // A symbol must be mapped exactly once: u gives uh, but uh as an input gives ah, so mapping a
    // result again would change it.
    const std::vector<std::pair<const char*, const char*>> aliases = {
        {"sh", "sh"}, {"zh", "jh"}, {"uh", "ah"}, {"u", "uh"}, {"sil", "."}, {"_", "."}, {"@", "eh"}, {"E", "eh"},
        {"@@2", "er"}, {"aa2", "aq"}, {"rx", "R"}, {"R", "R"}, {"O", "oh"}, {"uw", "uw"}, {"h", "hh"}, {"e@1", "ex"}};
    for (const auto& [input, phone] : aliases) {
        const auto found = map.find(input);
        ASSERT_NE(found, map.end()) << input;
        EXPECT_EQ(found->second, phone) << input;
    }
    // Lookup is case-sensitive, so sil is an input and SIL is not. A phone of the track tables
    // need not be an input either, as the question mark shows.
    for (const char* notAnInput : {"aa0", "e0", "SIL", "fr", "lf", "!", "?", "M"}) EXPECT_EQ(map.count(notAnInput), 0u) << notAnInput;
}

TEST(ParMapTest, BiasRowAndCoefficients) {
    const LipSyncData::ParameterMap map = ParMap::FillMap();
    ASSERT_EQ(map.size(), 10u);
    int row = 0;
    for (const auto& [index, columns] : map) {
        // Requires the keys 0 to 9 in rising order without a gap.
        EXPECT_EQ(index, row++);
        EXPECT_EQ(columns.size(), 4u);
    }
    EXPECT_EQ(map.at(0), (std::vector<float>{-1.8901f, -2.1658f, 1.85f, 1.6504f}));
    // A row of zeros is still stored, so looking up index 2 does not fail.
    EXPECT_EQ(map.at(2), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(map.at(4), (std::vector<float>{-0.013689f, 4.5524f, 0.30064f, -0.070321f}));
    EXPECT_EQ(map.at(9), (std::vector<float>{0.11133f, 1.1985f, -0.52328f, -0.085067f}));
}

} // namespace
} // namespace qv
