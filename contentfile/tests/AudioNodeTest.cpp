// AUDIO nodes: the Ogg cache file, the players, where the clip goes, rebuilding and destruction.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "contentfile/ContentNodeError.h"
#include "contentfile/EngineAudioNode.h"
#include "contentfile/EngineRootNode.h"
#include "contentfile/NodeFactory.h"
#include "contentfile/QCFFileFormat.h"
#include "contentfile/QCFFileLoader.h"
#include "contentfile/TypeRegistry.h"
#include "contentfile/tests/QcfTestUtil.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "host/files/FilePaths.h"
#include "render/audio/BufferedAudioPlayer.h"
#include "render/audio/StreamedAudioPlayer.h"
#include "render/audio/tests/OggTestUtil.h"
#include "tools/ogg/OggWriter.h"
#include "tools/qcf/QcfContentBuilder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using tools::QcfContentBuilder;

// Holds a single field and a list side by side, so a test can tell which of the two a clip was
// delivered to.
class AudioHolder : public engine::Component {
public:
    engine::AudioClipPtr clip;
    std::vector<engine::AudioClipPtr> clips;
};

// SetUp calls this before each test, but the static local runs the lambda once per process, so the
// type is registered a single time. The strings must match the ones the test files carry:
// "AudioHolder" in AddScript, "clips" in AddCollection and "clip" in Meta.
void RegisterHolder() {
    static const bool done = [] {
        TypeRegistry::Shared()
            .Component<AudioHolder>(SerializedAssemblyType::CURRENT, "AudioHolder")
            .Field("clip", &AudioHolder::clip)
            .Field("clips", &AudioHolder::clips);
        return true;
    }();
    (void)done;
}

// Encodes a 300 Hz sine in memory. The frame count is per channel: 4000 frames with 2 channels are
// 8000 samples.
std::vector<std::uint8_t> Ogg(int frames, int channels = 1) {
    tools::OggEncodeOptions options;
    options.channels = channels;
    options.sampleRate = 22050;
    return tools::EncodeOggVorbis(tools::SineWave(frames, channels, 22050, 300.0f), options);
}

// The metadata travels as the plain text of the JSON, and the Ogg bytes become the resource data.
// The streamed argument is the record's own flag and is separate from the "streamed" entry in the
// metadata, which picks the player.
tools::QcfResourceRecord AudioRecord(engine::Json meta, std::vector<std::uint8_t> ogg, std::uint8_t streamed = 1) {
    tools::QcfResourceRecord record;
    record.streamed = streamed;
    record.metaDataType = MetaDataType::JSON;
    const std::string text = meta.dump();
    record.metaData.assign(text.begin(), text.end());
    record.resourceData = std::move(ogg);
    return record;
}

// Both flags are taken as JSON values rather than bool, so a test can pass a boolean, a text or a
// number. The samples value is only a claim: nothing here ties it to the real length of the Ogg,
// and some tests make the two disagree.
engine::Json Meta(engine::Json arrayItem, engine::Json streamed, int samples, const char* field = "clip") {
    return {{"fieldName", field}, {"name", "voice"}, {"arrayItem", arrayItem}, {"samples", samples}, {"streamed", streamed}};
}

class AudioNodes : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHolder();
        // The directory is named after the running test, so tests do not share files. Removing it
        // first clears whatever an aborted run left behind.
        dir = test::TempFile("audio_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Must happen before a test loads anything, because the nodes write their Ogg cache files
        // below this path.
        FilePaths::SetTemporaryCachePath((dir / "cache").string());
    }
    void TearDown() override {
        // The path is static state that outlives the fixture, so it is replaced before the
        // directory it points into is removed.
        FilePaths::SetTemporaryCachePath("");
        scene.DestroyAll();
        // With an error code, a failing removal is ignored instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Root > "Holder" with an AudioHolder whose field or array receives the AUDIO nodes' clips.
    fs::path WriteFile(const std::string& name, const std::vector<tools::QcfResourceRecord>& field,
                       const std::vector<tools::QcfResourceRecord>& array) {
        // Records in the first list become direct children of the script node, and those in the
        // second go below a collection node for "clips". That collection is added only when there
        // are array records, so a file with only a field has no list node at all.
        QcfContentBuilder b(QCFfileType::None);
        const auto object = b.AddObject(b.Root(), "Holder");
        const auto script = b.AddScript(object, "AudioHolder");
        for (const auto& r : field) b.AddNode(script, QCFResourceType::AUDIO, "a", r);
        if (!array.empty()) {
            const auto list = b.AddCollection(script, "AudioClip", "engine", "clips", static_cast<int>(array.size()));
            for (const auto& r : array) b.AddNode(list, QCFResourceType::AUDIO, "a", r);
        }
        const auto path = dir / name;
        test::WriteFile(path, b.Build());
        return path;
    }

    // The returned pointers are borrowed from the tree and must not be used after its root is
    // destroyed. A found node of another class would show up as a null entry, because the cast
    // result is stored unchecked.
    static std::vector<EngineAudioNode*> AudioNodesOf(EngineNodeBase& root) {
        std::vector<EngineNodeBase*> found;
        EngineNodeBase::FindNodesWithType(&root, found, QCFResourceType::AUDIO);
        std::vector<EngineAudioNode*> nodes;
        for (auto* n : found) nodes.push_back(dynamic_cast<EngineAudioNode*>(n));
        return nodes;
    }

    static AudioHolder* HolderOf(EngineNodeBase& root) { return root.GetSceneObject()->GetComponent<AudioHolder>(); }

    fs::path dir;
    // No test hands this scene to the loader. It is here so that TearDown can call DestroyAll
    // after each test.
    engine::Scene scene;
};

TEST_F(AudioNodes, CopiesInStepsOfTheSharedBuffer) {
    // The first number is what the input really holds, the second what the caller asks to have
    // copied, and steps lists the chunk sizes reported to the callback.
    struct Case {
        std::size_t available;
        std::uint64_t length;
        std::vector<std::size_t> steps;
    };
    // 20000 bytes split into 8192 + 8192 + 3616. An exact 8192 gives one step with no empty step
    // after it, and a length of 0 gives none even though 10 bytes are waiting.
    const Case cases[] = {
        {20000, 20000, {8192, 8192, 3616}},
        {8192, 8192, {8192}},
        {10, 0, {}},
        {5000, 9000, {5000}},  // the input ends early: the copy stops there
    };
    for (const Case& c : cases) {
        std::string input(c.available, 'x');
        // The byte values change with the position, so the comparison at the end checks content as
        // well as length.
        for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7);
        std::istringstream in(input);
        std::ostringstream out;
        std::vector<std::size_t> steps;
        const auto written = EngineAudioNode::CopyStream(in, out, c.length, [&](std::size_t n) { steps.push_back(n); });
        EXPECT_EQ(steps, c.steps) << c.length;
        // The return value counts bytes really copied: asking for 9000 from an input of 5000
        // returns 5000.
        EXPECT_EQ(written, std::min<std::uint64_t>(c.length, c.available));
        EXPECT_EQ(out.str(), input.substr(0, written));
    }
}

TEST_F(AudioNodes, MetadataChoosesPlayerAndPlace) {
    struct Case {
        const char* what;
        engine::Json arrayItem;
        engine::Json streamed;
        bool inArray;
        bool isStreamed;
    };
    // Each flag may be a boolean or a text. Letter case and surrounding blanks in the text do not
    // matter, as " TRUE " shows, and the two flags may use different forms in one record.
    const Case cases[] = {
        {"text True, boolean false", "True", false, true, false},
        {"boolean false, text ' TRUE '", false, " TRUE ", false, true},
        {"text false, text false", "false", "False", false, false},
        {"boolean true, boolean true", true, true, true, true},
    };
    const auto ogg = Ogg(3000);
    for (const Case& c : cases) {
        const auto record = AudioRecord(Meta(c.arrayItem, c.streamed, 3000), ogg);
        const auto path = c.inArray ? WriteFile("f.qcf", {}, {record}) : WriteFile("f.qcf", {record}, {});
        NodePtr root = QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, true);
        ASSERT_TRUE(root) << c.what;
        auto nodes = AudioNodesOf(*root);
        ASSERT_EQ(nodes.size(), 1u) << c.what;
        EngineAudioNode& node = *nodes[0];
        ASSERT_NE(node.GetAudioPlayer(), nullptr) << c.what;
        // The two casts are checked as opposites, so each case must give exactly the expected
        // player type and not merely some player.
        EXPECT_EQ(dynamic_cast<StreamedAudioPlayer*>(node.GetAudioPlayer()) != nullptr, c.isStreamed) << c.what;
        EXPECT_EQ(dynamic_cast<BufferedAudioPlayer*>(node.GetAudioPlayer()) != nullptr, !c.isStreamed) << c.what;
        EXPECT_EQ(node.GetAudioClip()->Name(), "voice");
        EXPECT_EQ(node.GetAudioClip()->Samples(), 3000) << c.what;
        // GetObject exposes the clip as a raw pointer, and the same pointer is the key by which
        // FindNodeWithObject finds the node again further down.
        EXPECT_EQ(node.GetObject(), node.GetAudioClip().get());
        EXPECT_EQ(node.SamplesLength(), 3000);
        AudioHolder* holder = HolderOf(*root);
        // The metadata names the field "clip" in the array cases too, yet the clip has to land in
        // the list and leave the single field null.
        if (c.inArray) {
            ASSERT_EQ(holder->clips.size(), 1u) << c.what;
            EXPECT_EQ(holder->clips[0], node.GetAudioClip()) << c.what;
            EXPECT_EQ(holder->clip, nullptr) << c.what;
        } else {
            EXPECT_EQ(holder->clip, node.GetAudioClip()) << c.what;
        }
        EXPECT_EQ(EngineNodeBase::FindNodeWithObject(root.get(), node.GetObject()), &node);
        root->Destroy(true);
    }
}

// A content file of a few kilobytes whose Ogg (and metadata) claim 2^31 frames: before, the
// buffered player reserved 16 GB for the claim. Now the clip holds what the stream decodes to.
TEST_F(AudioNodes, AContentFileClaimingHoursOfSoundHoldsWhatItDecodes) {
    // The real sound is 4000 stereo frames, while the header claims 2147483632. At 2 channels and
    // 4 bytes a sample that claim comes to roughly 16 GB.
    const auto ogg = oggtest::ClaimingLength(Ogg(4000, 2), 0x7FFFFFF0u);
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed);
        // The metadata repeats the claim, and the number still fits the signed int that Meta
        // takes.
        const auto path = WriteFile("claims.qcf", {AudioRecord(Meta(false, streamed, 0x7FFFFFF0), ogg)}, {});
        // Checks the test's own input: a file below 9216 bytes cannot hold the sound it claims.
        ASSERT_LT(fs::file_size(path), 9u * 1024u);
        NodePtr root = QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, true);
        ASSERT_TRUE(root);
        auto nodes = AudioNodesOf(*root);
        ASSERT_EQ(nodes.size(), 1u);
        const engine::AudioClipPtr clip = nodes[0]->GetAudioClip();
        ASSERT_NE(clip, nullptr);
        // Only the buffered clip is measured. Its length may exceed the 4000 real frames by up to
        // 4096, so 8096 is the largest accepted value. For the streamed clip it is enough that it
        // exists.
        if (!streamed) {
            EXPECT_GE(clip->Samples(), 4000);
            EXPECT_LE(clip->Samples(), 4000 + 4096);
            // A fresh copy of the clip is sized the same way.
            const engine::AudioClipPtr fresh = nodes[0]->LoadAudioClip();
            ASSERT_NE(fresh, nullptr);
            EXPECT_EQ(fresh->Samples(), clip->Samples());
        }
        root->Destroy(true);
    }
}

TEST_F(AudioNodes, BadFlagsEndTheLoad) {
    // In order: "streamed" is absent, "arrayItem" is absent, a text that is neither true nor
    // false, and the number 1 where a boolean or text is expected. Each must end the whole load
    // with an exception instead of falling back to a default.
    const engine::Json metas[] = {
        {{"fieldName", "clip"}, {"name", "n"}, {"arrayItem", false}, {"samples", 1}},
        {{"fieldName", "clip"}, {"name", "n"}, {"streamed", false}, {"samples", 1}},
        Meta("yes", false, 1),
        Meta(false, 1, 1),
    };
    for (const auto& meta : metas) {
        const auto path = WriteFile("bad.qcf", {AudioRecord(meta, Ogg(500))}, {});
        EXPECT_THROW(QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, true), ContentNodeError) << meta.dump();
    }
}

TEST_F(AudioNodes, CacheFilesAreNamedPerNodeAndLoad) {
    const auto path = WriteFile("twice.qcf", {AudioRecord(Meta(false, false, 2000), Ogg(2000))}, {});
    NodePtr first = QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, true);
    NodePtr second = QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, true);
    EngineAudioNode& a = *AudioNodesOf(*first)[0];
    EngineAudioNode& b = *AudioNodesOf(*second)[0];
    ASSERT_EQ(a.GetReferenceID(), b.GetReferenceID());  // the same file, the same node id
    // The paths are copied now because the nodes are gone by the time the files are checked for
    // removal.
    const fs::path pathA = a.CachePath();
    const fs::path pathB = b.CachePath();
    EXPECT_NE(pathA, pathB);
    EXPECT_EQ(pathA.parent_path(), fs::path(FilePaths::TemporaryCachePath()));
    EXPECT_EQ(pathA.extension(), ".ogg");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
    // the node id and a dash. As both ids are equal, the rest of the name has to tell the files
    // apart.
    EXPECT_EQ(pathA.filename().string().rfind(std::to_string(a.GetReferenceID()) + "-", 0), 0u);
    // Both decoders live side by side, each clip whole.
    EXPECT_EQ(a.GetAudioClip()->Samples(), 2000);
    EXPECT_EQ(b.GetAudioClip()->Samples(), 2000);
    // Destroying one tree removes only its own cache file, and the other node's file stays until
    // its own tree goes.
    first->Destroy(true);
    EXPECT_FALSE(fs::exists(pathA));
    EXPECT_TRUE(fs::exists(pathB));
    second->Destroy(true);
    EXPECT_FALSE(fs::exists(pathB));
}

TEST_F(AudioNodes, NothingIsBuiltWithoutAStreamOrAFile) {
    // A record that is not streamed.
    const auto inline_ = WriteFile("inline.qcf", {AudioRecord(Meta(false, false, 100), Ogg(100), 0)}, {});
    NodePtr root = QCFFileLoader::LoadFile(inline_, QCFResourceType::ALL, false, true);
    EngineAudioNode& node = *AudioNodesOf(*root)[0];
    // The load itself succeeds, but without a player the accessors give null or an empty path, and
    // the component's field stays unset. Undecodable data behaves differently and yields a clip
    // with no samples.
    EXPECT_EQ(node.GetAudioPlayer(), nullptr);
    EXPECT_EQ(node.GetObject(), nullptr);
    EXPECT_TRUE(node.CachePath().empty());
    EXPECT_EQ(node.LoadAudioClip(), nullptr);
    EXPECT_EQ(HolderOf(*root)->clip, nullptr);
    root->Destroy(true);

    // A tree whose content file has gone.
    const auto gone = WriteFile("gone.qcf", {AudioRecord(Meta(false, true, 100), Ogg(100))}, {});
    QCFFileFormat format(gone, true);
    format.LoadFile(QCFResourceType::ALL, false, false);
    NodeFactory factory;
    // The blocks were parsed from a real file, but the tree is told that its content lies in a
    // file that was never written. Deserializing must get through this without throwing and leave
    // the node without a player.
    NodePtr tree = EngineRootNode::CreateNodeTree(format.GetDataBlocks(), dir / "elsewhere.qcf", factory);
    QCFFileLoader::DeserializeTree(*tree, format.GetDataBlocks(), true);
    EXPECT_EQ(AudioNodesOf(*tree)[0]->GetAudioPlayer(), nullptr);
    tree->Destroy(true);
}

TEST_F(AudioNodes, FreshClipsAreIndependentOfTheNode) {
    const auto path = WriteFile("fresh.qcf", {AudioRecord(Meta(false, true, 4000), Ogg(4000, 2))}, {});
    NodePtr root = QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, true);
    EngineAudioNode& node = *AudioNodesOf(*root)[0];
    const engine::AudioClipPtr own = node.GetAudioClip();
    engine::AudioClipPtr one = node.LoadAudioClip();
    engine::AudioClipPtr two = node.LoadAudioClip();
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_NE(one, own);
    EXPECT_EQ(node.GetAudioClip(), own);
    // The node itself is streamed, yet the clips it hands out on request are not.
    EXPECT_FALSE(one->IsStreamed());
    ASSERT_EQ(one->Samples(), 4000);
    EXPECT_EQ(one->Channels(), 2);
    // 4000 frames times 2 channels make 8000 floats. Equal contents show that the two separate
    // clips decode to the same sound.
    std::vector<float> a(8000), b(8000);
    ASSERT_TRUE(one->GetData(a, 0));
    ASSERT_TRUE(two->GetData(b, 0));
    EXPECT_EQ(a, b);
    // Destroying one fresh clip must not touch the node's own clip, and destroying the tree must
    // not touch the other fresh clip.
    one->Destroy();
    EXPECT_FALSE(own->IsDestroyed());
    root->Destroy(true);
    EXPECT_FALSE(two->IsDestroyed());  // the caller's until it lets go
}

TEST_F(AudioNodes, ReconstructRefillsTheFirstSlot) {
    const auto ogg = Ogg(1500);
    const auto path = WriteFile("slots.qcf", {},
                                {AudioRecord(Meta(true, false, 1500, ""), ogg), AudioRecord(Meta("true", true, 1500, ""), ogg)});
    // The tree is built and deserialized by hand instead of through LoadFile, so the test keeps
    // hold of the array and can inspect its slots.
    QCFFileFormat format(path, false);
    format.LoadFile(QCFResourceType::ALL, false, false);
    NodeFactory factory;
    NodePtr root = EngineRootNode::CreateNodeTree(format.GetDataBlocks(), path, factory);
    auto nodes = AudioNodesOf(*root);
    ASSERT_EQ(nodes.size(), 2u);
    auto array = std::make_shared<ArrayValue>();
    // Three slots for two nodes: the spare one shows that neither loading nor rebuilding writes
    // past the nodes' own places.
    array->items.resize(3);
    auto deserializer = std::make_shared<FieldDeserializer>(array);
    auto context = std::make_shared<ResourceResponse>();
    context->SetFieldDeserializer(deserializer);
    PostInstallActions actions;
    // The nodes share one deserializer, and its index moves on after each of them. Each node
    // therefore has to remember its own position, 0 and 1. By the time of the rebuild the shared
    // index has passed both, so it can no longer tell where the first clip belongs.
    for (EngineAudioNode* node : nodes) {
        node->Deserialize(format.GetDataBlocks(), root.get(), context, actions, true);
        deserializer->IncrementIndex();
    }
    EXPECT_EQ(nodes[0]->Index(), 0);
    EXPECT_EQ(nodes[1]->Index(), 1);
    // Holding the clips here keeps the old object reachable after the node replaces it, so its
    // destroyed state can still be checked.
    const engine::AudioClipPtr firstClip = nodes[0]->GetAudioClip();
    const engine::AudioClipPtr secondClip = nodes[1]->GetAudioClip();

    // The capture must exist before Reconstruct runs, or the message would be missed.
    engine::LogCapture log;
    nodes[0]->Reconstruct();
    EXPECT_TRUE(log.Contains("reconstruct audio node"));
    const engine::AudioClipPtr rebuilt = nodes[0]->GetAudioClip();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, firstClip);
    EXPECT_TRUE(firstClip->IsDestroyed());
    // The new clip replaces the old one in slot 0, while slot 1 still holds the second node's
    // clip.
    EXPECT_EQ(std::any_cast<engine::AudioClipPtr>(array->items[0]), rebuilt);
    EXPECT_EQ(std::any_cast<engine::AudioClipPtr>(array->items[1]), secondClip);
    EXPECT_FALSE(array->items[2].has_value());
    EXPECT_EQ(rebuilt->Samples(), 1500);
    root->Destroy(true);
}

TEST_F(AudioNodes, MissingOrBrokenOggGivesAnEmptyClip) {
    // The bytes are no Ogg stream, but the record is streamed and its file exists, so the node
    // still gets a player and a clip, with 0 samples instead of null.
    std::vector<std::uint8_t> garbage(3000, 0x5A);
    const auto path = WriteFile("broken.qcf", {AudioRecord(Meta(false, true, 0), garbage)}, {});
    NodePtr root = QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, true);
    EngineAudioNode& node = *AudioNodesOf(*root)[0];
    ASSERT_NE(node.GetAudioClip(), nullptr);
    EXPECT_EQ(node.GetAudioClip()->Samples(), 0);
    // The cache file vanishes under the node: rebuilding and fresh clips still give empty clips.
    fs::remove(node.CachePath());
    node.Reconstruct();
    ASSERT_NE(node.GetAudioClip(), nullptr);
    EXPECT_EQ(node.GetAudioClip()->Samples(), 0);
    engine::AudioClipPtr fresh = node.LoadAudioClip();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Samples(), 0);
    root->Destroy(true);
}

TEST_F(AudioNodes, ALockedCacheFileIsDeletedOnceReleasedWithoutWaiting) {
    const auto path = WriteFile("locked.qcf", {AudioRecord(Meta(false, false, 1000), Ogg(1000))}, {});
    NodePtr root = QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, true);
    // Kept as a copy, since the path is still needed after the node has been destroyed.
    const std::string cache = AudioNodesOf(*root)[0]->CachePath();
    ASSERT_TRUE(fs::exists(cache));
    EXPECT_FALSE(EngineAudioNode::IsFileLocked(cache));

    const int holder = ::open(cache.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // flock belongs to the open file, not to the process, so this second open counts as another
    // holder even though the test and the node run in one process.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_TRUE(EngineAudioNode::IsFileLocked(cache));
    root->Destroy(true);
    // Destroy came back while the file is still held: nothing waited for the holder.
    EXPECT_TRUE(fs::exists(cache));
    // The count is static and shared by all nodes, so the test asks for at least one entry rather
    // than exactly one.
    EXPECT_GE(EngineAudioNode::PendingCacheDeletions(), 1u);
    ::close(holder);
    // Closing the only descriptor released the lock. The deletion then happens without a further
    // call from the test, so this polls up to 100 times 50 ms, about 5 seconds, and stops as soon
    // as the file is gone.
    for (int i = 0; i < 100 && fs::exists(cache); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(cache));
    // A file that does not exist counts as not locked.
    EXPECT_FALSE(EngineAudioNode::IsFileLocked((dir / "nothing-here.ogg").string()));
}

} // namespace
} // namespace qv
