/*
 * Checks the pieces that stamp a bundle with its version and checksum, and then the two operations
 * built on them. Checksums, version parsing, texture flavours and fraction splitting are tested on
 * tables of fixed inputs and known results. AddVersionInfo is run on a scene object that already
 * carries a stamp, and AddChecksum on real files in a temporary folder. Folder names contain the
 * process id, so test processes running side by side do not share files.
 */
#include "host/platform/BundleVersion.h"
#include "host/platform/BundleVersionHandling.h"
#include "host/helpers/CRC32.h"
#include "host/platform/EngineVersionParser.h"
#include "host/files/NormalFileHandle.h"
#include "host/helpers/NumberConversions.h"
#include "host/platform/TextureFlavorMethods.h"

#include "engine/Log.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using qv::CRC32;

TEST(CRC32, KnownValues) {
    // The standard check value of CRC-32, used again for the file tests below.
    EXPECT_EQ(CRC32::CalculateCRC32(std::string_view("123456789")), 0xCBF43926u);
    EXPECT_EQ(CRC32::CalculateCRC32(std::span<const uint8_t>()), 0u);
    EXPECT_EQ(CRC32::CalculateCRC32(std::string_view("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
    // The explicit length is needed, since a plain literal would end at the zero byte and give an
    // empty view. One zero byte must not give the same result as no input.
    EXPECT_EQ(CRC32::CalculateCRC32(std::string_view("\0", 1)), 0xD202EF8Du);
}

TEST(CRC32, StreamedMatchesWholeAcrossBlockBoundaries) {
    // Lengths just below, at and just above one block catch errors in the last partial read; 0
    // covers a stream that ends at once.
    for (size_t size : {size_t(0), size_t(1), CRC32::BLOCK_SIZE - 1, CRC32::BLOCK_SIZE, CRC32::BLOCK_SIZE + 1,
                        size_t(5000)}) {
        std::string data(size, '\0');
        // The bytes run 3, 10, 17 and so on and wrap at 256: index 36 gives 255 and index 37 gives
        // 6. Both low and high byte values are therefore covered.
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        std::istringstream in(data);
        EXPECT_EQ(CRC32::CalculateStreamedCRC32(in), CRC32::CalculateCRC32(data)) << size;
    }
}

TEST(CRC32, StreamedFile) {
    fs::path dir = fs::temp_directory_path() / ("qv_crc_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the data is on file before
    // it is read back.
    std::ofstream(dir / "f.bin", std::ios::binary) << "123456789";
    EXPECT_EQ(CRC32::CalculateStreamedCRC32(dir / "f.bin"), 0xCBF43926u);
    // A file that cannot be read gives 0, the same value as empty input, so a caller cannot tell
    // the two apart by the checksum.
    EXPECT_EQ(CRC32::CalculateStreamedCRC32(dir / "missing.bin"), 0u);
    EXPECT_EQ(CRC32::CalculateStreamedCRC32(dir), 0u); // a folder is not a file
    std::string big(3000, 'q');
    std::ofstream(dir / "big.bin", std::ios::binary) << big;
    qv::NormalFileHandle handle(dir / "big.bin");
    EXPECT_EQ(CRC32::CalculateStreamedCRC32(handle), CRC32::CalculateCRC32(big));
    qv::NormalFileHandle missing(dir / "missing.bin");
    EXPECT_EQ(CRC32::CalculateStreamedCRC32(missing), 0u);
    fs::remove_all(dir);
}

TEST(EngineVersionParser, OneDigitPerField) {
    struct Case {
        const char* text;
        int major, minor, fix;
    } cases[] = {
        {"2019.4.1f1", 2, 0, 1}, {"1.3.0", 1, 3, 0}, {"v10.20.30", 1, 0, 2},
        {"abc", 0, 0, 0},        {"7", 7, 0, 0},     {"", 0, 0, 0},
    };
    for (auto& c : cases) {
        qv::EngineVersion v = qv::BundleVersionHandling::ParseEngineVersion(c.text);
        EXPECT_EQ(v.VersionMajor, c.major) << c.text;
        EXPECT_EQ(v.VersionMinor, c.minor) << c.text;
        EXPECT_EQ(v.Fix, c.fix) << c.text;
    }
    qv::EngineVersionParser parser;
    // The parser keeps its state between calls. The 1 sets the major field and the letters change
    // nothing; then 2 is the minor, 3 the fix, and 4 arrives after Done and is ignored.
    for (char c : std::string_view("x1y")) parser.Feed(c);
    EXPECT_EQ(parser.State(), qv::VersionState::SettingMinor);
    for (char c : std::string_view("234")) parser.Feed(c);
    EXPECT_EQ(parser.State(), qv::VersionState::Done);
    EXPECT_EQ(parser.Version().Fix, 3);
}

TEST(TextureFlavorMethods, FromString) {
    using qv::TextureFlavor;
    struct Case {
        const char* text;
        TextureFlavor flavor;
    } cases[] = {{"pvrtc", TextureFlavor::PVRTC}, {"PVRTC", TextureFlavor::PVRTC}, {"Astc", TextureFlavor::ASTC},
                 {"etc1", TextureFlavor::ETC1},   {"etc2", TextureFlavor::ETC2},   {"", TextureFlavor::ETC2},
                 {"dxt", TextureFlavor::ETC2}};
    for (auto& c : cases) EXPECT_EQ(qv::TextureFlavorMethods::FromString(c.text), c.flavor) << c.text;
}

TEST(FractionalNumber, TruncatesBothParts) {
    struct Case {
        float input;
        int precision;
        int32_t numerator, denominator;
    } cases[] = {
        {1.25f, 100, 1, 25}, {0.29f, 100, 0, 29}, {-2.75f, 100, -2, -75}, {3.0f, 100, 3, 0},
        {1.999f, 100, 1, 99}, {1.5f, 10, 1, 5},   {0.0f, 100, 0, 0},
    };
    for (auto& c : cases) {
        qv::FractionalNumber f(c.input, c.precision);
        EXPECT_EQ(f.OriginalValue, c.input);
        EXPECT_EQ(f.Numerator, c.numerator) << c.input;
        EXPECT_EQ(f.Denominator, c.denominator) << c.input;
    }
    auto f = qv::NumberConversions::Float2FractionalNumber(-2.75f);
    // The two 32-bit parts follow each other with the lowest byte first: -2 is FE FF FF FF and -75
    // is B5 FF FF FF. The call without a precision thus worked with 100.
    EXPECT_EQ(f.GetChecksum(), (std::array<uint8_t, 8>{0xFE, 0xFF, 0xFF, 0xFF, 0xB5, 0xFF, 0xFF, 0xFF}));
    // 258.01f is 258.0100098..., so one hundredth survives the single-precision arithmetic.
    EXPECT_EQ(qv::FractionalNumber(258.01f, 100).GetChecksum(), (std::array<uint8_t, 8>{2, 1, 0, 0, 1, 0, 0, 0}));
}

TEST(BundleVersionHandling, AddVersionInfoReplacesTheStamp) {
    engine::Scene scene;
    engine::Object* root = scene.CreateObject("root");
    auto* old = root->AddComponent<qv::BundleVersion>();
    // Marks the old stamp with a version of its own, so keeping it would be noticed.
    old->Version.VersionMajor = 9;
    qv::BundleVersionHandling::AddVersionInfo(*root);
    auto stamps = root->GetComponents<qv::BundleVersion>();
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_NE(stamps[0], old);
    qv::EngineVersion expected = qv::EngineVersionParser::Parse(qv::BundleVersionHandling::ENGINE_VERSION_TEXT);
    EXPECT_EQ(stamps[0]->Version.VersionMajor, expected.VersionMajor);
    EXPECT_EQ(stamps[0]->Version.VersionMinor, expected.VersionMinor);
    EXPECT_EQ(stamps[0]->Version.Fix, expected.Fix);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_year counts from 1900, while the stamp holds the full year. Its month runs from 1, unlike
    // tm_mon, which starts at 0.
    EXPECT_EQ(stamps[0]->Date.Year, local.tm_year + 1900);
    EXPECT_GE(stamps[0]->Date.Month, 1);
    EXPECT_LE(stamps[0]->Date.Month, 12);
}

namespace {

// Gives each test an empty folder of its own and removes it afterwards. SetUp deletes the folder
// first, in case an earlier process with the same id left one behind.
class AddChecksumTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qv_checksum_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Write(const std::string& name, const std::string& data) { std::ofstream(dir_ / name, std::ios::binary) << data; }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to make the
        // comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

} // namespace

TEST_F(AddChecksumTest, WritesTheNewNameAndDeletesOnlyOlderVariants) {
    // The checksum appears in the name as a decimal number: 0xCBF43926 becomes
    // scene.3421780262.qcf.
    std::string crc = std::to_string(CRC32::CalculateCRC32(std::string_view("123456789")));
    Write("scene.qcf", "123456789");
    // An older variant is the base name, a dot, digits only, and the same extension. The files
    // marked keep each break one part of that rule.
    Write("scene.12345.qcf", "old");         // older variant
    Write("scene.9.qcf", "older");           // older variant
    Write("scene.qcf.bak", "keep");          // merely contains the base name
    Write("myscene.qcf", "keep");
    Write("scene.12x.qcf", "keep");
    Write("scene.123.png", "keep");          // another extension
    Write("scene_extra.qcf", "keep");
    engine::LogCapture cap;
    auto result = qv::BundleVersionHandling::AddChecksum(dir_ / "scene.qcf");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, dir_ / ("scene." + crc + ".qcf"));
    // The plain scene.qcf is missing from this list because it must be gone as well, leaving its
    // content under the new name.
    std::vector<std::string> expected = {"myscene.qcf", "scene." + crc + ".qcf", "scene.123.png",
                                         "scene.12x.qcf", "scene.qcf.bak", "scene_extra.qcf"};
    // Where the new name sorts depends on its number, so the expected list is sorted like the
    // folder's.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    std::ifstream in(*result, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "123456789");
    EXPECT_TRUE(cap.Contains("Bundle Generated with checksum: " + crc));
}

TEST_F(AddChecksumTest, RerunningOnTheNewFileKeepsItsContent) {
    Write("a.bin", "data");
    auto first = qv::BundleVersionHandling::AddChecksum(dir_ / "a.bin");
    ASSERT_TRUE(first);
    // The same content under its checksum name again: only the new variant of that name remains.
    Write("a.bin", "data");
    // The target name already exists from the first run, and the second run must accept that and
    // end with the same single file.
    auto second = qv::BundleVersionHandling::AddChecksum(dir_ / "a.bin");
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(Names(), std::vector<std::string>{first->filename().string()});
}

TEST_F(AddChecksumTest, MissingFileGivesUpSilently) {
    engine::LogCapture cap;
    // The result is empty, and a missing source is not treated as an error worth logging.
    EXPECT_FALSE(qv::BundleVersionHandling::AddChecksum(dir_ / "never.qcf"));
    EXPECT_TRUE(cap.Lines().empty());
    EXPECT_TRUE(Names().empty());
}

TEST_F(AddChecksumTest, UnreadableSourceAbortsAndKeepsEverything) {
    fs::create_directories(dir_ / "folder.qcf"); // exists, but cannot be read as a file
    Write("folder.1.qcf", "older");
    engine::LogCapture cap;
    EXPECT_FALSE(qv::BundleVersionHandling::AddChecksum(dir_ / "folder.qcf"));
    EXPECT_EQ(cap.Texts(engine::LogLevel::Error), std::vector<std::string>{"Aborting current checksum thread operation"});
    // The older variant survives, so nothing may be deleted before the source has been read
    // successfully.
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder.1.qcf", "folder.qcf"}));
}
