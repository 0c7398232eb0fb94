// Damaged containers: every one ends the read with QCFFormatError, never a crash or a read outside the file.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "contentfile/QCFFileFormat.h"
#include "contentfile/tests/QcfTestUtil.h"
#include "tools/qcf/QcfWriter.h"

namespace qv {
namespace {

using test::Mode;
using test::Text;
using R = QCFResourceType;

// A small file with a known layout (no index chunk up front):
//  12 MESH chunk: chunkLength@12 blockType@16 resourceType@20 objectCount@24
//     record@28: chunkLength@28 id@32 streamed@36 metaDataType@37 metaDataLength@41 metaData@45 "abc" data@48 "xy"
//  50 node chunk: chunkLength@50 blockType@54, root@58 (count@58 type@62 ref@66 nameLength@70 name@74 "R"),
//     child@75 (count@75 type@79 ref@83 nameLength@87 name@91 "Obj")
//  94 index chunk: chunkLength@94 blockType@98 element@102
// 110 end
std::vector<std::uint8_t> SmallFile() {
    tools::QcfWriter w;
    w.SetWriteIndex(false);
    w.AddResourceBlock(R::MESH, {{9, 0, MetaDataType::JSON, Text("abc"), Text("xy")}});
    w.SetNodeTree({R::ROOT, 1, "R", {{R::OBJECT, 2, "Obj", {}}}});
    std::vector<std::uint8_t> element;
    test::PutU32(element, ToBits(R::MESH));
    test::PutU32(element, 12);
    w.AddRawChunk(1, element);
    return w.Build();
}

TEST(QcfSmallFile, LayoutIsAsDescribed) {
    const auto bytes = SmallFile();
    ASSERT_EQ(bytes.size(), 110u);
    auto format = test::Load(bytes, Mode::FromMemory);
    EXPECT_EQ(format.GetDataBlocks().Size(), 3u);
    EXPECT_EQ(format.GetIndexBlock()->IndexElements().at(0), (IndexElement{ToBits(R::MESH), 12}));
}

class QcfTruncated : public ::testing::TestWithParam<Mode> {};

// Cut at every byte: only cuts at a chunk boundary leave a readable (shorter) file.
TEST_P(QcfTruncated, EveryCutInsideAFieldOrChunkIsRejected) {
    const auto full = SmallFile();
    const std::set<std::size_t> boundaries{12, 50, 94, 110};
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE("length " + std::to_string(n));
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        if (boundaries.count(n)) {
            EXPECT_NO_THROW(test::Load(cut, GetParam()));
        } else {
            EXPECT_THROW(test::Load(cut, GetParam()), QCFFormatError);
        }
    }
}

struct Patch {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    const char* field;  // expected in the error
};

class QcfPatched : public ::testing::TestWithParam<std::tuple<Mode, Patch>> {};

TEST_P(QcfPatched, LengthAndCountFieldsOutsideTheFileAreRejected) {
    const auto& [mode, patch] = GetParam();
    auto bytes = SmallFile();
    test::SetU32(bytes, patch.at, patch.value);
    try {
        test::Load(bytes, mode);
        ADD_FAILURE() << patch.name << " was accepted";
    } catch (const QCFFormatError& e) {
        EXPECT_EQ(e.Field(), patch.field) << e.what();
        EXPECT_NE(std::string(e.what()).find("t.qcf"), std::string::npos) << e.what();
    }
}

const Patch kPatches[] = {
    {"chunkLength0", 12, 0, "chunkLength"},
    {"chunkLength3", 12, 3, "chunkLength"},
    {"chunkLengthNegative", 12, 0xFFFFFFFFu, "chunkLength"},
    {"chunkLengthMin", 12, 0x80000000u, "chunkLength"},
    {"chunkLengthPastEnd", 12, 110 - 16 + 1, "chunkLength"},
    {"chunkLengthMax", 12, INT_MAX, "chunkLength"},
    {"resourceChunkWithoutType", 12, 4, "resourceType"},
    {"resourceChunkWithoutCount", 12, 8, "objectCount"},
    {"lastChunkLengthPastEnd", 94, 13, "chunkLength"},
    {"recordLength12", 28, 12, "record chunkLength"},
    {"recordLengthNegative", 28, 0xFFFFFFFFu, "record chunkLength"},
    {"recordLengthPastChunk", 28, 19, "record chunkLength"},
    {"recordShorterThanChunk", 28, 17, "record chunkLength"},
    {"metaDataLengthPastRecord", 41, 6, "metaDataLength"},
    {"metaDataLengthMax", 41, INT_MAX, "metaDataLength"},
    {"childCountNegative", 58, 0xFFFFFFFFu, "child count"},
    {"childCountHuge", 58, INT_MAX, "child count"},
    {"childCountOneTooMany", 58, 2, "child count"},
    {"nameLengthNegative", 70, 0xFFFFFFFFu, "name length"},
    {"nameLengthPastChunk", 70, 1000, "name length"},
    {"keptNameLengthMax", 87, INT_MAX, "name length"},
    {"indexChunkHalfElement", 94, 8, "index element"},
};

std::string PatchName(const ::testing::TestParamInfo<std::tuple<Mode, Patch>>& info) {
    return test::ModeName({std::get<0>(info.param), 0}) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Table, QcfPatched,
                         ::testing::Combine(::testing::Values(Mode::Direct, Mode::MemStream, Mode::FromMemory),
                                            ::testing::ValuesIn(kPatches)),
                         PatchName);
INSTANTIATE_TEST_SUITE_P(Modes, QcfTruncated, ::testing::Values(Mode::Direct, Mode::MemStream, Mode::FromMemory),
                         test::ModeName);

// The count is only a capacity hint: a file whose count lies is read by its records, and the
// reservation never follows a huge claim.
TEST(QcfObjectCount, ALyingCountIsReadByItsRecords) {
    for (const std::uint32_t count : {0u, 1u, 7u, 0xFFFFFFFFu, 0x80000000u, static_cast<std::uint32_t>(INT_MAX)}) {
        SCOPED_TRACE(count);
        auto bytes = SmallFile();
        test::SetU32(bytes, 24, count);
        for (const Mode mode : {Mode::Direct, Mode::MemStream, Mode::FromMemory}) {
            auto format = test::Load(bytes, mode);
            const auto block = format.GetDataBlocks().GetResourceBlock(R::MESH);
            ASSERT_NE(block, nullptr);
            ASSERT_NE(block->GetResource(9), nullptr);
            EXPECT_EQ(block->GetResource(9)->GetResourceData(), std::optional(Text("xy")));
        }
    }
}

TEST(QcfStreamed, ReadingAStreamedRecordOutsideTheFileIsRejected) {
    const auto bytes = SmallFile();
    auto format = test::Load(bytes, Mode::FromMemory);
    const AssetResource outside(1, 1, MetaDataType::BINARY, std::nullopt, std::nullopt, 100, 20);
    EXPECT_THROW(format.ReadStreamedData(outside), QCFFormatError);
    const AssetResource inside(1, 1, MetaDataType::BINARY, std::nullopt, std::nullopt, 48, 2);
    EXPECT_EQ(format.ReadStreamedData(inside), Text("xy"));
}

} // namespace
} // namespace qv
