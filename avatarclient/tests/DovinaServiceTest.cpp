/*
 * Runs the avatar service client against a local peer that plays the platform, and checks
 * addresses, answers, caching and failures. The first tests need no peer: they set hosts by hand
 * and compare the built addresses, settings and cache keys. The fixture then starts a peer, points
 * the hosts at it and empties the stored preferences; its tests tell the peer what to answer, send
 * a request, wait for it and look at both the result and what the peer received. Hosts, handlers,
 * preferences and the response cache are shared by the whole process, so tests have to reset what
 * they touch.
 */
#include "avatarclient/web/CacheableTextDownloadHandler.h"
#include "avatarclient/web/DovinaCachableServiceRequest.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/web/DovinaService.h"
#include "avatarclient/web/DovinaServiceRequest.h"
#include "avatarclient/web/DovinaServiceRequestOf.h"
#include "engine/HttpRequest.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Polls as a routine would, once per "frame", for at most the given time.
bool Wait(DovinaServiceRequest& request, std::chrono::milliseconds limit = 10s) {
    // Polling is not passive: keepWaiting() is also what carries a request to its completion,
    // including its handlers. It is asked before the clock is read, so a request that is already
    // finished returns true whatever the limit. A false result means the time ran out, not that
    // the request failed.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (request.keepWaiting()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The raw request has no completion step of its own here, so only IsDone() is asked. It has to be
// sent by the caller first, and true says nothing about the status: a 404 or 500 is done as well.
bool Wait(engine::HttpRequest& request, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!request.IsDone()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The reset comes first because it drops the hosts an earlier test may have set. Callers have to
// set their hosts after this call, or they would lose them again.
void FixedIdentity() {
    DovinaService::ResetSettings();
    DovinaService::SetLanguage("English");
    DovinaService::SetVersion("1.3.0");
}

TEST(DovinaService, AddressesFollowTheirFormats) {
    FixedIdentity();
    // The trailing slash is deliberate: the expected addresses have a single slash after the host,
    // so the setter or the builder has to drop this one.
    DovinaService::SetAssetHost("http://assets.test/");
    DovinaService::SetAPIHost("http://api.test");
    DovinaService::SetCDNHost("http://cdn.test");
    DovinaService::SetWebHost("http://web.test");
    DovinaService::SetContentsHost("http://contents.test");
    // Whole strings are compared, so the order of query parameters counts: most addresses put
    // version before language, the user address language before version. An asset id or user key
    // is escaped as one segment ("k/1" becomes "k%2F1"), while a CDN path keeps its slashes and
    // only has its space escaped.
    const std::pair<std::string, std::string> table[] = {
        {DovinaService::GetAssetURL("abc"), "http://assets.test/assets/abc?language=English"},
        {DovinaService::GetAssetURL("a/b?c&d#e"), "http://assets.test/assets/a%2Fb%3Fc%26d%23e?language=English"},
        {DovinaService::GetAssetInfoURL("abc"), "http://assets.test/assets/2019/abc/header?platform=Linux"},
        {DovinaService::ContentsURL(), "http://contents.test/v2/contents?platform=Linux&version=1.3.0&language=English"},
        {DovinaService::ContentsVersionURL(), "http://api.test/contents/version?platform=Linux&version=1.3.0&language=English"},
        {DovinaService::GetCDNURL("img/a b.png"), "http://cdn.test/img/a%20b.png"},
        {DovinaService::GetWebURL("help"), "http://web.test/help"},
        {DovinaService::GetServiceURL("v1/x"), "http://api.test/v1/x"},
        {DovinaService::GetCDNURLWithQueryString("p"), "http://cdn.test/p?platform=Linux&version=1.3.0&language=English"},
        {DovinaService::GetWebURLWithQueryString("p"), "http://web.test/p?platform=Linux&version=1.3.0&language=English"},
        {DovinaService::GetServiceURLWithQueryString("p"), "http://api.test/p?platform=Linux&version=1.3.0&language=English"},
        {DovinaService::GetContentsURLWithQueryString("p"), "http://contents.test/p?platform=Linux&version=1.3.0&language=English"},
        {DovinaService::MetadataFromHashURL(DovinaService::APIHost(), "k/1", true),
         "http://api.test/user/k%2F1?platform=Linux&language=English&version=1.3.0&resolve=true"},
        {DovinaService::MetadataFromHashURL(DovinaService::APIHost(), "h", false),
         "http://api.test/user/h?platform=Linux&language=English&version=1.3.0&resolve=false"},
    };
    for (const auto& [built, expected] : table) EXPECT_EQ(built, expected);
    // The device model depends on the machine running the test, so the address is checked in three
    // pieces around it: the start up to deviceModel=, the support code in the middle and the topic
    // at the end. Both arguments are escaped, "u 1" to "u%201" and "a&b" to "a%26b".
    EXPECT_TRUE(DovinaService::GetVOCURL("u 1", "a&b").starts_with("http://web.test/voc?platform=Linux&version=1.3.0&language=English&deviceModel="));
    EXPECT_NE(DovinaService::GetVOCURL("u 1", "a&b").find("&supportCode=u%201&"), std::string::npos);
    EXPECT_TRUE(DovinaService::GetVOCURL("u", "a&b").ends_with("&topic=a%26b"));
    // The version is escaped too, and a new one shows up in the next address built.
    DovinaService::SetVersion("2.0 beta");
    EXPECT_EQ(DovinaService::ContentsURL(), "http://contents.test/v2/contents?platform=Linux&version=2.0%20beta&language=English");
    DovinaService::ResetSettings();
    // Without a host the result is an empty string, not an address that starts at the path.
    EXPECT_EQ(DovinaService::GetAssetURL("abc"), "");
    EXPECT_EQ(DovinaService::ContentsURL(), "");
}

TEST(DovinaService, SettingsComeFromTheEnvironmentAndLanguagesHaveCodes) {
    ::setenv("QV_DOVINA_API_HOST", "http://127.0.0.1:1/", 1);
    ::setenv("QV_DOVINA_ASSET_HOST", "http://127.0.0.1:2", 1);
    // The variables are read at this call, so it has to come after they are set. The first one
    // ends in a slash, which is gone from APIHost(); the CDN host, which the test gives no
    // variable, stays empty.
    DovinaService::LoadSettingsFromEnvironment();
    EXPECT_EQ(DovinaService::APIHost(), "http://127.0.0.1:1");
    EXPECT_EQ(DovinaService::AssetHost(), "http://127.0.0.1:2");
    EXPECT_EQ(DovinaService::CDNHost(), "");
    ::unsetenv("QV_DOVINA_API_HOST");
    ::unsetenv("QV_DOVINA_ASSET_HOST");
    EXPECT_EQ(DovinaService::Platform(), "Linux");
    // A language without a code of its own falls back to "en", as German and the empty name show.
    // Simplified Chinese keeps its region, "zh-CN".
    for (const auto& [language, code] : std::vector<std::pair<const char*, const char*>>{
             {"Thai", "th"}, {"German", "en"}, {"ChineseSimplified", "zh-CN"}, {"Korean", "ko"}, {"", "en"}}) {
        DovinaService::SetLanguage(language);
        EXPECT_EQ(DovinaService::LanguageCode(), code) << language;
    }
    DovinaService::ResetSettings();
}

TEST(DovinaService, ARequestWithoutAHostSaysThePlatformIsNotConfigured) {
    DovinaService::ResetSettings();
    engine::LogCapture log;
    // With no host there is nothing to send, so the request comes back already finished with an
    // error message. Callers get an object they can poll like any other, never a null pointer, and
    // no Wait is needed.
    auto request = DovinaService::GetMetadataFromHash("abc");
    EXPECT_FALSE(request->keepWaiting());
    EXPECT_EQ(request->ErrorMessage(), DovinaService::kNotConfigured);
    EXPECT_FALSE(request->isSuccess());
    EXPECT_TRUE(log.Contains("The avatar platform is not configured"));
    EXPECT_EQ(DovinaService::GetContents()->ErrorMessage(), DovinaService::kNotConfigured);
    EXPECT_FALSE(DovinaService::GetMetadataFromSocial("x", "y")->ErrorMessage().empty());
}

TEST(CacheableTextDownloadHandler, KeysAreTheBase64Sha1OfTheAddress) {
    // A SHA-1 digest has 20 bytes, which base64 turns into 28 characters ending in one "=". The
    // second key contains an underscore, so the alphabet is the URL-safe one, with the padding
    // kept. Changing either would orphan entries already stored under the old keys.
    EXPECT_EQ(CacheableTextDownloadHandler::GetCacheKey("http://a/b?x=1"), "WEBREQUEST.CACHE.En9YRMyCdcSywvNKBJZsQ7PLO7Q=");
    EXPECT_EQ(CacheableTextDownloadHandler::GetCacheKey("https://platform.test/v2/contents"),
              "WEBREQUEST.CACHE.pWSwrrUW_KjWDFJ0gOUWHMtlaIQ=");
}

class DovinaServicePeer : public ::testing::Test {
protected:
    // The peer has to run before its address can be read, and FixedIdentity() has to run before
    // the hosts are set because it resets them. A peer that fails to start ends the setup, and
    // GoogleTest then skips the test body. The preferences are emptied so that no stored ETag or
    // text from an earlier test changes the first request.
    void SetUp() override {
        ASSERT_TRUE(peer.Start());
        FixedIdentity();
        DovinaService::SetAPIHost(peer.Address());
        DovinaService::SetAssetHost(peer.Address());
        DovinaService::SetContentsHost(peer.Address());
        DovinaService::SetUserAgent("quorvane-test/1");
        engine::Preferences::DeleteAll();
    }
    // Response handlers are registered for the whole process and may refer to locals of the test
    // that just ended, so they must be gone before another request completes.
    void TearDown() override {
        DovinaServiceRequest::ClearResponseHandlers();
        DovinaService::ResetSettings();
        engine::Preferences::DeleteAll();
    }
    // GoogleTest builds a new fixture for each test, so answers set on the peer and its list of
    // requests do not carry over.
    DovinaPlatformPeer peer;
};

TEST_F(DovinaServicePeer, UserMetadataSuccessFailureAndNotAuthorized) {
    DovinaMetadata avatar;
    avatar.Name = "Peer";
    avatar.Set(DovinaPropertyFlag::Hair, "@HAIR_7");
    peer.SetCharacter("h1", avatar.ToJSON());
    int handled = 0;
    // Counts completions of any outcome; the total is checked at the end of the test.
    DovinaServiceRequest::RegisterResponseHandler([&](const DovinaServiceRequest&) { ++handled; });
    int unauthorized = 0;
    // The subscriber is told only about answers with status 401, as its own check demands.
    const int token = DovinaService::SubscribeNotAuthorized([&](const DovinaServiceRequest& r) {
        ++unauthorized;
        EXPECT_EQ(r.StatusCode(), 401);
    });

    // The second argument ends up as resolve=true in the query, which is checked below on the
    // peer's side.
    auto ok = DovinaService::GetMetadataFromHash("h1", true);
    ASSERT_TRUE(Wait(*ok));
    EXPECT_TRUE(ok->isSuccess());
    ASSERT_TRUE(ok->Json().contains("character"));
    auto parsed = DovinaMetadata::Parse(ok->Json()["character"].dump());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Get(DovinaPropertyFlag::Hair), "@HAIR_7");
    EXPECT_EQ(ok->ErrorCode(), "");
    const auto seen = peer.Requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().path, "/user/h1");
    EXPECT_EQ(seen.back().userAgent, "quorvane-test/1");
    EXPECT_NE(seen.back().query.find("resolve=true"), std::string::npos);

    auto failed = DovinaService::GetMetadataFromHash("fail");
    ASSERT_TRUE(Wait(*failed));
    // The platform can report a failure inside an answer with status 200, so the status alone does
    // not decide success. The 404 below is a number from the error object in the body, not the
    // HTTP status.
    EXPECT_EQ(failed->StatusCode(), 200);
    EXPECT_FALSE(failed->isSuccess());
    EXPECT_TRUE(failed->HasErrors());
    EXPECT_EQ(failed->ErrorCode(), "USER_NOT_FOUND");
    EXPECT_EQ(failed->error(), (std::map<std::string, long long>{{"code", 404}, {"retry", 3}}));

    engine::LogCapture log;
    auto expired = DovinaService::GetMetadataFromHash("expired");
    ASSERT_TRUE(Wait(*expired));
    EXPECT_FALSE(expired->isSuccess());
    // A 401 is an answer from the platform, so it is not a network error, even though the log line
    // carries the [NetworkError] tag.
    EXPECT_FALSE(expired->isNetworkError());
    EXPECT_EQ(unauthorized, 1);
    EXPECT_TRUE(log.Contains("[NetworkError] /user/expired(401)"));
    // Polling a finished request again must not repeat its completion, otherwise subscribers would
    // hear of the same 401 twice.
    EXPECT_FALSE(expired->keepWaiting());
    EXPECT_EQ(unauthorized, 1) << "completion runs once";

    auto missing = DovinaService::GetMetadataFromHash("nobody");
    ASSERT_TRUE(Wait(*missing));
    EXPECT_FALSE(missing->isSuccess());
    // One call for each of the four requests: the success, the failure with status 200, the 401
    // and the unknown user. Failures reach the handler too, and the extra poll above adds no fifth
    // call.
    EXPECT_EQ(handled, 4);
    // The subscriber holds a reference to a local counter, so it has to be removed before the test
    // returns.
    DovinaService::UnsubscribeNotAuthorized(token);
}

TEST_F(DovinaServicePeer, ContentsAreRevalidatedWithTheirETag) {
    peer.SetContents("{\"isSuccess\":true,\"v\":1}", "\"v1\"");
    // The key comes from the full address, including version and language, so the same contents in
    // another language are stored separately.
    const std::string key = CacheableTextDownloadHandler::GetCacheKey(DovinaService::ContentsURL());

    auto first = DovinaService::GetContents();
    ASSERT_TRUE(Wait(*first));
    EXPECT_EQ(first->StatusCode(), 200);
    EXPECT_FALSE(first->isCached());
    EXPECT_EQ(first->Text(), "{\"isSuccess\":true,\"v\":1}");
    // The ETag is stored with its quotes, exactly as received, because it is sent back unchanged
    // in If-None-Match.
    EXPECT_EQ(engine::Preferences::GetString(key + ".ETAG"), "\"v1\"");
    EXPECT_EQ(engine::Preferences::GetString(key + ".DATA"), "{\"isSuccess\":true,\"v\":1}");
    // Nothing was stored yet, so the first request carries no If-None-Match.
    EXPECT_EQ(peer.Requests().back().ifNoneMatch, "");

    auto second = DovinaService::GetContents();
    ASSERT_TRUE(Wait(*second));
    // The peer still has "v1" and answers 304, so the text has to come from the stored copy.
    // Callers see the same Text() as before and can tell the difference only by the status and
    // isCached().
    EXPECT_EQ(second->StatusCode(), 304);
    EXPECT_TRUE(second->isCached());
    EXPECT_EQ(second->Text(), "{\"isSuccess\":true,\"v\":1}");
    EXPECT_EQ(peer.Requests().back().ifNoneMatch, "\"v1\"");

    // A body of about ten kilobytes under a new tag: the old tag no longer matches, so the full
    // answer comes back and replaces both stored entries. Comparing the whole text would expose a
    // body that was cut short.
    const std::string large = "{\"isSuccess\":true,\"pad\":\"" + std::string(10000, 'x') + "\"}";
    peer.SetContents(large, "\"v2\"");
    auto third = DovinaService::GetContents();
    ASSERT_TRUE(Wait(*third));
    EXPECT_EQ(third->StatusCode(), 200);
    EXPECT_EQ(third->Text(), large);
    EXPECT_EQ(engine::Preferences::GetString(key + ".ETAG"), "\"v2\"");
    EXPECT_EQ(CacheableTextDownloadHandler::LoadCache(DovinaService::ContentsURL()), large);
}

TEST_F(DovinaServicePeer, AssetHeadersInBothFormsAndTheirFailures) {
    // The last argument selects the form: true sends the id and address as response headers, false
    // as a JSON body. A reader of asset headers has to handle both.
    peer.AddAssetHeader("h-headers", "A1", "http://cdn.test/a1.bundle", true);
    peer.AddAssetHeader("h-json", "A2", "http://cdn.test/a2.bundle", false);
    peer.AddAsset("A1", {1, 2, 3});
    auto headers = engine::HttpRequest::Get(DovinaService::GetAssetInfoURL("h-headers"));
    auto json = engine::HttpRequest::Get(DovinaService::GetAssetInfoURL("h-json"));
    auto missing = engine::HttpRequest::Get(DovinaService::GetAssetInfoURL("missing"));
    auto broken = engine::HttpRequest::Get(DovinaService::GetAssetInfoURL("broken"));
    auto file = engine::HttpRequest::Get(DovinaService::GetAssetURL("A1"));
    // All five are sent before the first wait, so they are under way together and must not mix up
    // their answers.
    for (auto* r : {headers.get(), json.get(), missing.get(), broken.get(), file.get()}) r->Send();
    for (auto* r : {headers.get(), json.get(), missing.get(), broken.get(), file.get()}) ASSERT_TRUE(Wait(*r));
    // Header names are looked up without regard to case: the lower-case name finds the same header
    // family as the mixed-case one below.
    EXPECT_EQ(headers->ResponseHeader("x-asset-id"), "A1");
    EXPECT_EQ(headers->ResponseHeader("X-Asset-Url"), "http://cdn.test/a1.bundle");
    EXPECT_EQ(engine::Json::parse(json->Body())["id"], "A2");
    EXPECT_EQ(missing->StatusCode(), 404);
    EXPECT_EQ(broken->StatusCode(), 500);
    EXPECT_FALSE(broken->Error().empty());
    // The body is raw bytes kept in a string, here the values 1, 2 and 3, so it must not be
    // treated as text.
    EXPECT_EQ(file->Body(), std::string("\x01\x02\x03", 3));

    // The clock starts before the request is made, so the measured time includes the peer's whole
    // delay. Only a lower bound is checked; the upper one is the limit of Wait.
    const auto started = std::chrono::steady_clock::now();
    auto slow = engine::HttpRequest::Get(DovinaService::GetAssetInfoURL("slow"));
    slow->Send();
    ASSERT_TRUE(Wait(*slow));
    EXPECT_GE(std::chrono::steady_clock::now() - started, DovinaPlatformPeer::SlowDelay);
    EXPECT_EQ(slow->ResponseHeader("X-Asset-Id"), "slow");
}

TEST_F(DovinaServicePeer, SuccessIsReadFromTheAnswersJsonWhateverItsSpacing) {
    // The answer has to be parsed, not searched as text. A true value counts at any depth, as in
    // the nested case, and the number of spaces does not matter. The string "true", the same words
    // inside another string, and a body that is not valid JSON do not count.
    const struct {
        const char* label;
        std::string body;
        bool success;
    } cases[] = {
        {"spaced", R"({"isSuccess" : true})", true},
        {"a hundred kilobytes of spaces", "{\"isSuccess\":" + std::string(100000, ' ') + "true}", true},
        {"nested", R"({"data":[{"isSuccess":true}]})", true},
        {"false", R"({"isSuccess":false})", false},
        {"a text, not the word", R"({"isSuccess":"true"})", false},
        {"only inside a text", R"({"note":"\"isSuccess\": true"})", false},
        {"not JSON", R"("isSuccess": true)", false},
    };
    for (const auto& c : cases) {
        peer.SetContents(c.body, "\"e\"");
        // The cases share one ETag. Without this, the second case would send the tag stored by the
        // first and get a 304 with the old body instead of its own answer.
        engine::Preferences::DeleteAll();
        auto request = DovinaService::GetContents();
        ASSERT_TRUE(Wait(*request)) << c.label;
        EXPECT_EQ(request->StatusCode(), 200) << c.label;
        EXPECT_EQ(request->isSuccess(), c.success) << c.label;
    }
}

TEST_F(DovinaServicePeer, ErrorNumbersNoIntegerHoldsAreLeftOut) {
    // Only numbers that fit a long long are kept: 3.7 is cut to 3 and the text "42" is read as 42.
    // Left out are 1e300, -1e19 (below about -9.22e18), 18446744073709551615 (above the maximum,
    // 9223372036854775807) and the twenty-digit text. The maximum itself stays.
    peer.SetContents(R"({"error":{"ok":3.7,"neg":-12,"huge":1e300,"low":-1e19,"top":18446744073709551615,)"
                     R"("max":9223372036854775807,"text":"42","long":"99999999999999999999"}})",
                     "\"e\"");
    auto request = DovinaService::GetContents();
    ASSERT_TRUE(Wait(*request));
    EXPECT_EQ(request->error(), (std::map<std::string, long long>{{"ok", 3}, {"neg", -12}, {"max", 9223372036854775807LL}, {"text", 42}}));
}

TEST_F(DovinaServicePeer, TypedRequestsReadTheirAnswerOnceIntoTheirModel) {
    using Model = DovinaServiceRequest::SimpleModel;
    // Two outcomes are easily confused: a missing member still gives a model, with isSuccess at
    // its default false, while a member of the wrong type or a body that is no object gives no
    // model at all.
    const struct {
        const char* label;
        std::string body;
        std::optional<bool> isSuccess;  // none: the answer does not map
    } cases[] = {
        {"a success", R"({"isSuccess":true,"other":[1,2]})", true},
        {"a failure", R"({"isSuccess":false})", false},
        {"the member missing keeps the default", R"({"v":1})", false},
        {"the member of another type", R"({"isSuccess":"yes"})", std::nullopt},
        {"no object", R"([true])", std::nullopt},
        {"no JSON", "isSuccess", std::nullopt},
    };
    for (const auto& c : cases) {
        peer.SetContents(c.body, "\"e\"");
        DovinaServiceRequestOf<Model> request(engine::HttpRequest::Get(DovinaService::ContentsURL()));
        ASSERT_TRUE(Wait(request)) << c.label;
        const std::optional<Model>& value = request.Value();
        ASSERT_EQ(value.has_value(), c.isSuccess.has_value()) << c.label;
        if (value) {
            EXPECT_EQ(value->isSuccess, *c.isSuccess) << c.label;
        }
        // The same address on a second call shows that the model is held by the request, so
        // callers may keep the reference while the request lives.
        EXPECT_EQ(&request.Value(), &value) << c.label << ": kept, not read again";
        // Reading the same body as plain JSON is less strict: the array [true] has no model but is
        // valid JSON. Only the last case fails both ways.
        EXPECT_EQ(request.GetValue<engine::Json>().has_value(), c.body != "isSuccess") << c.label;
    }
}

TEST_F(DovinaServicePeer, TheCallbackFormHearsItsValueOnTheMainThreadWithoutBeingPolled) {
    peer.SetContents(R"({"isSuccess":true})", "\"e\"");
    // Declared before the request, whose callback writes to it, so it outlives the request. An
    // empty entry would mean the answer did not map.
    std::vector<std::optional<bool>> heard;
    DovinaServiceRequestOf<DovinaServiceRequest::SimpleModel> request(
        engine::HttpRequest::Get(DovinaService::ContentsURL()),
        [&](const std::optional<DovinaServiceRequest::SimpleModel>& value) { heard.push_back(value ? std::optional(value->isSuccess) : std::nullopt); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Here Tick() alone moves the request forward and runs the callback on this thread; nobody
    // calls keepWaiting() until the value has been heard.
    while (heard.empty() && std::chrono::steady_clock::now() < deadline) {
        DovinaRoutineRunner::Tick();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::optional(true));
    EXPECT_FALSE(request.keepWaiting());
    EXPECT_EQ(heard.size(), 1u) << "once";

    // A request that goes before its answer never calls back.
    peer.SetAssetDelay(200ms);
    int late = 0;
    {
        // The 200 ms delay keeps the answer away until after the closing brace, so the request is
        // destroyed while still under way. Its destruction has to detach the callback, which
        // refers to a local of the test.
        DovinaServiceRequestOf<engine::Json> gone(engine::HttpRequest::Get(DovinaService::GetAssetURL("x")),
                                                  [&](const std::optional<engine::Json>&) { ++late; });
    }
    // 50 rounds of at least 5 ms make 250 ms or more, longer than the delay, so a late answer
    // would have had time to reach the callback.
    for (int i = 0; i < 50; ++i) {
        DovinaRoutineRunner::Tick();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(late, 0);
}

TEST_F(DovinaServicePeer, ACachableRequestIsAnsweredFromTheCachesOnceASuccessIsKept) {
    using Cached = DovinaCachableServiceRequest<engine::Json>;
    // This cache is static and the fixture does not empty it, so the test does so itself.
    DovinaServiceRequest::caches().clear();
    const auto asked = [&] { return peer.Requests().size(); };
    const struct {
        const char* label;
        std::string body;
        std::string key;
        bool kept;
    } cases[] = {
        {"a success is kept", R"({"isSuccess":true,"n":1})", "contents", true},
        {"a failure is not", R"({"isSuccess":false})", "failed", false},
        {"nor anything without a key", R"({"isSuccess":true})", "", false},
    };
    for (const auto& c : cases) {
        peer.SetContents(c.body, "\"e\"");
        // The peer's count keeps growing over the cases, so each one measures from its own start:
        // one more after the first request, and after the second still one if the answer was kept,
        // two if it was not.
        const std::size_t before = asked();
        Cached first(engine::HttpRequest::Get(DovinaService::ContentsURL()), c.key);
        ASSERT_TRUE(Wait(first)) << c.label;
        EXPECT_EQ(asked(), before + 1) << c.label;
        EXPECT_FALSE(first.cachedText) << c.label;
        EXPECT_EQ(DovinaServiceRequest::caches().count(c.key) == 1, c.kept) << c.label;
        // Created before the second request, since a kept answer may be reported as soon as that
        // request is made.
        engine::LogCapture log;
        Cached second(engine::HttpRequest::Get(DovinaService::ContentsURL()), c.key);
        if (!c.kept) {
            ASSERT_TRUE(Wait(second)) << c.label;
            EXPECT_EQ(asked(), before + 2) << c.label << ": sent again";
            continue;
        }
        // A kept answer finishes the request without a Wait, and the HTTP request handed to it is
        // never sent.
        EXPECT_FALSE(second.keepWaiting()) << c.label << ": at once";
        EXPECT_EQ(second.Text(), c.body);
        EXPECT_TRUE(second.isSuccess());
        EXPECT_EQ(second.Value(), engine::Json::parse(c.body));
        EXPECT_EQ(asked(), before + 1) << c.label << ": nothing sent";
        EXPECT_TRUE(log.Contains("Response Cached!"));
    }
    // The return value tells whether an entry was removed, so the second call for the same key
    // gives false.
    EXPECT_TRUE(DovinaServiceRequest::ClearCache("contents"));
    EXPECT_FALSE(DovinaServiceRequest::ClearCache("contents"));
}

TEST_F(DovinaServicePeer, AnUnreachablePlatformIsANetworkError) {
    // The address is taken while the peer still runs, so that the request goes to a port where it
    // has just stopped listening.
    const std::string address = peer.Address();
    peer.Stop();
    DovinaService::SetAPIHost(address);
    engine::LogCapture log;
    auto request = DovinaService::GetMetadataFromHash("h1");
    ASSERT_TRUE(Wait(*request));
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_FALSE(request->ErrorMessage().empty());
    EXPECT_FALSE(request->isSuccess());
    // No answer arrived, so the logged status is 0. That, together with isNetworkError(),
    // separates this case from the 401 above, where the platform did answer.
    EXPECT_TRUE(log.Contains("[NetworkError] /user/h1(0)"));
}

} // namespace
} // namespace qv
