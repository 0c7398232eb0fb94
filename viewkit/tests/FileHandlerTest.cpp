/*
 * Checks how requests for files reach a FileHandler and how its answers travel back. TestHandler
 * answers inside ReadFile or, when deferred, keeps the response until the test calls AnswerKept on
 * its own thread. FileHandlerTest asks through the fake page and ServedKit through HTTP on the
 * kit's port. In the deferred tests the request waits on a future while PumpUntil runs the kit;
 * waiting for the result before answering would block the test.
 */
#include "TestClient.h"
#include "TestUtil.h"

#include <deque>
#include <future>
#include <mutex>

namespace viewkit::testing {
namespace {

// Answers at once, or keeps requests for the test to answer later on the main thread.
class TestHandler : public FileHandler {
public:
    // The tests set this before they send a request, because ReadFile looks at it on another
    // thread.
    bool deferred = false;
    std::vector<std::string> urls;
    std::thread::id thread;

    void ReadFile(const std::string& url, std::shared_ptr<ResourceResponse> response) override
    {
        std::lock_guard lock(mutex);
        urls.push_back(url);
        thread = std::this_thread::get_id();
        if (deferred) {
            kept.push_back(std::move(response));
            return;
        }
        Answer(*response);
    }

    // Uses no members, so it works both from ReadFile, which holds the mutex, and from AnswerKept,
    // which has let it go.
    static void Answer(ResourceResponse& r)
    {
        if (r.SourceURL().find("missing") != std::string::npos) {
            r.SignalFailure();
            return;
        }
        const std::string body = "body of " + r.SourceURL();
        r.SetMimeType("text/css");
        r.SetCacheTime(600);
        r.SetBody(body.data(), body.size());
        r.SignalSuccess();
        r.SignalFailure(); // a second answer changes nothing
    }

    // Returns how many it answered, so a test can call it again and again until a request has
    // arrived. The list is taken out under the lock and answered outside it.
    std::size_t AnswerKept()
    {
        std::deque<std::shared_ptr<ResourceResponse>> now;
        {
            std::lock_guard lock(mutex);
            now.swap(kept);
        }
        for (auto& r : now) Answer(*r);
        return now.size();
    }

    std::mutex mutex;
    std::deque<std::shared_ptr<ResourceResponse>> kept;
};

struct FileHandlerTest : PageFixture {
    void SetUp() override
    {
        PageFixture::SetUp();
        // The factory keeps its own shared pointer to the test's handler, so settings and records
        // made on either side are seen by the other.
        kit.SetFileHandlerFactory([h = handler] { return h; });
    }
    std::shared_ptr<TestHandler> handler = std::make_shared<TestHandler>();
};

TEST_F(FileHandlerTest, AnswersSyncAndDeferredWithBodyTypeAndCacheTime)
{
    for (bool deferred : {false, true}) {
        handler->deferred = deferred;
        auto future = page.RequestResource("qvui://UserInterface/app.css");
        if (deferred) {
            // The request comes at an unknown moment, so each pass tries to answer it. The wait
            // also ends when the future is ready by another way, and the checks below then show
            // what was wrong with that answer.
            ASSERT_TRUE(PumpUntil(kit, [&] { return handler->AnswerKept() > 0 || future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
        }
        const ResourceAnswer a = future.get();
        EXPECT_TRUE(a.success);
        EXPECT_EQ(a.mimeType, "text/css");
        EXPECT_EQ(a.cacheSeconds, 600);
        EXPECT_EQ(a.body, "body of qvui://UserInterface/app.css");
        EXPECT_NE(handler->thread, std::this_thread::get_id()) << "requests come from another thread";
    }
}

TEST_F(FileHandlerTest, FailuresDroppedResponsesAndAMissingHandlerFail)
{
    auto failed = page.Fetch("qvui://UserInterface/missing.png");
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->success);
    EXPECT_TRUE(failed->body.empty());

    handler->deferred = true;
    auto dropped = page.RequestResource("qvui://UserInterface/x.css");
    // The response must have been kept before it is thrown away; clearing too early would leave
    // the request waiting in the list.
    ASSERT_TRUE(PumpUntil(kit, [&] { std::lock_guard l(handler->mutex); return !handler->kept.empty(); }));
    {
        std::lock_guard lock(handler->mutex);
        // Drops the handler's reference without any signal. The request has to end as a failure
        // then, or get() below would wait forever.
        handler->kept.clear();
    }
    EXPECT_FALSE(dropped.get().success);

    kit.SetFileHandlerFactory(nullptr);
    auto none = page.Fetch("qvui://UserInterface/app.css");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->success);
}

// Has no page, only a started kit, and sends real HTTP requests to its port.
class ServedKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kit.Start());
        kit.Update();
        kit.SetFileHandlerFactory([h = handler] { return h; });
    }
    // A target under the run's secret path segment.
    std::string At(const std::string& target) const { return "/" + kit.Token() + target; }
    ViewKit kit;
    std::shared_ptr<TestHandler> handler = std::make_shared<TestHandler>();
};

TEST_F(ServedKit, HttpRequestsReachTheHandlerInThePageSchemeAndCarryItsAnswer)
{
    const auto ok = Get(kit.Port(), At("/UserInterface/styles/app.css?v=2&qvview=1"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.headers.at("Content-Type"), "text/css");
    EXPECT_EQ(ok.headers.at("Cache-Control"), "private, max-age=600");
    // The body repeats the address the handler was given: v=2 is passed on, qvview=1 is not.
    EXPECT_EQ(ok.body, "body of qvui://UserInterface/styles/app.css?v=2");
    // The token is in the path of these addresses, and no-referrer keeps a browser from passing
    // the path on to other sites.
    EXPECT_EQ(ok.headers.at("Referrer-Policy"), "no-referrer");

    const auto missing = Get(kit.Port(), At("/UserInterface/missing.png"));
    EXPECT_EQ(missing.status, 404);
}

TEST_F(ServedKit, ADeferredAnswerFromTheMainThreadCompletesTheHttpRequest)
{
    handler->deferred = true;
    // Get blocks until the reply is there, so it runs on its own thread while this one pumps the
    // kit and answers.
    auto reply = std::async(std::launch::async, [&] { return Get(kit.Port(), At("/UserInterface/a.css")); });
    ASSERT_TRUE(PumpUntil(kit, [&] { return handler->AnswerKept() > 0; }));
    const auto r = reply.get();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "body of qvui://UserInterface/a.css");
}

TEST_F(ServedKit, ClearCacheMarksTheNextPageLoadAndCallsBack)
{
    int cleared = 0;
    kit.SetCacheClearedCallback([&] { ++cleared; });
    kit.ClearCache();
    kit.Update();
    EXPECT_EQ(cleared, 1);
    // Marks the request as a page load, the kind that carries the order to clear. The first load
    // uses the mark up, so the second must not have the header.
    const Headers doc{{"Sec-Fetch-Dest", "document"}};
    const auto first = Get(kit.Port(), At("/UserInterface/index.html"), doc);
    EXPECT_EQ(first.headers.count("Clear-Site-Data"), 1u);
    const auto second = Get(kit.Port(), At("/UserInterface/index.html"), doc);
    EXPECT_EQ(second.headers.count("Clear-Site-Data"), 0u);
}

} // namespace
} // namespace viewkit::testing
