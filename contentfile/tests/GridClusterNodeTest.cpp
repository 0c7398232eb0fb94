// Grid clusters from content files, decoded on a worker thread.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>

#include "contentfile/EngineGridClusterNode.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/QuorvaneAOTSerializer.h"
#include "contentfile/QCFFileLoader.h"
#include "contentfile/tests/NodeTestTypes.h"
#include "contentfile/tests/QcfTestUtil.h"
#include "engine/Log.h"
#include "tools/qcf/QcfContentBuilder.h"

namespace qv {
namespace {

using test::FixtureScript;
using tools::QcfContentBuilder;

// Loads a stage whose script holds one grid cluster field; returns the decoded cluster (null when none stored).
struct Loaded {
    NodePtr root;
    FixtureScript* script = nullptr;
};

Loaded LoadGrid(std::optional<tools::Bytes> grid) {
    test::RegisterTestTypes();
    QcfContentBuilder b;
    const auto stage = b.AddObject(b.Root(), "Stage");
    const auto script = b.AddScript(stage, "FixtureScript");
    b.AddGridCluster(script, "grid", std::move(grid));
    Loaded l;
    l.root = QCFFileLoader::LoadBytes(std::make_shared<const tools::Bytes>(b.Build()), QCFResourceType::ALL, false,
                                      true);
    l.script = l.root->GetSceneObject()->GetComponent<FixtureScript>();
    return l;
}

class GridClusterNode : public ::testing::Test {
protected:
    engine::Scene scene;
};

TEST_F(GridClusterNode, ExampleOfTwoUnitsDecodesIntoTheField) {
    auto l = LoadGrid(test::Hex("08 01 10 02 1A 0C 10 01 52 08 08 01 10 03 1A 02 08 00"));
    ASSERT_TRUE(l.script && l.script->grid);
    const auto head = l.script->grid->Gethead();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->X, 1);
    EXPECT_EQ(head->Y, 2);
    ASSERT_EQ(head->adjacentTiles->size(), 1u);
    const GridUnit* next = (*head->adjacentTiles)[0];
    EXPECT_EQ(next->X, 1);
    EXPECT_EQ(next->Y, 3);
    EXPECT_EQ((*next->adjacentTiles)[0], head.get());
    EXPECT_TRUE(l.script->grid->GetBytes()) << "the cluster keeps its bytes";

    auto* node = dynamic_cast<EngineGridClusterNode*>(
        l.root->ChildNodes()[0]->ChildNodes()[0]->ChildNodes()[0].get());
    ASSERT_TRUE(node);
    const auto cluster = node->GetCluster();
    l.root->Destroy(true);
    EXPECT_FALSE(cluster->Gethead()) << "destroying the node empties its cluster";
}

TEST_F(GridClusterNode, ChainAsDeepAsItIsLongDecodesCompletely) {
    constexpr int n = 50000;
    std::vector<GridUnit> units(n);
    for (int i = 0; i < n; ++i) {
        units[i].X = i;
        units[i].walkable = 1;
        if (i + 1 < n) units[i].adjacentTiles = std::vector<GridUnit*>{&units[i + 1]};
    }
    auto l = LoadGrid(ProtocolBufferSerializer::SerializeGridUnit(units[0]));
    ASSERT_TRUE(l.script && l.script->grid && l.script->grid->Gethead());
    int count = 0;
    for (const GridUnit* u = l.script->grid->Gethead().get(); u; ++count) {
        EXPECT_EQ(u->X, count);
        u = u->adjacentTiles ? (*u->adjacentTiles)[0] : nullptr;
    }
    EXPECT_EQ(count, n);
    l.root->Destroy(true);
}

TEST_F(GridClusterNode, MalformedOrMissingGridStoresNone) {
    struct Case {
        const char* name;
        std::optional<tools::Bytes> grid;
        const char* logged;
    };
    const Case cases[] = {
        {"reference to an unregistered key", test::Hex("08 01 1A 02 08 05"), "Unable to deserialize grid unit: "},
        {"new key out of sequence", test::Hex("1A 04 10 02 52 00"), "Unable to deserialize grid unit: "},
        {"truncated envelope", test::Hex("08 01 1A 0C 10 01"), "Unable to deserialize grid unit: "},
        {"no serializedRepresentation child", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        auto l = LoadGrid(c.grid);
        ASSERT_TRUE(l.script);
        EXPECT_EQ(l.script->grid, nullptr);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

TEST_F(GridClusterNode, ArrayItemGoesIntoTheCurrentSlot) {
    test::RegisterTestTypes();
    QcfContentBuilder b;
    const auto stage = b.AddObject(b.Root(), "Stage");
    const auto holder = b.AddScript(stage, "GridHolder");
    const auto clusters = b.AddCollection(holder, "GridCluster", "qv", "clusters", 3);
    b.AddGridCluster(clusters, "", test::Hex("08 07"), true);
    b.AddGridCluster(clusters, "", test::Hex("1A 02 08 09"), true);  // does not decode: the slot stays empty
    b.AddGridCluster(clusters, "", test::Hex("08 08"), true);
    auto root = QCFFileLoader::LoadBytes(std::make_shared<const tools::Bytes>(b.Build()), QCFResourceType::ALL,
                                         false, true);
    auto* grid = root->GetSceneObject()->GetComponent<test::GridHolder>();
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->clusters.size(), 3u);
    ASSERT_TRUE(grid->clusters[0] && grid->clusters[2]);
    EXPECT_EQ(grid->clusters[0]->Gethead()->X, 7);
    EXPECT_EQ(grid->clusters[1], nullptr);
    EXPECT_EQ(grid->clusters[2]->Gethead()->X, 8);
    root->Destroy(true);
}

TEST(GenerateGridThread, RunsOnAWorkerWithAtLeastFourMebibytesOfStack) {
    std::size_t stack = 0;
    bool otherThread = false;
    const auto caller = std::this_thread::get_id();
    EXPECT_TRUE(EngineGridClusterNode::GenerateGridThread([&] {
        pthread_attr_t attr;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        otherThread = std::this_thread::get_id() != caller;
    }));
    EXPECT_TRUE(otherThread);
    EXPECT_GE(stack, EngineGridClusterNode::GridStackBytes);
}

TEST(GenerateGridThread, AFailingJobStillEndsTheWait) {
    engine::LogCapture log;
    EXPECT_TRUE(EngineGridClusterNode::GenerateGridThread([] { throw std::runtime_error("broken grid"); }));
    EXPECT_TRUE(log.Contains("broken grid"));
}

TEST(GenerateGridThread, TimeLimitEndsTheWaitAndAbandonsTheJob) {
    EngineGridClusterNode::ReapAbandonedJobs(true);
    engine::LogCapture log;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    const bool inTime = EngineGridClusterNode::GenerateGridThread(
        [finished, release] {
            while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            finished->store(true);
        },
        std::chrono::milliseconds(50));
    EXPECT_FALSE(inTime);
    EXPECT_FALSE(finished->load()) << "the caller returned while the job was still running";
    EXPECT_TRUE(log.Contains("Failed to deserialize grid!"));
    release->store(true);
    EXPECT_EQ(EngineGridClusterNode::ReapAbandonedJobs(true), 1u);
    EXPECT_TRUE(finished->load());
}

TEST(GenerateGridThread, AbandonedDecodeLeavesTheNodeAndItsFieldAlone) {
    // A decode that outlives its caller writes only into what the job owns; the node's data stays valid.
    auto bytes = std::make_shared<const tools::Bytes>(test::Hex("08 01 10 02"));
    auto head = std::make_shared<std::shared_ptr<GridUnit>>();
    auto release = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(EngineGridClusterNode::GenerateGridThread(
        [bytes, head, release] {
            while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            *head = QuorvaneAOTSerializer::DeserializeGrid(*bytes);
        },
        std::chrono::milliseconds(10)));
    release->store(true);
    EngineGridClusterNode::ReapAbandonedJobs(true);
    ASSERT_TRUE(*head);
    EXPECT_EQ((*head)->Y, 2);
}

} // namespace
} // namespace qv
