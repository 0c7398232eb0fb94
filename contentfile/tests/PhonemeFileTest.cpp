/*
 * Runs phoneme lists through PhonemeFile and real files, in a temporary folder made before each
 * test and removed after it. Written files are compared byte by byte through a plain stream, so a
 * mistake shared by writer and reader would still show. The failure tests cover malformed,
 * oversized and missing files, each of which must reach the caller as an exception. An empty file
 * is no failure: it reads as no list.
 */
#include "contentfile/PhonemeFile.h"

#include "host/files/FileStream.h"
#include "host/files/NormalFileHandle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

class PhonemeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder, which TearDown deletes whole.
        dir = fs::temp_directory_path() / ("qv_phoneme_file_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

TEST_F(PhonemeFileTest, WritesTheRecordsAndReadsThemBack) {
    NormalFileHandle file(dir / "line.phonemes");
    const std::vector<PhonemeContainer> list = {{0.5f, 0.75f, std::string("AA")}, {0.0f, 0.25f, std::nullopt}};
    PhonemeFile::SerializePhonemes(file, list);
    // The length 23 (16 + 7 bytes) has to be given: the literal holds zero bytes, and a string
    // built without a length would stop at the first one.
    EXPECT_EQ(Bytes(dir / "line.phonemes"),
              std::string("\x0A\x0E\x0D\x00\x00\x00\x3F\x15\x00\x00\x40\x3F\x1A\x02\x41\x41"
                          "\x0A\x05\x15\x00\x00\x80\x3E",
                          23));
    auto back = PhonemeFile::DeserializePhonemes(file);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].Phoneme, std::optional<std::string>("AA"));
    EXPECT_FLOAT_EQ((*back)[1].End, 0.25f);
    EXPECT_FALSE((*back)[1].Phoneme.has_value());
}

TEST_F(PhonemeFileTest, AnEmptyListLeavesAnEmptyFileThatReadsAsNone) {
    NormalFileHandle file(dir / "empty.phonemes");
    PhonemeFile::SerializePhonemes(file, {});
    EXPECT_EQ(fs::file_size(dir / "empty.phonemes"), 0u);
    EXPECT_FALSE(PhonemeFile::DeserializePhonemes(file).has_value());
}

TEST_F(PhonemeFileTest, WritingOverALongerFileLeavesNoTrailingBytes) {
    NormalFileHandle file(dir / "over.phonemes");
    // The first write is much longer than the second, so any byte past the final two would be left
    // from it.
    PhonemeFile::SerializePhonemes(file, {{1, 2, std::string("long symbol")}, {3, 4, std::string("another")}});
    PhonemeFile::SerializePhonemes(file, {{0, 0, std::nullopt}});
    EXPECT_EQ(Bytes(dir / "over.phonemes"), std::string("\x0A\x00", 2));
}

// Damaged or hostile phoneme files: a clear error, never a crash, and the file itself untouched.
TEST_F(PhonemeFileTest, MalformedFilesFailWithAClearError) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The lengths lie in different ways: 0E promises 14 bytes where 3 follow, 7F promises 127, FF
    // FF FF FF 0F is the varint for 4294967295, and 09 runs past a record of 4. 08 gives the start
    // time as a varint instead of a 32-bit value.
    const Case cases[] = {
        {"record cut short", std::string("\x0A\x0E\x0D\x00\x00", 5)},
        {"record length past the end", std::string("\x0A\x7F\x0D\x00\x00\x00\x3F", 7)},
        {"huge record length", std::string("\x0A\xFF\xFF\xFF\xFF\x0F", 6)},
        {"symbol length past the record", std::string("\x0A\x04\x1A\x09\x41\x41", 6)},
        {"start time of the wrong wire type", std::string("\x0A\x02\x08\x01", 4)},
        {"not protocol buffers at all", "hello, world"},
        {"a lone tag byte", std::string("\x0A", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the read. Opening it also empties the file left by the previous case.
        std::ofstream(dir / "bad.phonemes", std::ios::binary) << c.bytes;
        NormalFileHandle file(dir / "bad.phonemes");
        // Any standard exception will do, as long as its message is not empty.
        try {
            (void)PhonemeFile::DeserializePhonemes(file);
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
        EXPECT_EQ(Bytes(dir / "bad.phonemes"), c.bytes);
    }
}

TEST_F(PhonemeFileTest, AFileLargerThanTheBoundIsRefusedBeforeItIsRead) {
    {
        // Two-byte empty records: each would decode to a whole phoneme.
        std::ofstream out(dir / "big.phonemes", std::ios::binary);
        const std::string records(64 * 1024, '\0');
        std::string pairs;
        for (std::size_t i = 0; i < records.size(); i += 2) pairs += std::string("\x0A\x00", 2);
        // The test is made before each write and includes equality, so the loop ends only once the
        // file is larger than the bound, by at most one chunk of 64 KiB.
        for (std::size_t written = 0; written <= PhonemeFile::MaxFileBytes; written += pairs.size()) out << pairs;
    }
    // The writing stream went out of scope above, so its last buffered bytes count towards the
    // size seen here.
    NormalFileHandle file(dir / "big.phonemes");
    try {
        (void)PhonemeFile::DeserializePhonemes(file);
        ADD_FAILURE() << "read";
    } catch (const IOException& e) {
        // The message tells the size check apart from other IOExceptions, such as the one for a
        // missing file.
        EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
    }
}

TEST_F(PhonemeFileTest, AMissingFileFailsTowardsTheCaller) {
    NormalFileHandle file(dir / "missing.phonemes");
    EXPECT_THROW(PhonemeFile::DeserializePhonemes(file), IOException);
}

} // namespace
} // namespace qv
