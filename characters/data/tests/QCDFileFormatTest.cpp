// The character data file: byte layout against a golden file, round trips through every save, the
// validity rule, and files cut short or with lengths that point past their end.
#include "characters/data/QCDFileFormat.h"

#include "characters/data/ConversionHelp.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;
using Bytes = QCDFileFormat::Bytes;
using Element = QCDFileFormat::DataElement;
using Block = QCDFileFormat::DataBlock;

// A file that can't be opened gives an empty vector and no error, because the stream iterator is
// at its end from the start. A comparison with expected bytes then fails on size, but two missing
// files would compare equal.
Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncation matters because a case may reuse a name: without it the tail of a longer earlier file
// would stay and upset the chunk sum that IsValid checks.
void WriteFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Gives a test its own directory, with the temporary cache path pointed inside it, so rewrites
// that go through the cache touch nothing outside. The static helpers build chunks in memory;
// Handle() turns a bare file name into a path in that directory.
class QcdFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes running at the same time apart, and the test name
        // keeps the tests within one process apart.
        dir = fs::temp_directory_path() / ("qv_qcd_" + std::to_string(::getpid())) / info->name();
        // Clears what an aborted run with the same process id may have left, since the tests
        // assert that certain files do not exist.
        fs::remove_all(dir);
        fs::create_directories(dir / "cache");
        FilePaths::SetTemporaryCachePath((dir / "cache").string());
    }
    void TearDown() override {
        // The cache path is process-wide state, so it is reset before the directory it points to
        // is removed.
        FilePaths::SetTemporaryCachePath("");
        std::error_code ec;
        // The overload with an error code does not throw, so a failed cleanup does not turn a
        // passing test into a failing one.
        fs::remove_all(dir, ec);
    }
    FileHandlePtr Handle(const std::string& name) { return std::make_shared<NormalFileHandle>(dir / name); }

    static std::shared_ptr<Block> TemplateChunk(const std::string& json) {
        return std::make_shared<Block>(std::make_shared<Element>(QCDdataType::TmpL, json));
    }

    // A baked file: template, body with its bones, an eye on its bone, an attach point.
    static QCDFileFormat Baked(const std::string& json) {
        // Four of the nine chunks are filled. Head stays empty on purpose: one test adds it to get
        // data in the last chunk, and another relies on the file's Head chunk being empty.
        QCDFileFormat f;
        f.AddItem(QCDdataParts::Template, TemplateChunk(json));
        // The payloads are arbitrary bytes. The format stores them without interpreting them, so
        // short distinct values are enough to spot a mix-up.
        auto body = std::make_shared<Block>(std::make_shared<Element>(QCDdataType::CGeo, Bytes{1, 2, 3, 4, 5}));
        // A second element in the same chunk, unlike the eye and the attach point below, which
        // carry their extra data as a sub-element of the first.
        body->AddElement(std::make_shared<Element>(QCDdataType::SBns, std::string("Hips,Spine")));
        f.AddItem(QCDdataParts::CombinedGeo, body);
        auto eye = std::make_shared<Element>(QCDdataType::LEye, Bytes{9, 9});
        eye->AddSubElement(std::make_shared<Element>(QCDdataType::AtPo, std::string("L_Eye")));
        f.AddItem(QCDdataParts::Eyes, std::make_shared<Block>(eye));
        auto point = std::make_shared<Element>(QCDdataType::VxID, Bytes{7, 0, 0, 0});
        point->AddSubElement(std::make_shared<Element>(QCDdataType::Vec3, Bytes(12, 1)));
        f.AddItem(QCDdataParts::FacialHair, std::make_shared<Block>(point));
        return f;
    }

    fs::path dir;
};

fs::path Fixture(const std::string& name) { return fs::path(QV_TEST_FIXTURES) / name; }

TEST_F(QcdFile, NewTemplateFileMatchesTheGoldenBytes) {
    // Written by hand from the layout: header, a Template chunk with one TmpL, eight empty chunks.
    // The fixture is of version 3; a new file is of version 4 (UTF-8 text), byte for byte the same otherwise.
    const Bytes golden = ReadFile(Fixture("template_only.qcd"));
    // The sum is 64: a 9-byte header, a 4-byte chunk length, 9 bytes in front of the element's
    // data, the 10 characters of the JSON, and eight empty chunks that are a zero length of 4
    // bytes each.
    ASSERT_EQ(golden.size(), 9u + 4 + 9 + 10 + 8 * 4);

    QCDFileFormat f;
    f.AddItem(QCDdataParts::Template, TemplateChunk(R"({"id":"x"})"));
    const FileHandlePtr target = Handle("a_x.qcd");
    f.SaveFile(target, nullptr, QCDFileOptions::CreateNewFile, QCDSaveSettings::IntermediateSave);
    Bytes version4 = golden;
    // The header is 3 signature bytes, 4 length bytes, the version at offset 7 and the save
    // setting at offset 8. Patching this one byte therefore leaves everything else under
    // comparison.
    version4[7] = 4;
    EXPECT_EQ(ReadFile(dir / "a_x.qcd"), version4);

    // The reading half uses the unpatched fixture, so it also shows that a version 3 header is
    // reported as 3 and not raised on reading.
    WriteFile(dir / "golden.qcd", golden);
    QCDFileFormat read(Handle("golden.qcd"));
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(read.GetFileHeader()->GetFileSignature(), "QCD");
    // The length field holds the size of the header itself, not that of the 64-byte file.
    EXPECT_EQ(read.GetFileHeader()->GetFileLength(), 9);
    EXPECT_EQ(read.GetFileHeader()->GetVersion(), 3);
    EXPECT_EQ(read.GetFileHeader()->GetSaveSetting(), QCDSaveSettings::IntermediateSave);
    read.LoadTemplate();
    auto tmpl = read.GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(ConversionHelp::DecodeASCII(tmpl->Data), R"({"id":"x"})");
    // The refusal comes from the save setting in the header, which is IntermediateSave here,
    // although the chunk lengths add up and IsValid() is true.
    EXPECT_FALSE(read.LoadBakedCharacter()) << "not marked as baked";
}

TEST_F(QcdFile, BakedFileRoundTripsAndRewritesKeepEveryChunk) {
    QCDFileFormat f = Baked(R"({"id":"b","name":"Bo"})");
    const FileHandlePtr first = Handle("Bo_b.qcd");
    f.SaveFile(first, nullptr, QCDFileOptions::CreateNewFile, QCDSaveSettings::ContainsBakedData);
    const Bytes written = ReadFile(dir / "Bo_b.qcd");
    // GetTotalBytesInFile() leaves out the 9 header bytes, so they are added to reach the size on
    // disk.
    EXPECT_EQ(f.GetTotalBytesInFile() + 9, written.size());

    // A fresh object on the same handle: whatever it returns below must come from the disk and not
    // from the chunks still held by f.
    QCDFileFormat loaded(first);
    ASSERT_TRUE(loaded.IsValid());
    ASSERT_TRUE(loaded.LoadBakedCharacter());
    EXPECT_TRUE(loaded.IsLoaded());
    auto bones = loaded.GetItem(QCDdataParts::CombinedGeo).GetElement(QCDdataType::SBns, 0);
    ASSERT_TRUE(bones);
    EXPECT_EQ(ConversionHelp::FlatStringToArray(ConversionHelp::DecodeASCII(bones->Data), ','),
              (std::vector<std::string>{"Hips", "Spine"}));
    auto eye = loaded.GetItem(QCDdataParts::Eyes).GetElement(QCDdataType::LEye, 0);
    ASSERT_TRUE(eye && eye->SubElement);
    EXPECT_EQ(ConversionHelp::DecodeASCII(eye->SubElement->Data), "L_Eye");
    EXPECT_EQ(loaded.GetItem(QCDdataParts::FacialHair).GetElement(QCDdataType::VxID, 0)->SubElement->Data.size(), 12u);
    EXPECT_EQ(loaded.SerializeToBytes(QCDSaveSettings::ContainsBakedData), written) << "read and written back alike";

    // A new template by rename: the baked chunks survive byte for byte and the old file goes.
    QCDFileFormat renamer(first);
    // The renamer has loaded nothing and holds just this template, so the other chunks must be
    // carried over from the old file. The JSON grows from 22 to 23 characters, which moves the
    // chunks behind it by one byte and would expose a copy made at stale offsets.
    renamer.AddItem(QCDdataParts::Template, TemplateChunk(R"({"id":"b","name":"Bea"})"));
    const FileHandlePtr second = Handle("Bea_b.qcd");
    renamer.RenameFile(second, nullptr);
    EXPECT_FALSE(fs::exists(dir / "Bo_b.qcd"));
    EXPECT_EQ(renamer.GetPath()->FullName(), second->FullName());
    // The rewrite must not leave its intermediate file in the cache directory.
    EXPECT_FALSE(fs::exists(dir / "cache" / "temp.qcd"));
    // The expected bytes are built from nothing with the new name, which checks the template, its
    // new length and the carried chunks in one comparison.
    QCDFileFormat expected = Baked(R"({"id":"b","name":"Bea"})");
    EXPECT_EQ(ReadFile(dir / "Bea_b.qcd"), expected.SerializeToBytes(QCDSaveSettings::ContainsBakedData));

    // A copy leaves the object on its file.
    renamer.CopyFile(Handle("copy.qcd"), nullptr);
    EXPECT_EQ(ReadFile(dir / "copy.qcd"), ReadFile(dir / "Bea_b.qcd"));
    EXPECT_EQ(renamer.GetPath()->FullName(), second->FullName());
}

// A file whose last chunk holds data ends exactly where that chunk ends: it is read whole.
TEST_F(QcdFile, AFileWhoseLastChunkEndsAtTheEndOfTheFileIsRead) {
    QCDFileFormat f = Baked(R"({"id":"h","name":"Hal"})");
    // Head is the last chunk in the file, so filling it puts real data against the end of the
    // file. A bounds check that is one byte too strict would drop exactly this chunk.
    auto head = std::make_shared<Element>(QCDdataType::Head, Bytes{4, 3, 2, 1});
    head->AddSubElement(std::make_shared<Element>(QCDdataType::HBPM, Bytes(16, 2)));
    f.AddItem(QCDdataParts::Head, std::make_shared<Block>(head));
    const FileHandlePtr file = Handle("Hal_h.qcd");
    f.SaveFile(file, nullptr, QCDFileOptions::CreateNewFile, QCDSaveSettings::ContainsBakedData);
    const Bytes written = ReadFile(dir / "Hal_h.qcd");
    ASSERT_GT(written.size(), 4u);

    QCDFileFormat loaded(file);
    ASSERT_TRUE(loaded.IsValid());
    ASSERT_TRUE(loaded.LoadBakedCharacter());
    auto read = loaded.GetItem(QCDdataParts::Head).GetElement(QCDdataType::Head, 0);
    ASSERT_TRUE(read) << "the last chunk was read";
    EXPECT_EQ(read->Data, (Bytes{4, 3, 2, 1}));
    ASSERT_TRUE(read->SubElement);
    // The sub-element's data is the very last thing in the file, so its 16 bytes coming back whole
    // shows that the reader reached the end.
    EXPECT_EQ(read->SubElement->Data, Bytes(16, 2));
    EXPECT_EQ(loaded.SerializeToBytes(QCDSaveSettings::ContainsBakedData), written);
}

TEST_F(QcdFile, RewritesKeepTheHeaderTheyRead) {
    // A baked file of version 2 keeps its version through a rename.
    QCDFileFormat f = Baked("{}");
    Bytes bytes = f.SerializeToBytes(QCDSaveSettings::ContainsBakedData);
    // Offset 7 is the version byte. Patching serialized bytes is how the test gets an old file,
    // since new files are written as version 4.
    bytes[7] = 2;
    WriteFile(dir / "old.qcd", bytes);
    QCDFileFormat old(Handle("old.qcd"));
    ASSERT_TRUE(old.IsValid());
    old.AddItem(QCDdataParts::Template, TemplateChunk("{\"v\":1}"));
    old.RenameFile(Handle("new.qcd"), nullptr);
    EXPECT_EQ(ReadFile(dir / "new.qcd")[7], 2);

    // A version 3 file reads its template as ASCII; a template written into it is UTF-8 and makes
    // it a version 4 file, its name kept.
    const std::string zoe = "{\"name\":\"Zo\xC3\xAB\"}";
    bytes[7] = 3;
    WriteFile(dir / "three.qcd", bytes);
    QCDFileFormat three(Handle("three.qcd"));
    three.LoadTemplate();
    EXPECT_EQ(three.TextOf(three.GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0)->Data), "{}");
    // One question mark stands for one undecodable byte, not for one letter, so the two-byte
    // letter gives two.
    EXPECT_EQ(three.TextOf(Bytes{'a', 0xC3, 0xAB}), "a??");
    three.AddItem(QCDdataParts::Template, TemplateChunk(zoe));
    three.RenameFile(Handle("four.qcd"), nullptr);
    EXPECT_EQ(ReadFile(dir / "four.qcd")[7], 4);
    QCDFileFormat four(Handle("four.qcd"));
    four.LoadTemplate();
    EXPECT_EQ(four.TextOf(four.GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0)->Data), zoe);
    EXPECT_TRUE(four.LoadBakedCharacter()) << "the baked chunks came along";

    // SaveExisting on a template-only file keeps IntermediateSave whatever setting is asked for,
    // and writes the header and the template chunk only.
    QCDFileFormat t;
    t.AddItem(QCDdataParts::Template, TemplateChunk("{}"));
    t.SaveFile(Handle("t.qcd"), nullptr, QCDFileOptions::CreateNewFile, QCDSaveSettings::IntermediateSave);
    QCDFileFormat again(Handle("t.qcd"));
    again.AddItem(QCDdataParts::Template, TemplateChunk(R"({"a":2})"));
    // The first save wrote 9 + 4 + 9 + 2 + 32 = 56 bytes. This one asks for ContainsBakedData on a
    // file that has no baked data, which would mark it wrongly if the request were followed.
    again.SaveFile(Handle("t.qcd"), nullptr, QCDFileOptions::SaveExisting, QCDSaveSettings::ContainsBakedData);
    const Bytes out = ReadFile(dir / "t.qcd");
    // Offset 8 is the save setting, and 2 is the stored value of IntermediateSave.
    EXPECT_EQ(out[8], 2);
    // The new JSON has 7 characters, so the file is 29 bytes: the 32 bytes of empty chunks written
    // by CreateNewFile are gone.
    EXPECT_EQ(out.size(), 9u + 4 + 9 + 7) << "header and template only";
    QCDFileFormat shorter(Handle("t.qcd"));
    EXPECT_TRUE(shorter.IsValid()) << "a file that ends after its template is valid";

    // Renamed under a new name: the old file goes.
    shorter.AddItem(QCDdataParts::Template, TemplateChunk("{}"));
    shorter.RenameFile(Handle("u.qcd"), nullptr);
    EXPECT_FALSE(fs::exists(dir / "t.qcd"));
    EXPECT_TRUE(fs::exists(dir / "u.qcd"));

    // An object whose file never existed has no header to rewrite with.
    QCDFileFormat none(Handle("missing.qcd"));
    EXPECT_THROW(none.SaveFile(Handle("x.qcd"), nullptr, QCDFileOptions::SaveExisting,
                               QCDSaveSettings::IntermediateSave),
                 QCDFormatError);
}

TEST_F(QcdFile, ElementsAndViews) {
    // Empty data is stored with length 0 and reads back empty.
    Element empty(QCDdataType::DAtl, Bytes{});
    EXPECT_TRUE(empty.Data.empty());
    EXPECT_EQ(empty.ByteLength, 0u);
    const Bytes emptyChunk = Block(std::make_shared<Element>(empty)).GetBytes();
    // The chunk length 9 counts what follows it: a 4-byte data length of 0, the 4 signature bytes
    // and one closing byte. An element without data therefore still takes 9 bytes.
    EXPECT_EQ(emptyChunk, (Bytes{9, 0, 0, 0, 0, 0, 0, 0, 'D', 'A', 't', 'l', 0}));
    // Parse takes a chunk's contents without the chunk's own length, so the first 4 bytes are
    // skipped.
    auto emptyRead = Block::Parse(std::span(emptyChunk).subspan(4));
    ASSERT_EQ(emptyRead->Elements.size(), 1u);
    EXPECT_TRUE(emptyRead->Elements[0]->Data.empty());

    // Text is UTF-8; version 3 files read as ASCII.
    Element accented(QCDdataType::TmpL, std::string("{\"name\":\"Zo\xC3\xAB\"}"));
    EXPECT_EQ(ConversionHelp::DecodeText(accented.Data, 4), "{\"name\":\"Zo\xC3\xAB\"}");
    EXPECT_EQ(ConversionHelp::DecodeText(accented.Data, 3), "{\"name\":\"Zo??\"}");
    EXPECT_EQ(ConversionHelp::DecodeASCII(Bytes{'a', 0xE9}), "a?");

    // An unknown signature stays in the chunk, is written again, and is not indexed.
    auto block = std::make_shared<Block>(std::make_shared<Element>(Bytes{1}, std::array<std::uint8_t, 4>{'Z', 'Z', 'Z', 'Z'}));
    block->AddElement(std::make_shared<Element>(QCDdataType::Accr, Bytes{2}));
    block->AddElement(std::make_shared<Element>(QCDdataType::Accr, Bytes{3}));
    const Bytes bytes = block->GetBytes();
    auto parsed = Block::Parse(std::span(bytes).subspan(4));
    EXPECT_EQ(parsed->GetBytes(), bytes);
    QCDFileFormat::DataRepresentation view(parsed);
    // The index counts within one type, not within the chunk: index 1 is the second Accr, although
    // it is the third element.
    EXPECT_EQ(view.GetElement(QCDdataType::Accr, 1)->Data, Bytes{3});
    EXPECT_FALSE(view.GetElement(QCDdataType::Accr, 2));
    // Indexes out of range, negative ones included, give null and do not throw.
    EXPECT_FALSE(view.GetElement(QCDdataType::Accr, -1));
    EXPECT_FALSE(view.GetElement(QCDdataType::None, 0));
    // A type is listed once even though the chunk holds two elements of it.
    EXPECT_EQ(view.Types(), std::vector<QCDdataType>{QCDdataType::Accr});
    QCDFileFormat f;
    EXPECT_TRUE(f.GetItem(QCDdataParts::Head).GetDataBlock()->Elements.empty()) << "no chunk held: an empty view";
}

TEST_F(QcdFile, ValidityRuleCountsTheChunkLengths) {
    QCDFileFormat f = Baked("{}");
    const Bytes full = f.SerializeToBytes(QCDSaveSettings::ContainsBakedData);
    Bytes wrongMagic = full;
    wrongMagic[0] = 'X';
    // Offset 3 is the low byte of the header length. The chunk lengths and the save setting stay
    // as they were, so the sum still fits.
    wrongMagic[3] = 77;
    wrongMagic[7] = 9;
    Bytes longer = full;
    // One spare byte is too short to be another chunk length, so the chunks no longer end where
    // the file does.
    longer.push_back(0);
    // The file ends with the four length bytes of the empty Head chunk; dropping one leaves a
    // length that cannot be read whole.
    Bytes shorter(full.begin(), full.end() - 1);
    struct Case {
        const char* name;
        Bytes bytes;
        bool valid;
    };
    // The nine-byte header alone is valid because a file may end after any whole chunk, here after
    // none, while five bytes do not make a header.
    const Case cases[] = {
        {"full.qcd", full, true},
        {"magic.qcd", wrongMagic, true},  // signature, length field and version are not checked
        {"longer.qcd", longer, false},
        {"shorter.qcd", shorter, false},
        {"header.qcd", Bytes(full.begin(), full.begin() + 9), true},
        {"cut.qcd", Bytes(full.begin(), full.begin() + 5), false},
        {"empty.qcd", Bytes{}, false},
        {"full.QCD", full, false},  // the extension is compared exactly
    };
    for (const Case& c : cases) {
        WriteFile(dir / c.name, c.bytes);
        QCDFileFormat read(Handle(c.name));
        EXPECT_EQ(read.IsValid(), c.valid) << c.name;
    }
    // The bytes are those of a valid file, so the missing header can come from the extension
    // alone.
    QCDFileFormat upper(Handle("full.QCD"));
    EXPECT_FALSE(upper.GetFileHeader()) << "not read at all";
}

TEST_F(QcdFile, MalformedFilesAreRefusedWithoutSizingAnything) {
    QCDFileFormat f = Baked("{}");
    const Bytes full = f.SerializeToBytes(QCDSaveSettings::ContainsBakedData);
    // Overwrites four length bytes at the given offset and keeps the file's size, so the number
    // alone disagrees with the content.
    auto withLength = [&](std::size_t at, std::uint32_t value) {
        Bytes b = full;
        const auto v = ConversionHelp::UINT32ChunkLength(value);
        std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    const std::size_t templateChunk = 9;
    const std::size_t firstElement = templateChunk + 4;
    // Steps over the template chunk: its contents are 9 + 2 = 11 bytes for "{}", so the body chunk
    // starts at 9 + 4 + 11 = 24.
    const std::size_t bodyChunk = templateChunk + 4 + ConversionHelp::ReadUINT32(std::span(full).subspan(templateChunk, 4));
    struct Case {
        const char* name;
        Bytes bytes;
        bool valid;  // the chunk lengths add up; the elements inside are not checked
    };
    // The first two lengths lie around signed limits: 0xFFFFFFFF is -1 as a signed number and
    // could step the reader backwards. The 200 is claimed by an element in a body chunk of 33
    // bytes. The last case ends two bytes into the first element's length, at 24 + 6 = 30 bytes.
    const Case cases[] = {
        {"huge_chunk.qcd", withLength(bodyChunk, 0x7FFFFFF0u), false},
        {"negative_chunk.qcd", withLength(bodyChunk, 0xFFFFFFFFu), false},
        {"huge_element.qcd", withLength(firstElement, 0xFFFFFFF0u), true},
        {"element_past_chunk.qcd", withLength(bodyChunk + 4, 200), true},
        {"truncated.qcd", Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(bodyChunk + 6)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.bytes);
        QCDFileFormat read(Handle(c.name));
        EXPECT_EQ(read.IsValid(), c.valid);
        // This must hold for huge_element.qcd too, where the broken length is the template's own.
        EXPECT_NO_THROW(read.LoadTemplate());
        EXPECT_FALSE(read.LoadBakedCharacter()) << "a clear failure, no crash";
        // IsLoaded() tells that a load was attempted, not that it succeeded; the return value of
        // LoadBakedCharacter() carries the result.
        EXPECT_TRUE(read.IsLoaded());
        // A rewrite of a broken baked file leaves the file as it was and no target behind.
        read.CopyFile(Handle(std::string("copy_") + c.name), nullptr);
        EXPECT_FALSE(fs::exists(dir / (std::string("copy_") + c.name)));
        EXPECT_EQ(ReadFile(dir / c.name), c.bytes);
    }
}

TEST_F(QcdFile, TemplateLoadsOnceAndEmptyChunksAreSkipped) {
    QCDFileFormat f = Baked(R"({"n":1})");
    f.SaveFile(Handle("a.qcd"), nullptr, QCDFileOptions::CreateNewFile, QCDSaveSettings::ContainsBakedData);
    QCDFileFormat read(Handle("a.qcd"));
    read.LoadTemplate();
    // Empties the held chunks but does not reset the fact that the template was loaded, which is
    // why the second LoadTemplate() below does not read the file again.
    read.ClearData();
    read.AddItem(QCDdataParts::Template, TemplateChunk(R"({"n":2})"));
    read.LoadTemplate();  // logged, the held template stays
    EXPECT_EQ(ConversionHelp::DecodeASCII(read.GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0)->Data),
              R"({"n":2})");
    auto held = std::make_shared<Block>(std::make_shared<Element>(QCDdataType::Head, Bytes{5}));
    read.AddItem(QCDdataParts::Head, held);
    ASSERT_TRUE(read.LoadBakedCharacter());
    // The pointers are compared, so the block must be the very same object and not an equal copy.
    EXPECT_EQ(read.GetItem(QCDdataParts::Head).GetDataBlock(), held) << "an empty chunk in the file keeps the held one";
    EXPECT_EQ(ConversionHelp::DecodeASCII(read.GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0)->Data),
              R"({"n":1})") << "the file's template replaces the held one";
    // The object still holds its loaded chunks at this point; it is the file on disk that must go.
    read.DeleteFile();
    EXPECT_FALSE(fs::exists(dir / "a.qcd"));
}

} // namespace
} // namespace qv
