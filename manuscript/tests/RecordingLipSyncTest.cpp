/*
 * Hands two rotation channels and a list of phonemes to an instruction as the lip sync of a
 * recording, then checks the channels it holds and the file it wrote. The channels differ only in
 * name, so any difference in their keys afterwards comes from how the jaw is singled out.
 */
#include "TestInstruction.h"

#include "animation/RotationChannel.h"
#include "contentfile/PhonemeFile.h"
#include "engine/Scene.h"
#include "host/files/NormalFileHandle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace qv {
namespace {

TEST(RecordingLipSync, KeepsTheChannelsFadesTheJawInAndWritesThePhonemes) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qv_recording_lipsync_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    engine::Scene scene;
    auto* instruction = scene.CreateObject("line")->AddComponent<test::TestInstruction>("dialogue", true, 1000, 1000);

    // Every key starts with the same value, so a fade shows as a changed first key.
    auto jawKeys = std::make_shared<RotationChannel::KeyList>(30, engine::Vector3(10, 0, 0));
    auto jaw = std::make_shared<RotationChannel>("Mid_Head_Jnt_03", jawKeys, false, false, false, true, 30);
    auto otherKeys = std::make_shared<RotationChannel::KeyList>(30, engine::Vector3(10, 0, 0));
    auto other = std::make_shared<RotationChannel>("Other", otherKeys, false, false, false, true, 30);
    NormalFileHandle file(dir / "line.phonemes");
    const std::vector<PhonemeContainer> phonemes = {{0.1f, 0.3f, std::string("AA")}};

    instruction->SetRecordingLipSync({other, jaw}, phonemes, file);

    ASSERT_EQ(instruction->LipSyncChannels().size(), 2u);
    // Compares pointers: the instruction keeps the given channel objects in the given order, and
    // the fade is therefore visible through jaw itself.
    EXPECT_EQ(instruction->LipSyncChannels()[1], jaw);
    EXPECT_NE(jaw->GetKeyframes().front(), engine::Vector3(10, 0, 0)) << "the jaw fades in from rest";
    EXPECT_EQ(other->GetKeyframes().front(), engine::Vector3(10, 0, 0)) << "only the jaw fades";
    // Reading the file back checks times and names together, without tying the test to the file's
    // layout.
    EXPECT_EQ(PhonemeFile::DeserializePhonemes(file), std::optional(phonemes));
    fs::remove_all(dir);
}

} // namespace
} // namespace qv
