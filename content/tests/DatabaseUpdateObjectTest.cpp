// Database updates: batches, the priority gate, frame pacing, unchanged files, handlers,
// progress, and commands that fail or end without reporting.
#include "DatabaseTestUtil.h"

#include "engine/Log.h"

namespace qv::test {
namespace {

class UpdateTest : public DatabaseFixture {
protected:
    std::shared_ptr<Request> request = std::make_shared<Request>();
    CommandLog log;
    std::vector<float> progress;
    std::vector<bool> ready;

    // Highest commands enter with priority 4 and are counted in PrioritizedJobs, the others enter
    // with 2. The checksum defaults to 1, so pushing an id again after it was stored needs another
    // checksum if it is to run again.
    void Push(const std::string& id, LoadPriority priority, int steps = 1, Outcome outcome = Outcome::Report,
              std::uint32_t crc = 1) {
        request->PushExternalContentLoadCommand(std::make_shared<ScriptedCommand>(id, crc, priority, &log, steps, outcome),
                                                priority == LoadPriority::Highest ? 4 : 2);
        if (priority == LoadPriority::Highest) ++request->PrioritizedJobs;
    }
    // Queues the update and also returns it, so a test can register handlers before the first
    // frame runs. The callbacks write into this fixture's vectors.
    std::shared_ptr<Update> Queue(int maxJobs = 64) {
        auto update = std::make_shared<Update>(
            request, [this](float p) { progress.push_back(p); }, [this](bool ok) { ready.push_back(ok); }, maxJobs, false);
        db->UpdateDatabase(update);
        return update;
    }
};

// With no commands there is no step to measure, so progress stays silent while the ready callback
// and the completion still come, both within the first frame. Idleness is looked at one frame
// later.
TEST_F(UpdateTest, EmptyRequestEndsInTheSameFrame) {
    auto update = Queue();
    EXPECT_TRUE(db->IsLoadingContent());
    Frames(1);
    EXPECT_EQ(ready, std::vector<bool>{true});
    EXPECT_EQ(db->completions, 1);
    EXPECT_TRUE(progress.empty());
    Frames(1);
    EXPECT_FALSE(db->IsLoadingContent());
}

// The highest commands are pushed last and take three steps, yet must start first. The limit of 64
// has room for all 23 commands, so it is the priority gate and not the job limit that holds the
// normal ones back. They may start in the same frame in which the last highest one ends.
TEST_F(UpdateTest, HighestCommandsFormTheFirstBatchAlone) {
    for (int i = 0; i < 20; ++i) Push("n" + std::to_string(i), LoadPriority::Normal);
    for (int i = 0; i < 3; ++i) Push("h" + std::to_string(i), LoadPriority::Highest, 3);
    Queue(64);
    ASSERT_TRUE(RunUntilIdle());
    const auto started = log.Started();
    ASSERT_EQ(started.size(), 23u);
    EXPECT_EQ(std::vector<std::string>(started.begin(), started.begin() + 3), (std::vector<std::string>{"h0", "h1", "h2"}));
    std::int64_t lastHighestEnd = 0;
    for (int i = 0; i < 3; ++i) lastHighestEnd = std::max(lastHighestEnd, log.EndFrame("h" + std::to_string(i)));
    for (int i = 0; i < 20; ++i) EXPECT_GE(log.StartFrame("n" + std::to_string(i)), lastHighestEnd) << i;
    EXPECT_EQ(db->AvailableContent.size(), 23u);
    EXPECT_EQ(db->completions, 1);
}

// Jobs of three steps overlap, so the peak must equal the limit exactly: reached, but not passed.
// With 16, the 40 jobs cannot all run together.
TEST_F(UpdateTest, BatchesRespectTheJobLimit) {
    for (int limit : {1, 4, 16}) {
        request = std::make_shared<Request>();
        log = CommandLog{};
        // The limit is part of the id because the database keeps the records of earlier rounds; a
        // repeated id with the same checksum would count as unchanged and not start.
        for (int i = 0; i < 40; ++i) Push("job" + std::to_string(limit) + "." + std::to_string(i), LoadPriority::Normal, 3);
        Queue(limit);
        ASSERT_TRUE(RunUntilIdle(1000)) << limit;
        EXPECT_EQ(log.mostRunning, limit) << limit;
        EXPECT_EQ(log.Started().size(), 40u);
    }
}

// All 100 jobs fit the limit and end in one step, so only the pacing of completions shows: 1, then
// 30 more per frame up to 91, then the remaining 9.
TEST_F(UpdateTest, QuickJobsCompleteOneThenThirtyPerFrame) {
    for (int i = 0; i < 100; ++i) Push("q" + std::to_string(i), LoadPriority::Normal);
    Queue(100);
    std::vector<std::size_t> storedPerFrame;
    for (int f = 0; f < 6; ++f) {
        Frames();
        storedPerFrame.push_back(db->AvailableContent.size());
    }
    EXPECT_EQ(storedPerFrame, (std::vector<std::size_t>{1, 31, 61, 91, 100, 100}));
}

// Five ids cover the ways a handler is answered: unchanged, replaced, reported without a record,
// ended without a report, and an id for which the request has no command.
TEST_F(UpdateTest, UnchangedFilesAreNotLoadedAgainAndHandlersAreAnswered) {
    db->AddContentToDatabase("same", std::make_shared<TestRecord>("same", 7));
    db->AddContentToDatabase("changed", std::make_shared<TestRecord>("changed", 7));
    Push("same", LoadPriority::Normal, 1, Outcome::Report, 7);
    Push("changed", LoadPriority::Normal, 1, Outcome::Report, 8);
    Push("failed", LoadPriority::Normal, 1, Outcome::ReportNull);
    Push("silent", LoadPriority::Normal, 1, Outcome::ReportNothing);
    auto update = Queue();
    struct Answer {
        std::string id;
        bool hasRecord;
        bool success;
    };
    std::vector<Answer> answers;
    for (const char* id : {"same", "changed", "failed", "silent", "stranger"}) {
        // Registered before any frame has run, so no command can finish ahead of its handler.
        update->RegisterHandler(id, [&](const std::string& i, ContentBase* r, bool ok) { answers.push_back({i, r != nullptr, ok}); });
    }
    ASSERT_TRUE(RunUntilIdle());
    // The unchanged id is not started, yet its handler gets the stored record and success.
    EXPECT_EQ(log.StartFrame("same"), -1) << "no job for an unchanged file";
    EXPECT_EQ(db->GetContentData("changed")->CRC32Checksum, 8u);
    ASSERT_EQ(answers.size(), 5u);
    std::map<std::string, std::pair<bool, bool>> byId;
    for (const auto& a : answers) byId[a.id] = {a.hasRecord, a.success};
    EXPECT_EQ(byId["same"], std::make_pair(true, true));
    EXPECT_EQ(byId["changed"], std::make_pair(true, true));
    EXPECT_EQ(byId["failed"], std::make_pair(false, false));
    EXPECT_EQ(byId["silent"], std::make_pair(false, false));
    EXPECT_EQ(byId["stranger"], std::make_pair(false, false));
    EXPECT_TRUE(answers[3].id == "silent" || answers[4].id == "silent") << "unanswered ones come at the end";
    ASSERT_EQ(progress.size(), 3u) << "a command that reports nothing does not move the progress";
    // Three of four commands moved the progress: the skipped one, the changed one and the one that
    // reported null. 3 / 4 = 0.75, so a finished update need not reach 1.
    EXPECT_FLOAT_EQ(progress.back(), 0.75f);
    EXPECT_EQ(ready, std::vector<bool>{true});
}

// Normal commands wait for the highest ones, so one that ends silently must still be counted as
// ended, or the five normal ones would not start. Six records are stored: the loud one and the
// five normal ones.
TEST_F(UpdateTest, HighestCommandWithoutReportReleasesTheGate) {
    Push("quiet", LoadPriority::Highest, 2, Outcome::ReportNothing);
    Push("loud", LoadPriority::Highest, 1);
    for (int i = 0; i < 5; ++i) Push("n" + std::to_string(i), LoadPriority::Normal);
    engine::LogCapture capture;
    Queue();
    ASSERT_TRUE(RunUntilIdle(50)) << "the update does not wait for ever";
    EXPECT_EQ(db->AvailableContent.size(), 6u);
    EXPECT_TRUE(capture.Contains("ended without reporting"));
    EXPECT_EQ(db->completions, 1);
}

// One throwing command sits behind the gate and one in the normal batch. Neither stops the record
// of the third from being stored, and the update still answers true: that value does not tell
// whether every load succeeded.
TEST_F(UpdateTest, AnErrorEscapingAJobIsReportedAndTheJobEnds) {
    Push("throws-highest", LoadPriority::Highest, 2, Outcome::Throw);
    Push("throws", LoadPriority::Normal, 1, Outcome::Throw);
    Push("fine", LoadPriority::Normal);
    engine::LogCapture capture;
    Queue();
    ASSERT_TRUE(RunUntilIdle(50));
    EXPECT_TRUE(capture.Contains("[DatabaseUpdateObject] Load of throws failed: broken container"));
    EXPECT_TRUE(capture.Contains("Load of throws-highest failed"));
    EXPECT_NE(db->GetContentData("fine"), nullptr);
    EXPECT_EQ(ready, std::vector<bool>{true});

    // The database keeps running updates afterwards.
    request = std::make_shared<Request>();
    Push("later", LoadPriority::Normal);
    Queue();
    ASSERT_TRUE(RunUntilIdle(50));
    EXPECT_NE(db->GetContentData("later"), nullptr);
}

TEST_F(UpdateTest, UpdatesRunOneAfterAnotherAndWaitWhileUnloading) {
    Push("first", LoadPriority::Normal, 3);
    Queue();
    auto second = std::make_shared<Request>();
    second->PushExternalContentLoadCommand(std::make_shared<ScriptedCommand>("second", 1, LoadPriority::Normal, &log), 2);
    // An update takes null callbacks; its end then shows only in the completion count.
    db->UpdateDatabase(std::make_shared<Update>(second, nullptr, nullptr, 4, false));
    // Set before the first frame, while both updates are still queued. The ten frames would be
    // enough for the first command, which needs three steps, so an empty log shows that the flag
    // held it back.
    db->IsUnloadingContent = true;
    Frames(10);
    EXPECT_TRUE(log.Started().empty()) << "no update starts while unloading";
    db->IsUnloadingContent = false;
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(log.Started(), (std::vector<std::string>{"first", "second"}));
    EXPECT_GE(log.StartFrame("second"), log.EndFrame("first"));
    EXPECT_EQ(db->completions, 2);
}

} // namespace
} // namespace qv::test
