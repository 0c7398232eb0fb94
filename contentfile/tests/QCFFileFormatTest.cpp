/*
 * Builds container files with QcfWriter, reads them back through QCFFileFormat and compares
 * blocks, records, nodes and index with what was put in. The QcfRead tests run once for each load
 * mode, so the modes must agree on everything checked there. Some tests patch a built file at
 * computed offsets, which count on a 12-byte file header, a 16-byte block head and the index being
 * switched off. The last tests cover reading the header alone and the writer itself.
 */
#include <gtest/gtest.h>

#include <set>

#include "contentfile/QCFFileFormat.h"
#include "contentfile/tests/QcfTestUtil.h"
#include "engine/Log.h"
#include "tools/qcf/QcfWriter.h"

namespace qv {
namespace {

using test::Load;
using test::Mode;
using test::Text;
using tools::QcfNodeRecord;
using tools::QcfResourceRecord;
using tools::QcfWriter;
using R = QCFResourceType;

// The ids 10, 20 and 30 match records that SampleWriter adds, while 1, 2 and 3 belong to nodes
// without one. The primitive under the script gives the tree a fourth level.
QcfNodeRecord SampleTree() {
    QcfNodeRecord root{R::ROOT, 1, "root", {}};
    QcfNodeRecord main{R::OBJECT, 2, "Main", {}};
    main.children.push_back({R::TRANSFORM, 3, "Hips", {}});
    main.children.push_back({R::MESH, 10, "Body", {}});
    main.children.push_back({R::SCRIPT, 20, "Script", {{R::PRIMITIVE, 30, "p", {}}}});
    // Comes last because main is moved from here: a child added to it later would not reach the
    // tree.
    root.children.push_back(std::move(main));
    return root;
}

// A record lists its id, streamed byte, metadata type, metadata and payload. In the mesh block,
// record 10 has both contents, 11 is marked as streamed and 12 is empty. The further blocks give
// the flag tests something to filter.
QcfWriter SampleWriter() {
    QcfWriter w(QCFfileType::Actor);
    w.AddResourceBlock(R::MESH, {
                                    {10, 0, MetaDataType::JSON, Text("{\"a\":1}"), Text("vertices")},
                                    {11, 0x02, MetaDataType::BINARY, {}, Text("streamed-payload")},
                                    {12, 0, MetaDataType::UNKOWN, {}, {}},
                                });
    w.AddResourceBlock(R::TEXTURE, {{40, 0, MetaDataType::JSON, Text("{\"width\":4}"), Text("pixels")}});
    w.AddResourceBlock(R::SCRIPT, {{20, 0, MetaDataType::JSON, Text("{\"scriptname\":\"X\"}"), {}}});
    w.AddResourceBlock(R::PRIMITIVE, {{30, 0, MetaDataType::PROTOBUF, {0x08, 0x01}, Text("v")}});
    w.SetNodeTree(SampleTree());
    return w;
}

class QcfRead : public ::testing::TestWithParam<Mode> {};

TEST_P(QcfRead, RoundTripKeepsEveryBlockRecordAndNode) {
    // Build fills this with the offset of each block, against which the index is checked below.
    QcfWriter::Layout layout;
    const auto bytes = SampleWriter().Build(&layout);
    auto format = Load(bytes, GetParam());
    const auto& blocks = format.GetDataBlocks();

    const auto header = format.GetHeader();
    EXPECT_EQ(header.GetVersion(), 1);
    // The stored length leaves out the 12 bytes of the header itself.
    EXPECT_EQ(header.GetFileLength(), static_cast<std::int32_t>(bytes.size() - 12));
    EXPECT_EQ(header.GetFileType(), static_cast<std::int32_t>(QCFfileType::Actor));

    std::vector<R> keys;
    for (const auto& [key, block] : blocks) keys.push_back(key);
    // The index comes first and the node block last, with the resource blocks between them in the
    // order they were added.
    EXPECT_EQ(keys, (std::vector<R>{R::INDEX, R::MESH, R::TEXTURE, R::SCRIPT, R::PRIMITIVE, R::NODE}));

    auto mesh = blocks.GetResourceBlock(R::MESH);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetObjectCount(), 3);
    auto r10 = mesh->GetResource(10);
    ASSERT_TRUE(r10);
    EXPECT_EQ(r10->GetMetaDataType(), MetaDataType::JSON);
    EXPECT_EQ(*r10->GetMetaData(), Text("{\"a\":1}"));
    EXPECT_EQ(*r10->GetResourceData(), Text("vertices"));
    EXPECT_FALSE(r10->IsStreamed());
    // The payload's position is an absolute file offset in every mode.
    const std::vector<std::uint8_t> at(bytes.begin() + r10->GetStreamPosition(),
                                       bytes.begin() + r10->GetStreamPosition() + r10->GetStreamLength());
    EXPECT_EQ(at, Text("vertices"));

    auto r11 = mesh->GetResource(11);
    ASSERT_TRUE(r11);
    EXPECT_TRUE(r11->IsStreamed());
    // The byte is kept as written, not reduced to 0 or 1.
    EXPECT_EQ(r11->GetStreamedByte(), 0x02);
    EXPECT_FALSE(r11->GetMetaData());
    EXPECT_FALSE(r11->GetResourceData());
    // The length is known although the payload was not loaded: the text has 16 characters.
    // ReadStreamedData then fetches it on request.
    EXPECT_EQ(r11->GetStreamLength(), 16u);
    EXPECT_EQ(format.ReadStreamedData(*r11), Text("streamed-payload"));

    auto r12 = mesh->GetResource(12);
    ASSERT_TRUE(r12);
    EXPECT_FALSE(r12->GetMetaData());
    EXPECT_FALSE(r12->GetResourceData());
    // Without a payload the position is 0, not the place in the file where one would have started.
    EXPECT_EQ(r12->GetStreamPosition(), 0u);
    EXPECT_EQ(r12->GetStreamLength(), 0u);
    // An id that is not in the block gives null and does not throw.
    EXPECT_EQ(mesh->GetResource(99), nullptr);

    EXPECT_EQ(blocks.GetResourceBlock(R::PRIMITIVE)->GetResource(30)->GetMetaDataType(), MetaDataType::PROTOBUF);

    auto nodes = blocks.GetNodeBlock();
    ASSERT_TRUE(nodes && nodes->GetRoot());
    EXPECT_EQ(nodes->GetLoadFlags(), R::ALL);
    const NodeResource& root = *nodes->GetRoot();
    EXPECT_EQ(root.GetResourceType(), R::ROOT);
    EXPECT_EQ(root.GetNodeName(), "none");  // only OBJECT and TRANSFORM keep their names
    ASSERT_EQ(root.ChildNodes().size(), 1u);
    const NodeResource& main = *root.ChildNodes()[0];
    EXPECT_EQ(main.GetNodeName(), "Main");
    EXPECT_EQ(main.GetReferenceID(), 2u);
    ASSERT_EQ(main.ChildNodes().size(), 3u);
    EXPECT_EQ(main.ChildNodes()[0]->GetNodeName(), "Hips");
    EXPECT_EQ(main.ChildNodes()[1]->GetNodeName(), "none");
    EXPECT_EQ(main.ChildNodes()[1]->GetResourceType(), R::MESH);
    EXPECT_EQ(main.ChildNodes()[2]->ChildNodes().at(0)->GetReferenceID(), 30u);

    auto index = format.GetIndexBlock();
    ASSERT_TRUE(index);
    std::vector<IndexElement> expected;
    // The expected entries come from the writer's own layout, so a wrong offset in the index shows
    // even when the blocks themselves read well.
    for (const auto& [key, offset] : layout.blockOffsets) expected.push_back({key, static_cast<std::int32_t>(offset)});
    EXPECT_EQ(index->IndexElements(), expected);

    format.Unload();
    EXPECT_TRUE(format.GetDataBlocks().Empty());
    EXPECT_EQ(r11->GetStreamLength(), 16u);  // records handed out stay alive
}

TEST_P(QcfRead, LoadFlagsKeepExactlyTheBlocksThatShareABit) {
    const auto bytes = SampleWriter().Build();
    const R all[] = {R::MESH, R::TEXTURE, R::SCRIPT, R::PRIMITIVE};
    // The list mixes presets, a single type, a pair and NONE, which must drop every resource
    // block.
    for (R flags : {R::READMETADATA, R::READTEXTURES, R::ALL, R::MESH, R::NONE, R::TEXTURE | R::PRIMITIVE}) {
        SCOPED_TRACE(ToString(flags));
        auto format = Load(bytes, GetParam(), flags);
        // One shared bit is enough to keep a block; its type need not be covered by the flags in
        // any other way.
        for (R kind : all) EXPECT_EQ(format.GetDataBlocks().Contains(kind), HasAnyFlag(kind, flags)) << ToString(kind);
        // The node and index blocks are outside the filter: they are there even with NONE.
        EXPECT_TRUE(format.GetDataBlocks().GetNodeBlock());
        EXPECT_EQ(format.GetDataBlocks().GetNodeBlock()->GetLoadFlags(), flags);
        EXPECT_TRUE(format.GetDataBlocks().GetIndexBlock());
    }
}

TEST_P(QcfRead, StreamResourcesLeavesEveryPayloadInTheFileAndAssemblyModeReadsThemAll) {
    const auto bytes = SampleWriter().Build();
    auto streamed = Load(bytes, GetParam(), R::ALL, /*stream=*/true);
    for (const auto& [id, rec] : streamed.GetDataBlocks().GetResourceBlock(R::MESH)->Resources()) {
        EXPECT_FALSE(rec->GetResourceData()) << id;
        // Record 12 has no payload, so there is nothing to fetch for it.
        if (rec->GetStreamLength() > 0) {
            EXPECT_FALSE(streamed.ReadStreamedData(*rec).empty());
        }
    }
    // Streaming holds back payloads only; metadata is still loaded with the record.
    EXPECT_TRUE(streamed.GetDataBlocks().GetResourceBlock(R::MESH)->GetResource(10)->GetMetaData());

    auto assembly = Load(bytes, GetParam(), R::ALL, false, /*assembly=*/true);
    // Record 11 is marked as streamed, yet assembly mode puts its payload into memory like the
    // others.
    EXPECT_EQ(*assembly.GetDataBlocks().GetResourceBlock(R::MESH)->GetResource(11)->GetResourceData(),
              Text("streamed-payload"));
}

TEST_P(QcfRead, TwelveByteFileHasAHeaderAndNoBlocks) {
    std::vector<std::uint8_t> bytes;
    test::PutU32(bytes, 7);    // a version the reader does not know
    test::PutU32(bytes, 999);  // a wrong length
    test::PutU32(bytes, 42);   // a file type outside the list
    // The header is reported as it stands and not checked: with no block behind it, none of the
    // three odd values stops the read.
    auto format = Load(bytes, GetParam());
    EXPECT_TRUE(format.GetDataBlocks().Empty());
    EXPECT_EQ(format.GetHeader().GetVersion(), 7);
    EXPECT_EQ(format.GetHeader().GetFileLength(), 999);
    EXPECT_EQ(format.GetHeader().GetFileType(), 42);
}

TEST_P(QcfRead, UnknownAndFilteredBlocksAreSkippedAndTheNextChunkIsRead) {
    QcfWriter w;
    w.AddResourceBlock(R::AUDIO, {{1, 0, MetaDataType::JSON, Text("{}"), Text("pcm")}});
    // A chunk of a type the reader does not handle, placed between two resource blocks so that the
    // read has to carry on after it.
    w.AddRawChunk(3, Text("whatever is in here"));
    w.AddResourceBlock(R::MESH, {{2, 0, MetaDataType::JSON, {}, Text("m")}});
    w.SetNodeTree({R::ROOT, 0, "", {}});
    engine::LogCapture log;
    // AUDIO is not among the flags, so the first block is dropped by the filter and the second for
    // its type: two separate ways to skip.
    auto format = Load(w.Build(), GetParam(), R::MESH | R::ROOT);
    EXPECT_TRUE(log.Contains("Unknown block type"));
    EXPECT_FALSE(format.GetDataBlocks().Contains(R::AUDIO));
    ASSERT_TRUE(format.GetDataBlocks().GetResourceBlock(R::MESH));
    // The mesh comes after both skipped chunks, so its payload is right only if each skip moved on
    // by the exact length.
    EXPECT_EQ(*format.GetDataBlocks().GetResourceBlock(R::MESH)->GetResource(2)->GetResourceData(), Text("m"));
    EXPECT_TRUE(format.GetDataBlocks().GetNodeBlock());
}

TEST_P(QcfRead, NodeNamesUpTo128BytesAreKeptAndLongerKeptNamesFail) {
    const std::string n128(128, 'a'), n129(129, 'b');
    // Builds a file whose root has one child of the given type and name, so the cases differ in
    // nothing else.
    auto tree = [&](R kind, const std::string& name) {
        QcfWriter w;
        w.SetNodeTree({R::ROOT, 0, "", {{kind, 5, name, {}}}});
        return w.Build();
    };
    EXPECT_EQ(Load(tree(R::OBJECT, n128), GetParam()).GetDataBlocks().GetNodeBlock()->GetRoot()->ChildNodes()[0]
                  ->GetNodeName(),
              n128);
    // A mesh node does not keep its name, so the limit does not apply: 129 bytes are passed over
    // and the placeholder stays.
    EXPECT_EQ(Load(tree(R::MESH, n129), GetParam()).GetDataBlocks().GetNodeBlock()->GetRoot()->ChildNodes()[0]
                  ->GetNodeName(),
              "none");
    for (R kept : {R::TRANSFORM, R::OBJECT}) {
        try {
            Load(tree(kept, n129), GetParam());
            ADD_FAILURE() << "a 129-byte name was accepted";
        } catch (const QCFFormatError& e) {
            // The error has to name both the field and the file, so that a broken file can be
            // found from the message alone.
            EXPECT_EQ(e.Field(), "name length");
            EXPECT_NE(std::string(e.what()).find("t.qcf"), std::string::npos) << e.what();
        }
    }
}

TEST_P(QcfRead, NodeBlockLongerThanItsTreeIsLoggedAndKept) {
    QcfWriter w;
    w.SetNodeTree({R::ROOT, 0, "", {{R::OBJECT, 5, "A", {}}}});
    QcfWriter::Layout layout;
    // Without an index the node block is the one block in the file, so it is entry 0 of the layout
    // and the file ends with it.
    w.SetWriteIndex(false);
    auto bytes = w.Build(&layout);
    const std::size_t at = layout.blockOffsets.at(0).second;
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    // The block's length sits at its offset and counts what follows those four bytes. Rewriting it
    // after the insert makes the four added zeros part of the block, so the tree ends before its
    // block does.
    test::SetU32(bytes, at, static_cast<std::uint32_t>(bytes.size() - at - 4));
    engine::LogCapture log;
    auto format = Load(bytes, GetParam());
    // Bytes left over after a complete tree are reported in the log, and the tree is kept; this is
    // no error.
    EXPECT_TRUE(log.Contains("Malformed node tree"));
    EXPECT_EQ(format.GetDataBlocks().GetNodeBlock()->GetRoot()->ChildNodes().at(0)->GetNodeName(), "A");
}

TEST_P(QcfRead, NegativeMetaDataLengthMeansNoMetadata) {
    QcfWriter w;
    w.SetWriteIndex(false);
    w.AddResourceBlock(R::MESH, {{1, 0, MetaDataType::JSON, {}, Text("data")}});
    auto bytes = w.Build();
    // 12 bytes of file header, 16 of block head and 13 of the record come before the field. All
    // bits set reads as -1 in a signed field.
    test::SetU32(bytes, 12 + 16 + 13, 0xFFFFFFFFu);  // metaDataLength of the first record
    // The format object is a temporary and gone after this statement, so the record must stay
    // usable without it.
    auto rec = Load(bytes, GetParam()).GetDataBlocks().GetResourceBlock(R::MESH)->GetResource(1);
    EXPECT_FALSE(rec->GetMetaData());
    EXPECT_EQ(*rec->GetResourceData(), Text("data"));
}

TEST_P(QcfRead, MetaDataTypeOutsideTheListIsKeptAsItsNumber) {
    QcfWriter w;
    w.AddResourceBlock(R::MESH, {{1, 0, static_cast<MetaDataType>(9), Text("m"), {}}});
    auto rec = Load(w.Build(), GetParam()).GetDataBlocks().GetResourceBlock(R::MESH)->GetResource(1);
    // The number passes through the enum unchanged, neither refused nor turned into UNKOWN.
    EXPECT_EQ(static_cast<int>(rec->GetMetaDataType()), 9);
}

TEST_P(QcfRead, RepeatedKeysEndTheRead) {
    // Two blocks of one type: built from two single-block files.
    QcfWriter a;
    a.SetWriteIndex(false).AddResourceBlock(R::MESH, {{1, 0, MetaDataType::JSON, {}, Text("x")}});
    auto one = a.Build();
    auto twice = one;
    // Leaves out the 12-byte header of the second copy, so its mesh block follows the first one
    // directly.
    twice.insert(twice.end(), one.begin() + 12, one.end());
    EXPECT_THROW(Load(twice, GetParam()), QCFFormatError);

    QcfWriter n;
    n.SetWriteIndex(false).SetNodeTree({R::ROOT, 0, "", {}});
    auto nodes = n.Build();
    nodes.insert(nodes.end(), nodes.begin() + 12, nodes.end());
    EXPECT_THROW(Load(nodes, GetParam()), QCFFormatError);

    QcfWriter d;
    d.SetWriteIndex(false).AddResourceBlock(R::MESH, {{1, 0, MetaDataType::JSON, {}, Text("x")},
                                                      {2, 0, MetaDataType::JSON, {}, Text("y")}});
    auto dup = d.Build();
    // The first record takes 18 bytes, 17 up to the end of its metadata length and 1 for "x". The
    // second one's id comes 4 bytes into that record. The ids are patched here because the writer
    // refuses repeats.
    test::SetU32(dup, 12 + 16 + 4 + 18, 1);  // second record's id -> 1
    try {
        Load(dup, GetParam());
        ADD_FAILURE() << "a repeated id was accepted";
    } catch (const QCFFormatError& e) {
        // The field name shows that the repeated id was the reason, not some damage done by the
        // patch.
        EXPECT_EQ(e.Field(), "resourceID");
    }
}

TEST_P(QcfRead, DeepTreesReadUpToTheDepthLimit) {
    auto chain = [](std::size_t depth) {
        // Hand-built: the writer recurses, the reader must not.
        std::vector<std::uint8_t> payload;
        for (std::size_t i = 0; i < depth; ++i) {
            // A node states its number of children first: 1 for each node but the last, which
            // makes the tree a single chain.
            test::PutU32(payload, i + 1 < depth ? 1 : 0);
            test::PutU32(payload, ToBits(i == 0 ? R::ROOT : R::OBJECT));
            test::PutU32(payload, static_cast<std::uint32_t>(i));
            test::PutU32(payload, 0);
        }
        QcfWriter w;
        // Chunk type 2 is the node block. It is added raw, past the writer's own tree code.
        w.SetWriteIndex(false).AddRawChunk(2, payload);
        return w.Build();
    };
    auto ok = Load(chain(QCFFileFormat::MaxNodeDepth), GetParam());
    const NodeResource* n = ok.GetDataBlocks().GetNodeBlock()->GetRoot();
    std::size_t depth = 0;
    // Counts nodes along the first children, the root included, so the limit counts the root as
    // well.
    for (; n; n = n->ChildNodes().empty() ? nullptr : n->ChildNodes()[0].get()) ++depth;
    EXPECT_EQ(depth, QCFFileFormat::MaxNodeDepth);
    // One node more than the limit is refused with a format error, not cut off at the limit.
    EXPECT_THROW(Load(chain(QCFFileFormat::MaxNodeDepth + 1), GetParam()), QCFFormatError);
}

// Runs each TEST_P above in the three load modes; ModeName supplies the suffix in the test names.
INSTANTIATE_TEST_SUITE_P(Modes, QcfRead, ::testing::Values(Mode::Direct, Mode::MemStream, Mode::FromMemory),
                         test::ModeName);

TEST(QcfHeader, GetHeaderReadsOnlyTheHeaderAndKeepsItWhenTheFileIsGone) {
    const auto path = test::TempFile("header.qcf");
    test::WriteFile(path, SampleWriter().Build());
    QCFFileFormat format(path, false);
    EXPECT_EQ(format.GetHeader().GetFileType(), static_cast<std::int32_t>(QCFfileType::Actor));
    // Asking for the header loads no blocks; they come with LoadFile.
    EXPECT_TRUE(format.GetDataBlocks().Empty());
    std::filesystem::remove(path);
    // The file is gone by now, so the answer can only come from the header kept at the first call.
    EXPECT_EQ(format.GetHeader().GetFileType(), static_cast<std::int32_t>(QCFfileType::Actor));
    // A new object has no header to fall back on: for a missing file GetHeader gives version 0,
    // whereas LoadFile below throws.
    EXPECT_EQ(QCFFileFormat(path, false).GetHeader().GetVersion(), 0);
    EXPECT_THROW(QCFFileFormat(path, false).LoadFile(R::ALL), QCFFormatError);
}

TEST(QcfWriterTool, IdsAreUniqueAndTheWriterRefusesRepeats) {
    tools::IDGenerator ids;
    std::set<std::uint32_t> seen;
    // insert reports false for a value already in the set, so one repeat among the 2000 ids fails
    // the test.
    for (int i = 0; i < 2000; ++i) EXPECT_TRUE(seen.insert(ids.GenerateID()).second);
    QcfWriter w;
    EXPECT_THROW(w.AddResourceBlock(R::MESH, {{1, 0, {}, {}, {}}, {1, 0, {}, {}, {}}}), std::invalid_argument);
    // The refused call above must have left no mesh block behind, or this one would throw too.
    w.AddResourceBlock(R::MESH, {});
    // A block type may be added once, even if the first block was empty.
    EXPECT_THROW(w.AddResourceBlock(R::MESH, {}), std::invalid_argument);
}

TEST(QcfWriterTool, JsonDescriptionBuildsTheSameContainerAsTheApi) {
    const auto description = engine::Json::parse(R"({
      "fileType": 6,
      "blocks": [
        {"resourceType": "AUDIO", "records": [
          {"id": 7, "streamed": true, "metaDataType": 1, "metaData": {"json": {"frequency": 44100}},
           "data": {"hex": "00 01 02"}}]},
        {"nodes": {"type": "ROOT", "id": 1, "children": [{"type": "OBJECT", "id": 2, "name": "Sound"}]}}
      ]})");
    // Must name the same type as the number 6 in the description, since the file type is part of
    // the header that is compared.
    QcfWriter api(QCFfileType::SoundEffect);
    // What the description says in words is given here in stored form: streamed true is the byte
    // 1, and the JSON metadata is text without spaces.
    api.AddResourceBlock(R::AUDIO, {{7, 1, MetaDataType::JSON, Text("{\"frequency\":44100}"), {0, 1, 2}}});
    api.SetNodeTree({R::ROOT, 1, "", {{R::OBJECT, 2, "Sound", {}}}});
    // Compares whole files, so block order, index and header have to agree as well as the
    // contents.
    EXPECT_EQ(tools::WriterFromJson(description, ".").Build(), api.Build());
    EXPECT_THROW(tools::WriterFromJson(engine::Json::parse(R"({"blocks":[{"resourceType":"NOPE"}]})"), "."),
                 std::runtime_error);
}

} // namespace
} // namespace qv
