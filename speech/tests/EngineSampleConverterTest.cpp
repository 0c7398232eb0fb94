#include "speech/EngineSampleConverter.h"

#include "SpeechTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace qv {
namespace {

using namespace qv::testing;

Bytes EngineSamples(int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) Put16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(i * 37 - 30000)));
    return bytes;
}

// Polls far enough apart that each one reads.
void PollNow(EngineSampleConverter& converter) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    converter.Poll();
}

// The engine's file arrives in pieces of odd sizes (a sample split between two pieces), polled
// between them: the result is that of converting the finished file, and only it remains.
TEST(EngineSampleConverterTest, AFileConvertedWhileItGrowsEqualsTheFinishedFileConverted) {
    SpeechTempDir dir;
    const Bytes bytes = EngineSamples(70000); // beyond one read block
    const fs::path whole = dir.Root() / "whole.raw";
    WriteBytes(whole, bytes);
    const std::string expected = EngineSampleConverter(whole.string(), 0.7f).Finish();
    ASSERT_FALSE(expected.empty());
    const std::vector<float> reference = ReadRawFloats(expected);
    ASSERT_EQ(reference.size(), 70000u);
    fs::remove(expected);

    const fs::path growing = dir.Root() / "growing.raw";
    EngineSampleConverter converter(growing.string(), 0.7f);
    PollNow(converter); // no file yet: nothing happens
    EXPECT_TRUE(SpeechTempDir::FilesIn(dir.Persistent()).empty());
    {
        std::ofstream out(growing, std::ios::binary);
        std::size_t at = 0;
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{4095}, std::size_t{65537}, std::size_t{3}}) {
            out.write(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::streamsize>(piece));
            out.flush();
            at += piece;
            PollNow(converter);
        }
        out.write(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::streamsize>(bytes.size() - at));
    }
    const std::string converted = converter.Finish();
    ASSERT_FALSE(converted.empty());
    EXPECT_EQ(ReadRawFloats(converted), reference);
    EXPECT_FALSE(fs::exists(growing));
    EXPECT_EQ(SpeechTempDir::FilesIn(dir.Persistent()), std::vector<fs::path>{fs::path(converted)});
}

TEST(EngineSampleConverterTest, NoEngineFileOrAnAbandonedConversionLeavesNothing) {
    SpeechTempDir dir;
    EXPECT_TRUE(EngineSampleConverter((dir.Root() / "none.raw").string(), 0.7f).Finish().empty());
    EXPECT_TRUE(EngineSampleConverter("", 0.7f).Finish().empty());
    const fs::path folder = dir.Root() / "a folder.raw";
    fs::create_directories(folder);
    EXPECT_TRUE(EngineSampleConverter(folder.string(), 0.7f).Finish().empty());
    EXPECT_TRUE(fs::is_directory(folder));

    const fs::path engineFile = dir.Root() / "line.raw";
    WriteBytes(engineFile, EngineSamples(100));
    {
        EngineSampleConverter converter(engineFile.string(), 0.7f);
        PollNow(converter);
        EXPECT_EQ(SpeechTempDir::FilesIn(dir.Persistent()).size(), 1u);
    }
    EXPECT_TRUE(SpeechTempDir::FilesIn(dir.Persistent()).empty());
    // The engine's file stays for whoever owns it.
    EXPECT_TRUE(fs::exists(engineFile));

    // An engine that fails removes its file, perhaps after part of the line was converted.
    {
        EngineSampleConverter converter(engineFile.string(), 0.7f);
        PollNow(converter);
        fs::remove(engineFile);
        EXPECT_TRUE(converter.Finish().empty());
    }
    EXPECT_TRUE(SpeechTempDir::FilesIn(dir.Persistent()).empty());
}

} // namespace
} // namespace qv
