// The resource server as the view kit's file handler: sorting, answers, refusals, threads.
#include "FileProcessorTestSupport.h"

#include "host/resources/CaptureThumbnailProcessor.h"
#include "host/resources/CharacterCreatorSVGProcessor.h"
#include "host/files/MobileUIFileHandler.h"
#include "host/resources/ThumbnailAssetProcessor.h"

#include "engine/FrameStepper.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <chrono>
#include <future>

namespace qv::testing {
namespace {

using namespace std::chrono_literals;

viewkit::ViewKit::Options InProcessKit() {
    viewkit::ViewKit::Options o;
    o.serve = false;
    return o;
}

// A kit without sockets, a scene with the resource server installed as the kit's file handler,
// and a page that requests resources from its own threads.
class ResourceServerTest : public ::testing::Test {
protected:
    // The factory captures its own shared pointer and hands out the same handler whenever it is
    // asked. StartProcessing is left to the tests, so that one of them can look at requests that
    // arrive before it.
    ResourceServerTest() : kit(InProcessKit()), loop(scene), stepper(loop), page(kit) {
        kit.Start();
        server = scene.CreateObject("UICamera")->AddComponent<FileProcessor>(data.PageSettings(), data.Sources());
        server->RegisterProcessors();
        handler = server->CreateMobileFileHandler();
        kit.SetFileHandlerFactory([h = handler] { return h; });
    }
    // Takes the handler factory away from the kit first, so that it hands out the server's handler
    // no more while the loop quits and the kit shuts down.
    ~ResourceServerTest() override {
        kit.SetFileHandlerFactory(nullptr);
        loop.Quit();
        kit.Shutdown();
    }

    // Requests the address and runs frames until it is answered.
    std::optional<viewkit::ResourceAnswer> Fetch(const std::string& url, int maxFrames = 2000) {
        std::future<viewkit::ResourceAnswer> answer = page.RequestResource(url);
        // The request comes from a page thread and may reach the queue after any frame, so waiting
        // and stepping alternate. The wait comes first, which lets an answer that needs no frame
        // return without one. With the default limit the waits add up to about two seconds; an
        // empty result then means no answer at all, which differs from an answer with success
        // false.
        for (int i = 0; i < maxFrames; ++i) {
            if (answer.wait_for(1ms) == std::future_status::ready) return answer.get();
            stepper.Step(1);
        }
        return std::nullopt;
    }

    // The declaration order carries the lifetimes: data is destroyed after the scene whose server
    // was built from its sources, and page, which is built from kit, is destroyed before it.
    ServerData data;
    viewkit::ViewKit kit;
    engine::Scene scene;
    engine::Loop loop;
    engine::FrameStepper stepper;
    viewkit::FakePage page;
    FileProcessor* server = nullptr;
    std::shared_ptr<viewkit::FileHandler> handler;
};

// KindOf tests the markers in a fixed order and ignores their position in the address. In
// type=CCVoiceIcon&item=CCVariationIcon.svg the voice marker stands first, yet the result is
// CC_VARIATION_ICON because that marker is tested earlier. An address with no marker, the empty
// one included, counts as a page file.
TEST(FileProcessorSortingTest, TheFirstMarkerFoundDecidesTheKind) {
    const struct {
        const char* url;
        ResponseTypes kind;
    } cases[] = {
        {"qvui://UserInterface/manuscriptThumb/abc.png", ResponseTypes::MANUSCRIPT_THUMBNAIL},
        {"qvui://UserInterface/characterThumb/v7_abc.png", ResponseTypes::CHARACTER_THUMBNAIL},
        {"qvui://UserInterface/type=CCMainIcon&item=a&variation=b.svg", ResponseTypes::CC_ICON},
        {"qvui://UserInterface/type=CCVariationIcon&item=a&variation=b.svg", ResponseTypes::CC_VARIATION_ICON},
        {"qvui://UserInterface/type=CCVoiceIcon&item=a&variation=b.svg", ResponseTypes::CC_VOICE_ICON},
        {"qvui://UserInterface/PreviewCapture/x.png", ResponseTypes::CAPTURE_THUMBNAIL},
        {"qvui://UserInterface/styles/app.css", ResponseTypes::STATIC_UI_ASSETS},
        {"", ResponseTypes::STATIC_UI_ASSETS},
        // Thumbnail markers are tested before the icon markers, wherever they stand.
        {"qvui://UserInterface/type=CCMainIcon/manuscriptThumb/abc.png", ResponseTypes::MANUSCRIPT_THUMBNAIL},
        {"qvui://UserInterface/PreviewCapture/characterThumb/a.png", ResponseTypes::CHARACTER_THUMBNAIL},
        {"qvui://UserInterface/type=CCVoiceIcon&item=CCVariationIcon.svg", ResponseTypes::CC_VARIATION_ICON},
        {"qvui://UserInterface/PreviewCapture/CCVoiceIcon.png", ResponseTypes::CC_VOICE_ICON},
        // Exact and case-sensitive, slashes included.
        {"qvui://UserInterface/ManuscriptThumb/abc.png", ResponseTypes::STATIC_UI_ASSETS},
        {"qvui://UserInterface/manuscriptThumbabc.png", ResponseTypes::STATIC_UI_ASSETS},
        {"qvui://UserInterface/ccmainicon.svg", ResponseTypes::STATIC_UI_ASSETS},
        {"qvui://UserInterface/UIAssets/app.css", ResponseTypes::STATIC_UI_ASSETS},
    };
    for (const auto& c : cases) EXPECT_EQ(FileProcessor::KindOf(c.url), c.kind) << c.url;
}

// The type comes from the text after the last dot of the last path segment, compared
// case-sensitively: a.min.js is a script, while dir.html/file has no extension. Names the lookup
// does not know, such as INDEX.HTML and d.json, become text/plain.
TEST(FileProcessorSortingTest, MimeTypesFollowTheExactExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"a/index.html", "text/html"}, {"app.css", "text/css"},      {"build/app.js", "text/javascript"},
        {"i.svg", "image/svg+xml"},    {"p.png", "image/png"},       {"f.otf", "application/octet-stream"},
        {"d.json", "text/plain"},      {"INDEX.HTML", "text/plain"}, {"noext", "text/plain"},
        {"", "text/plain"},            {"dir.html/file", "text/plain"}, {"a.min.js", "text/javascript"},
        {"film.mp4", "video/mp4"},     {"a.gif", "image/gif"},       {"film.MP4", "text/plain"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(ResourceProcessorBase::GetMimeType(path), type) << path;
}

TEST_F(ResourceServerTest, AnswersEveryKindWithBodyMimeTypeAndCacheTime) {
    server->StartProcessing();
    const std::string copy = data.PersistentCopy().string();
    const struct {
        // The spellings cover what is normalised before a page file is opened: query and fragment
        // are cut off, %2E is decoded, doubled slashes and ./ collapse, and the scheme ignores
        // case. Loopback http addresses with a port and file addresses inside the persistent copy
        // lead to the same files. The v7_ prefix of a character thumbnail may be left out.
        std::string url;
        // For icons the type follows the bytes, not the name: voice03 and voice04 are both
        // requested as .svg, but their bodies begin with the PNG and JPEG signatures and are
        // announced as such.
        std::string mimeType;
        // Seconds, by kind: 600 for page files, 300 for thumbnails, 60 for icons and 0 for
        // captures and films.
        int cacheTime;
        std::string body;
    } cases[] = {
        {"qvui://UserInterface/index.html", "text/html", 600, ReadAll(kPageFixture / "index.html")},
        {"qvui://UserInterface/styles/app.css", "text/css", 600, ReadAll(kPageFixture / "styles/app.css")},
        {"qvui://UserInterface/build/app.js?appVersion=1.3.0#top", "text/javascript", 600, ReadAll(kPageFixture / "build/app.js")},
        {"qvui://UserInterface/data.json", "text/plain", 600, ReadAll(kPageFixture / "data.json")},
        {"qvui://UserInterface/img/logo.png", "image/png", 600, ReadAll(kPageFixture / "img/logo.png")},
        {"qvui://UserInterface/fonts/face.otf", "application/octet-stream", 600, ReadAll(kPageFixture / "fonts/face.otf")},
        {"qvui://UserInterface/icon.svg", "image/svg+xml", 600, ReadAll(kPageFixture / "icon.svg")},
        {"qvui://UserInterface/sub/./page.html", "text/html", 600, ReadAll(kPageFixture / "sub/page.html")},
        {"qvui://UserInterface/styles//app%2Ecss", "text/css", 600, ReadAll(kPageFixture / "styles/app.css")},
        {"QVUI://UserInterface/index.html", "text/html", 600, ReadAll(kPageFixture / "index.html")},
        {"http://127.0.0.1:8123/index.html", "text/html", 600, ReadAll(kPageFixture / "index.html")},
        {"file://" + copy + "/styles/app.css", "text/css", 600, ReadAll(kPageFixture / "styles/app.css")},
        {"qvui://UserInterface/manuscriptThumb/abc.png?1234", "image/png", 300, "\x89PNG manuscript abc"},
        {"http://localhost:8123/manuscriptThumb/abc.png", "image/png", 300, "\x89PNG manuscript abc"},
        {"qvui://UserInterface/manuscriptThumb/template.welcome.png", "image/png", 300, "\x89PNG manuscript abc"},
        {"qvui://UserInterface/characterThumb/v7_abc.png", "image/png", 300, "\x89PNG character abc"},
        {"qvui://UserInterface/characterThumb/abc.png", "image/png", 300, "\x89PNG character abc"},
        {"qvui://UserInterface/PreviewCapture/" + ServerData::kCaptureId + ".png", "image/png", 0, "\x89PNG captured frame"},
        {"qvui://UserInterface/PreviewCapture/" + ServerData::kFilmId + ".mp4", "video/mp4", 0, "....ftypisom film"},
        {"qvui://UserInterface/type=CCVariationIcon&item=hat01&variation=red.svg", "image/svg+xml", 60,
         "<svg id=\"hat01-red-variation\"/>"},
        {"qvui://UserInterface/type=CCMainIcon&item=hat01&variation=red.svg", "image/svg+xml", 60, "<svg id=\"hat01-red-main\"/>"},
        {"qvui://UserInterface/type=CCVoiceIcon&item=voice02&variation=base.svg", "image/svg+xml", 60, "<svg id=\"voice02-main\"/>"},
        {"qvui://UserInterface/type=CCMainIcon&item=voice03&variation=base.svg", "image/png", 60,
         std::string("\x89PNG\r\n\x1a\n voice picture", 22)},
        {"qvui://UserInterface/type=CCMainIcon&item=voice04&variation=base.svg", "image/jpeg", 60, "\xff\xd8\xff\xe0 voice photo"},
        {"qvui://UserInterface/content/base/type=CCMainIcon&item=hat01&variation=red.svg?x=1", "image/svg+xml", 60,
         "<svg id=\"hat01-red-main\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto answer = Fetch(c.url);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->success);
        EXPECT_EQ(answer->mimeType, c.mimeType);
        EXPECT_EQ(answer->cacheSeconds, c.cacheTime);
        EXPECT_EQ(answer->body, c.body);
    }
    // Told of every stash the page has; the storage keeps what it does not release on delivery
    // (films).
    EXPECT_EQ(data.captures.delivered, (std::vector<std::string>{ServerData::kCaptureId, ServerData::kFilmId}))
        << "told once the page has it";
}

TEST_F(ResourceServerTest, RefusesTraversalOutOfRootOutsidePagesAndUnknownRecords) {
    server->StartProcessing();
    const std::string secret = (kUIFixtures / "secret.txt").string();
    const std::string copy = data.PersistentCopy().string();
    // Guards the list below: if the fixture were missing or empty, the requests for secret.txt
    // would fail for that reason and prove nothing.
    ASSERT_FALSE(ReadAll(secret).empty());
    // Paths may step up plainly or through %2e, %2f and %5c, so the check has to hold after
    // decoding. Others hide an absolute path behind a second slash, contain a zero byte or a
    // broken escape, or use a wrong scheme, host or root. The packaged folder is a wrong root here
    // because the persistent copy is in use. The outside addresses further down carry markers and
    // ids that the own page would get an answer for.
    const std::string refused[] = {
        "",
        "index.html",
        "qvui://UserInterface/../secret.txt",
        "qvui://UserInterface/%2e%2e/secret.txt",
        "qvui://UserInterface/..%2fsecret.txt",
        "qvui://UserInterface/sub/../../secret.txt",
        "qvui://UserInterface/sub/..%5c..%5csecret.txt",
        "qvui://UserInterface//etc/passwd",
        "qvui://UserInterface/%2Fetc%2Fpasswd",
        "qvui://UserInterface/index.html%00.png",
        "qvui://UserInterface/%zz.html",
        "qvui://UserInterface/",
        "qvui://UserInterface/sub",
        "qvui://UserInterface/missing.html",
        "qvui://UserInterface/empty.txt",
        "http://127.0.0.1:8123/../secret.txt",
        "file:///etc/passwd",
        "file://" + secret,
        "file://" + copy + "/../../../secret.txt",
        "file://" + kPageFixture.string() + "/index.html",  // the packaged folder is not the page folder in use
        "file://otherhost" + copy + "/index.html",
        "https://signin.example/index.html",
        "ftp://127.0.0.1/index.html",
        // Outside pages get no thumbnails, icons or captures.
        "https://signin.example/manuscriptThumb/abc.png",
        "http://signin.example/characterThumb/v7_abc.png",
        "file:///tmp/manuscriptThumb/abc.png",
        "https://signin.example/type=CCMainIcon&item=hat01&variation=red.svg",
        "http://signin.example/type=CCVariationIcon&item=hat01&variation=red.svg",
        "https://signin.example/PreviewCapture/" + ServerData::kCaptureId + ".png",
        // Ids that are no ids, and records nobody has.
        "qvui://UserInterface/manuscriptThumb/..%2f..%2fsecret.png",
        "qvui://UserInterface/manuscriptThumb/a%20b.png",
        "qvui://UserInterface/manuscriptThumb/...png",
        "qvui://UserInterface/manuscriptThumb/template..welcome.png",
        "qvui://UserInterface/manuscriptThumb/unknown.png",
        "qvui://UserInterface/manuscriptThumb/emptythumb.png",
        "qvui://UserInterface/characterThumb/v7_nobody.png",
        "qvui://UserInterface/characterThumb/v7_a.b.png",
        "qvui://UserInterface/PreviewCapture/nothing.png",
        "qvui://UserInterface/PreviewCapture/%2e%2e.png",
        "qvui://UserInterface/type=CCMainIcon&item=hat01.svg",
        "qvui://UserInterface/type=CCMainIcon&item=hat01&item=hat02&variation=red.svg",
        "qvui://UserInterface/type=Unknown&item=hat01&variation=CCMainIcon.svg",
        "qvui://UserInterface/type=CCMainIcon&item=nohat&variation=red.svg",
        "qvui://UserInterface/type=CCMainIcon&item=..%2f..&variation=red.svg",
        "qvui://UserInterface/type=CCMainIcon&item=hat01=x&variation=red.svg",
    };
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        const auto answer = Fetch(url);
        // A refusal still has to arrive as an answer; a request left hanging would come back from
        // Fetch without a value and stop the test.
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->success);
        EXPECT_TRUE(answer->body.empty());
    }
    // Nothing that could name a path reached a source.
    for (const auto& id : data.manuscripts.asked) EXPECT_TRUE(IsSafeResourceId(id)) << id;
    for (const auto& id : data.characters.asked) EXPECT_TRUE(IsSafeResourceId(id)) << id;
    for (const auto& id : data.captures.asked) EXPECT_TRUE(IsSafeResourceId(id)) << id;
    EXPECT_TRUE(data.captures.delivered.empty());
    for (const auto& [item, layer, variation] : data.icons.asked) {
        EXPECT_TRUE(IsSafeResourceId(item) && IsSafeResourceId(layer)) << item << " " << layer;
    }
    // Addresses without a variation, with two items, with an unknown type, with ..%2f.. or with a
    // second equals sign stop before the lookup, and so do the icons asked for from outside. The
    // nohat address is well formed, so it alone is looked up and fails there.
    EXPECT_EQ(data.icons.asked.size(), 1u);  // only the unknown item got as far as the catalogue
}

TEST_F(ResourceServerTest, ALinkInsideThePageFolderMayNotLeadOutOfIt) {
    server->StartProcessing();
    const auto copy = data.PersistentCopy();
    // The links go straight into the persistent copy, so this exercises the check made when a file
    // is requested, not the one made while copying. The second link is a folder: up/secret.txt has
    // no step up in its text, and only resolving the link shows that it leaves the root.
    std::filesystem::create_symlink(kUIFixtures / "secret.txt", copy / "leak.txt");
    std::filesystem::create_directory_symlink(kUIFixtures, copy / "up");
    for (const char* url : {"qvui://UserInterface/leak.txt", "qvui://UserInterface/up/secret.txt"}) {
        const auto answer = Fetch(url);
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->success) << url;
    }
    // The target stays inside the copy, so the file is served; being a link is no reason to
    // refuse.
    std::filesystem::create_symlink(copy / "index.html", copy / "alias.html");
    const auto inside = Fetch("qvui://UserInterface/alias.html");
    ASSERT_TRUE(inside.has_value());
    EXPECT_TRUE(inside->success);
    EXPECT_EQ(inside->body, ReadAll(kPageFixture / "index.html"));
}

TEST_F(ResourceServerTest, QueuedKindsWaitForProcessingWhileIconsAnswerAtOnceOnTheRequestingThread) {
    auto pageFile = page.RequestResource("qvui://UserInterface/index.html");
    auto thumbnail = page.RequestResource("qvui://UserInterface/manuscriptThumb/abc.png");
    // No frame runs: an icon is answered by the requesting thread itself.
    auto icon = page.RequestResource("qvui://UserInterface/type=CCMainIcon&item=hat01&variation=red.svg");
    ASSERT_EQ(icon.wait_for(5s), std::future_status::ready);
    const viewkit::ResourceAnswer iconAnswer = icon.get();
    EXPECT_TRUE(iconAnswer.success);
    EXPECT_EQ(iconAnswer.body, "<svg id=\"hat01-red-main\"/>");
    {
        // The fake catalogue is called on the requesting thread, so its list of thread ids is read
        // under its mutex.
        std::lock_guard lock(data.icons.mutex);
        ASSERT_EQ(data.icons.threads.size(), 1u);
        EXPECT_NE(data.icons.threads[0], std::this_thread::get_id());
    }

    // Frames alone must not answer queued kinds before StartProcessing. The short wait gives a
    // wrong answer time to show up; the second check needs no further waiting.
    for (int i = 0; i < 20; ++i) stepper.Step(1);
    EXPECT_EQ(pageFile.wait_for(10ms), std::future_status::timeout);
    EXPECT_EQ(thumbnail.wait_for(0ms), std::future_status::timeout);

    server->StartProcessing();
    // One frame is enough for both, because page files and thumbnails have separate processors,
    // each with its own pass.
    stepper.Step(1);
    ASSERT_EQ(pageFile.wait_for(1s), std::future_status::ready);
    ASSERT_EQ(thumbnail.wait_for(1s), std::future_status::ready);
    EXPECT_TRUE(pageFile.get().success);
    EXPECT_TRUE(thumbnail.get().success);
}

TEST_F(ResourceServerTest, AFailingProcessFailsItsRequestLogsItAndTheQueueGoesOn) {
    server->StartProcessing();
    data.manuscripts.throwFor = "abc";
    engine::LogCapture log;
    auto broken = std::make_shared<FakeResponse>("qvui://UserInterface/manuscriptThumb/abc.png");
    // One processor serves both thumbnail kinds, so this request waits behind the broken one. Its
    // success within the single frame shows that the exception fails one request and leaves the
    // queue working.
    auto next = std::make_shared<FakeResponse>("qvui://UserInterface/characterThumb/v7_abc.png");
    server->AddResponse(broken);
    server->AddResponse(next);
    stepper.Step(1);
    EXPECT_EQ(broken->failures, 1);
    EXPECT_EQ(broken->successes, 0);
    EXPECT_EQ(next->successes, 1);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              std::vector<std::string>{"Error Processor: ThumbnailAssetProcessor\nError Item: "
                                       "qvui://UserInterface/manuscriptThumb/abc.png\nError Message: library broke"});
}

TEST_F(ResourceServerTest, AGoneServerFailsLaterRequestsAtOnce) {
    server->StartProcessing();
    // Destroys the component at once, which leaves server dangling. From here on the test goes
    // through handler, which the fixture's shared pointer keeps alive.
    scene.DestroyImmediate(&server->GetObject());
    std::promise<viewkit::ResourceAnswer> done;
    auto response = std::make_shared<viewkit::ResourceResponse>(
        "qvui://UserInterface/index.html", [&done](viewkit::ResourceAnswer a) { done.set_value(std::move(a)); });
    // Runs on the test's own thread with no frame afterwards, so the callback must have been
    // called by the time ReadFile returns, and the zero wait below finds the future ready. Taking
    // the future after the value was set is allowed.
    handler->ReadFile(response->SourceURL(), response);
    auto answer = done.get_future();
    ASSERT_EQ(answer.wait_for(0ms), std::future_status::ready);
    EXPECT_FALSE(answer.get().success);
}

TEST(FileProcessorRegistrationTest, TheHostOrderGivesOnePassPerKindInRegistrationOrder) {
    ServerData data;
    FileProcessor server(data.PageSettings(), data.Sources());
    server.RegisterProcessors();
    server.StartProcessing();
    const auto pageFiles = server.ProcessorFor(ResponseTypes::STATIC_UI_ASSETS);
    const auto thumbnails = server.ProcessorFor(ResponseTypes::MANUSCRIPT_THUMBNAIL);
    const auto captures = server.ProcessorFor(ResponseTypes::CAPTURE_THUMBNAIL);
    const auto icons = server.ProcessorFor(ResponseTypes::CC_ICON);
    EXPECT_EQ(server.ProcessorFor(ResponseTypes::CHARACTER_THUMBNAIL), thumbnails);
    EXPECT_EQ(server.ProcessorFor(ResponseTypes::CC_VARIATION_ICON), icons);
    EXPECT_EQ(server.ProcessorFor(ResponseTypes::CC_VOICE_ICON), icons);
    // There is one entry per registered kind, so a processor that serves several kinds appears
    // several times: 1 for page files, 2 for thumbnails, 1 for captures and 3 for icons make 7.
    // The repeats matter because each entry is a pass per frame, which is how thumbnails get twice
    // the budget. Comparing shared pointers compares identity.
    EXPECT_EQ(server.ProcessorQueues(),
              (std::vector<std::shared_ptr<ResourceProcessorBase>>{pageFiles, thumbnails, thumbnails, captures, icons, icons, icons}));
    EXPECT_NE(dynamic_cast<StaticUIAssetsProcessor*>(pageFiles.get()), nullptr);
    EXPECT_NE(dynamic_cast<ThumbnailAssetProcessor*>(thumbnails.get()), nullptr);
    EXPECT_NE(dynamic_cast<CaptureThumbnailProcessor*>(captures.get()), nullptr);
    EXPECT_NE(dynamic_cast<CharacterCreatorSVGProcessor*>(icons.get()), nullptr);
    // Starting again does not double the passes.
    server.StartProcessing();
    EXPECT_EQ(server.ProcessorQueues().size(), 7u);
}

TEST(FileProcessorRegistrationTest, AKindRegisteredTwiceIsRefusedAndAnUnregisteredKindFailsAtOnce) {
    ServerData data;
    FileProcessor server(data.PageSettings(), data.Sources());
    EXPECT_TRUE(server.ProcessorQueues().empty());
    server.AddResourceProcessors(ResponseTypes::STATIC_UI_ASSETS, std::make_shared<StaticUIAssetsProcessor>(data.PageSettings()));
    // A separate processor object does not help: the kind itself may be registered only once.
    EXPECT_THROW(server.AddResourceProcessors(ResponseTypes::STATIC_UI_ASSETS,
                                              std::make_shared<StaticUIAssetsProcessor>(data.PageSettings())),
                 std::invalid_argument);
    auto thumbnail = std::make_shared<FakeResponse>("qvui://UserInterface/manuscriptThumb/abc.png");
    // No processor is registered for thumbnails and the server was not started, so the failure has
    // to be signalled inside AddResponse; no frame will follow to do it.
    server.AddResponse(thumbnail);
    EXPECT_EQ(thumbnail->failures, 1);
    EXPECT_TRUE(data.manuscripts.asked.empty());
}

TEST(MobileUIFileHandlerTest, TheWrapperForwardsToTheKitsResponseAndIgnoresAMissingType) {
    std::optional<viewkit::ResourceAnswer> answer;
    auto response = std::make_shared<viewkit::ResourceResponse>(
        "qvui://UserInterface/a.css", [&answer](viewkit::ResourceAnswer a) { answer = std::move(a); });
    WrappedResourceResponseMobile wrapped(response, "qvui://UserInterface/a.css");
    EXPECT_EQ(wrapped.SourceURL(), "qvui://UserInterface/a.css");
    wrapped.SetMimeType("text/css");
    // An empty type must leave text/css in place, as the answer below confirms.
    wrapped.SetMimeType("");
    wrapped.SetCacheTime(600);
    const std::string body = "p{}";
    // Despite its name, GetBuffer passes bytes on to the kit's response; it returns 0 here after
    // the whole body was taken.
    EXPECT_EQ(wrapped.GetBuffer(body.data(), body.size()), 0);
    wrapped.SignalSuccess();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->success);
    EXPECT_EQ(answer->mimeType, "text/css");
    EXPECT_EQ(answer->cacheSeconds, 600);
    EXPECT_EQ(answer->body, body);

    WrappedResourceResponseMobile empty(nullptr, "x");
    empty.SetMimeType("text/css");
    empty.SignalFailure();  // nothing to forward to, and no crash
}

// Parse lowers the scheme, keeps the host as written with its port, and cuts query and fragment
// from the path. IsOwnPage accepts the qvui page and plain http to a loopback host, in either case
// of letters. The host counts as a whole, so 127.0.0.1.evil.example is foreign although it begins
// like a loopback address; https to loopback and file addresses are not own pages either.
TEST(ResourceAddressTest, SplitsSchemeHostAndPathAndKnowsTheOwnPage) {
    const struct {
        const char* url;
        const char* scheme;
        const char* host;
        const char* path;
        bool own;
    } cases[] = {
        {"qvui://UserInterface/a/b.css?x=1#f", "qvui", "UserInterface", "/a/b.css", true},
        {"QVUI://UserInterface", "qvui", "UserInterface", "", true},
        {"http://127.0.0.1:9000/x", "http", "127.0.0.1:9000", "/x", true},
        {"http://LOCALHOST/x", "http", "LOCALHOST", "/x", true},
        {"http://[::1]:80/x", "http", "[::1]:80", "/x", true},
        {"http://127.0.0.1.evil.example/x", "http", "127.0.0.1.evil.example", "/x", false},
        {"https://127.0.0.1/x", "https", "127.0.0.1", "/x", false},
        {"file:///etc/passwd", "file", "", "/etc/passwd", false},
        {"file:/etc/passwd", "file", "", "/etc/passwd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto address = ResourceAddress::Parse(c.url);
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->scheme, c.scheme);
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->path, c.path);
        EXPECT_EQ(address->IsOwnPage(), c.own);
    }
    // Without a scheme there is no address: the first three have none, 1http starts with a digit,
    // which a scheme may not, and ://x has nothing before the colon.
    for (const char* bad : {"", "index.html", "/abs/path", "1http://x/", "://x"}) {
        EXPECT_FALSE(ResourceAddress::Parse(bad).has_value()) << bad;
    }
}

} // namespace
} // namespace qv::testing
