#include "TestClient.h"
#include "TestUtil.h"

#include "viewkit/RequestGuard.h"

namespace viewkit::testing {
namespace {

class ServerSecurityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kit.Start());
        kit.Update();
        kit.SetFileHandlerFactory([this] { return handler; });
        port = kit.Port();
    }

    struct Echo : FileHandler {
        void ReadFile(const std::string& url, std::shared_ptr<ResourceResponse> r) override
        {
            r->SetMimeType("text/html");
            r->SetBody(url.data(), url.size());
            r->SignalSuccess();
        }
    };

    ViewKit kit;
    std::shared_ptr<FileHandler> handler = std::make_shared<Echo>();
    std::uint16_t port = 0;
};

TEST_F(ServerSecurityTest, HttpNeedsTheTokenAndAnOwnHost)
{
    const std::string t = kit.Token();
    const std::string wrong(t.size(), t[0] == 'a' ? 'b' : 'a');
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string cookie = CookieName(port) + "=" + t;
    const struct {
        const char* what;
        std::string target;
        Headers headers;
        int status;
    } cases[] = {
        {"token in query", "/UserInterface/a.html?qvtoken=" + t, {{"Host", host}}, 200},
        {"token in cookie", "/UserInterface/a.html", {{"Host", host}, {"Cookie", "x=1; " + cookie}}, 200},
        {"localhost host", "/UserInterface/a.html?qvtoken=" + t, {{"Host", "localhost:" + std::to_string(port)}}, 200},
        {"kit script", "/__qv/kit.js?qvtoken=" + t, {{"Host", host}}, 200},
        {"no token", "/UserInterface/a.html", {{"Host", host}}, 403},
        {"wrong token", "/UserInterface/a.html?qvtoken=" + wrong, {{"Host", host}}, 403},
        {"short token", "/UserInterface/a.html?qvtoken=" + t.substr(0, 10), {{"Host", host}}, 403},
        {"empty token", "/UserInterface/a.html?qvtoken=", {{"Host", host}}, 403},
        {"cookie of another port", "/UserInterface/a.html", {{"Host", host}, {"Cookie", CookieName(port + 1) + "=" + t}}, 403},
        {"kit script without token", "/__qv/kit.js", {{"Host", host}}, 403},
        {"no host", "/UserInterface/a.html?qvtoken=" + t, {}, 403},
        {"foreign host", "/UserInterface/a.html?qvtoken=" + t, {{"Host", "evil.example:" + std::to_string(port)}}, 403},
        {"rebinding host", "/UserInterface/a.html?qvtoken=" + t, {{"Host", "127.0.0.1.evil.example:" + std::to_string(port)}}, 403},
        {"other port", "/UserInterface/a.html?qvtoken=" + t, {{"Host", "127.0.0.1:" + std::to_string(port + 1)}}, 403},
        {"host without port", "/UserInterface/a.html?qvtoken=" + t, {{"Host", "127.0.0.1"}}, 403},
        {"climbing path", "/UserInterface/../../etc/passwd?qvtoken=" + t, {{"Host", host}}, 400},
        {"escaped climbing path", "/UserInterface/%2e%2e/secret?qvtoken=" + t, {{"Host", host}}, 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Request(port, c.target, c.headers).status, c.status) << c.what;
    }
}

TEST_F(ServerSecurityTest, AGoodQueryTokenSetsTheCookieAndIsHiddenFromTheHandler)
{
    const auto r = Get(port, "/UserInterface/a.html?x=1&qvtoken=" + kit.Token() + "&qvview=3");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "qvui://UserInterface/a.html?x=1");
    ASSERT_EQ(r.headers.count("Set-Cookie"), 1u);
    const std::string& cookie = r.headers.at("Set-Cookie");
    EXPECT_EQ(cookie.rfind(CookieName(port) + "=" + kit.Token() + ";", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
}

TEST_F(ServerSecurityTest, WebSocketUpgradeNeedsTokenHostAndOwnOrigin)
{
    const std::string t = kit.Token();
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string origin = "http://" + host;
    const struct {
        const char* what;
        std::string target;
        Headers headers;
        int status;
    } cases[] = {
        {"all good", "/__qv/ws?qvtoken=" + t, {{"Host", host}, {"Origin", origin}}, 101},
        {"cookie token", "/__qv/ws", {{"Host", host}, {"Origin", origin}, {"Cookie", CookieName(port) + "=" + t}}, 101},
        {"localhost origin", "/__qv/ws?qvtoken=" + t, {{"Host", host}, {"Origin", "http://localhost:" + std::to_string(port)}}, 101},
        {"no token", "/__qv/ws", {{"Host", host}, {"Origin", origin}}, 403},
        {"no origin", "/__qv/ws?qvtoken=" + t, {{"Host", host}}, 403},
        {"null origin", "/__qv/ws?qvtoken=" + t, {{"Host", host}, {"Origin", "null"}}, 403},
        {"foreign origin", "/__qv/ws?qvtoken=" + t, {{"Host", host}, {"Origin", "http://evil.example"}}, 403},
        {"https origin", "/__qv/ws?qvtoken=" + t, {{"Host", host}, {"Origin", "https://" + host}}, 403},
        {"origin of another port", "/__qv/ws?qvtoken=" + t, {{"Host", host}, {"Origin", "http://127.0.0.1:" + std::to_string(port + 1)}}, 403},
        {"foreign host", "/__qv/ws?qvtoken=" + t, {{"Host", "evil.example"}, {"Origin", origin}}, 403},
        {"other path", "/UserInterface/ws?qvtoken=" + t, {{"Host", host}, {"Origin", origin}}, 403},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpgradeStatus(port, c.target, c.headers), c.status) << c.what;
    }
}

TEST_F(ServerSecurityTest, TheTokenIsLongRandomAndDiffersPerKit)
{
    const std::string first = kit.Token();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    ViewKit::Options o;
    o.serve = false;
    ViewKit other(o);
    EXPECT_NE(other.Token(), first);
}

TEST(AddressMapping, PageAddressesMapBothWays)
{
    const std::string origin = "http://127.0.0.1:5000";
    const struct {
        std::string page;
        std::string browser;
    } cases[] = {
        {"qvui://UserInterface/index.html", origin + "/UserInterface/index.html?qvview=2&qvtoken=T"},
        {"qvui://UserInterface/index.html?appVersion=1&x=a%20b", origin + "/UserInterface/index.html?appVersion=1&x=a%20b&qvview=2&qvtoken=T"},
        {"qvui://UserInterface/p.html#top", origin + "/UserInterface/p.html?qvview=2&qvtoken=T#top"},
        {"https://example.invalid/login", "https://example.invalid/login"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapPageAddress(c.page, origin, 2, "T"), c.browser) << c.page;
        if (c.page.rfind("qvui:", 0) == 0) {
            EXPECT_EQ(PageAddressOfBrowserUrl(c.browser, origin), c.page);
        } else {
            EXPECT_FALSE(PageAddressOfBrowserUrl(c.browser, origin));
        }
    }
    EXPECT_EQ(PageAddressOfTarget("/UserInterface/type=CCMainIcon&item=hat01.svg"),
              "qvui://UserInterface/type=CCMainIcon&item=hat01.svg");
    EXPECT_EQ(PageAddressOfTarget("/UserInterface/a..b/c.png"), "qvui://UserInterface/a..b/c.png");
    EXPECT_FALSE(PageAddressOfTarget("/UserInterface/..%2f..%2fetc"));
    EXPECT_FALSE(PageAddressOfTarget("/UserInterface/a%5c..%5cb"));
    EXPECT_FALSE(PageAddressOfTarget("http://evil.example/x"));
}

} // namespace
} // namespace viewkit::testing
