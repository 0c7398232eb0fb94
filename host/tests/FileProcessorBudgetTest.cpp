// The per-frame budgets of the resource server, driven frame by frame.
#include "FileProcessorTestSupport.h"

#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Scene.h"

#include <algorithm>

namespace qv::testing {
namespace {

// Drives one started FileProcessor by hand: Queue puts FakeResponses straight into it,
// stepper.Step runs frames, and the counters show how many have been answered so far. No page or
// kit thread takes part, so the counts after a given number of frames are exact. The loop is built
// from scene and the stepper from loop, so these members must keep their declaration order.
class ResourceBudgetTest : public ::testing::Test {
protected:
    ResourceBudgetTest() : loop(scene), stepper(loop) {
        server = scene.CreateObject("UICamera")->AddComponent<FileProcessor>(data.PageSettings(), data.Sources());
        server->RegisterProcessors();
        server->StartProcessing();
    }
    ~ResourceBudgetTest() override { loop.Quit(); }

    // Returns the responses in the order they were added; the shared pointers keep them readable
    // after the server has finished with them.
    std::vector<std::shared_ptr<FakeResponse>> Queue(const std::string& url, int count) {
        std::vector<std::shared_ptr<FakeResponse>> queued;
        for (int i = 0; i < count; ++i) {
            queued.push_back(std::make_shared<FakeResponse>(url));
            server->AddResponse(queued.back());
        }
        return queued;
    }
    static int Answered(const std::vector<std::shared_ptr<FakeResponse>>& responses) {
        return static_cast<int>(std::count_if(responses.begin(), responses.end(), [](const auto& r) { return r->Answered(); }));
    }
    // Demands exactly one success, so a response that failed or was told of success twice drops
    // out of this count.
    static int Succeeded(const std::vector<std::shared_ptr<FakeResponse>>& responses) {
        return static_cast<int>(std::count_if(responses.begin(), responses.end(), [](const auto& r) { return r->successes == 1; }));
    }

    static constexpr const char* kPageFile = "qvui://UserInterface/styles/app.css";
    static constexpr const char* kThumbnail = "qvui://UserInterface/characterThumb/v7_abc.png";

    ServerData data;
    engine::Scene scene;
    engine::Loop loop;
    engine::FrameStepper stepper;
    FileProcessor* server = nullptr;
};

TEST_F(ResourceBudgetTest, APassTakesThirtyTwoRequestsPerCore) {
    // The expected counts are multiples of the machine's own budget. With four cores it is 128, so
    // 263 requests are answered as 128, 128 and 7 over three frames.
    const int budget = 32 * ResourceProcessorBase::ProcessorCount();
    for (const auto& processor : server->ProcessorQueues()) EXPECT_EQ(processor->MaxSimultaneousResponses(), budget);

    const auto pageFiles = Queue(kPageFile, 2 * budget + 7);
    EXPECT_EQ(server->ProcessorFor(ResponseTypes::STATIC_UI_ASSETS)->GetActiveResourceCount(), 2 * budget + 7);
    stepper.Step(1);
    EXPECT_EQ(Answered(pageFiles), budget);
    EXPECT_EQ(server->ProcessorFor(ResponseTypes::STATIC_UI_ASSETS)->NumberOfActiveResponses(), budget);
    stepper.Step(1);
    EXPECT_EQ(Answered(pageFiles), 2 * budget);
    stepper.Step(1);
    EXPECT_EQ(Succeeded(pageFiles), 2 * budget + 7);
    // Answered in arrival order.
    for (const auto& r : pageFiles) EXPECT_EQ(r->body, ReadAll(kPageFixture / "styles/app.css"));
}

TEST_F(ResourceBudgetTest, WithFourCoresAFrameAnswers128PageFilesAnd256Thumbnails) {
    // A fixed budget of 128 makes the expected numbers the same on every machine. Thumbnails go
    // 256 and then the remaining 44; page files go 128, 128 and 44.
    server->ProcessorFor(ResponseTypes::STATIC_UI_ASSETS)->SetMaxSimulatenousResponses(32 * 4);
    server->ProcessorFor(ResponseTypes::CHARACTER_THUMBNAIL)->SetMaxSimulatenousResponses(32 * 4);
    const auto pageFiles = Queue(kPageFile, 300);
    const auto thumbnails = Queue(kThumbnail, 300);
    stepper.Step(1);
    EXPECT_EQ(Answered(pageFiles), 128);
    EXPECT_EQ(Answered(thumbnails), 256);  // registered for two kinds: two passes a frame
    stepper.Step(1);
    EXPECT_EQ(Answered(pageFiles), 256);
    EXPECT_EQ(Succeeded(thumbnails), 300);
    stepper.Step(1);
    EXPECT_EQ(Succeeded(pageFiles), 300);
}

TEST_F(ResourceBudgetTest, ANonPositiveBudgetAnswersNothing) {
    // A budget of 0 or -1 holds requests back without dropping them: once it is raised to 1, three
    // frames answer the three waiting ones. The queue is then empty, so the second value starts
    // afresh.
    for (int budget : {0, -1}) {
        server->ProcessorFor(ResponseTypes::STATIC_UI_ASSETS)->SetMaxSimulatenousResponses(budget);
        const auto pageFiles = Queue(kPageFile, 3);
        stepper.Step(3);
        EXPECT_EQ(Answered(pageFiles), 0) << budget;
        server->ProcessorFor(ResponseTypes::STATIC_UI_ASSETS)->SetMaxSimulatenousResponses(1);
        stepper.Step(3);
        EXPECT_EQ(Answered(pageFiles), 3) << budget;
    }
}

TEST_F(ResourceBudgetTest, ThumbnailPassesWaitWhileALibraryIsListing) {
    // Either library alone must hold back the thumbnails. The queued addresses are character
    // thumbnails, yet they also wait while only the manuscripts are listing, because one processor
    // serves both kinds.
    for (bool manuscriptsListing : {true, false}) {
        data.manuscripts.listing = manuscriptsListing;
        data.characters.listing = !manuscriptsListing;
        const auto thumbnails = Queue(kThumbnail, 5);
        const auto pageFiles = Queue(kPageFile, 5);
        stepper.Step(4);
        EXPECT_EQ(Answered(thumbnails), 0);
        EXPECT_EQ(server->ProcessorFor(ResponseTypes::MANUSCRIPT_THUMBNAIL)->GetActiveResourceCount(), 5);
        EXPECT_EQ(Succeeded(pageFiles), 5);  // other kinds go on
        data.manuscripts.listing = false;
        data.characters.listing = false;
        stepper.Step(1);
        EXPECT_EQ(Succeeded(thumbnails), 5);
    }
}

TEST_F(ResourceBudgetTest, IconsNeverWaitForAFrame) {
    auto icons = server->ProcessorFor(ResponseTypes::CC_ICON);
    // With a budget of one, 40 queued icons would need many frames. No Step is called here, so all
    // 40 successes must come from inside AddResponse.
    icons->SetMaxSimulatenousResponses(1);
    const auto answered = Queue("qvui://UserInterface/type=CCVariationIcon&item=hat01&variation=red.svg", 40);
    EXPECT_EQ(Succeeded(answered), 40);
    EXPECT_EQ(icons->GetActiveResourceCount(), 0);
    for (const auto& r : answered) {
        EXPECT_EQ(r->mimeType, "image/svg+xml");
        EXPECT_EQ(r->cacheTime, 60);
    }
}

} // namespace
} // namespace qv::testing
