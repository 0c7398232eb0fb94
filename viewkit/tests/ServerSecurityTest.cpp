/*
 * Checks what the server admits, refuses and cuts off, mostly through real loopback connections.
 * ServerSecurityTest starts a new kit for each test, with a handler that echoes the address it was
 * asked for, so a reply shows how the request target was rewritten. The tests of limits build
 * their own ViewKit or Server with tight options and use bare sockets where a client has to stay
 * silent or connect at a chosen moment. The token comparison and address mapping tests call the
 * functions directly and need no server.
 */
#include "ServedView.h"

#include "viewkit/RequestGuard.h"
#include "viewkit/Server.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

namespace viewkit::testing {
namespace {

using engine::Json;

class ServerSecurityTest : public ::testing::Test {
protected:
    // The port is read after Start, once the server is listening. An ASSERT that fails here keeps
    // the test body from running against a kit that did not start.
    void SetUp() override
    {
        ASSERT_TRUE(kit.Start());
        kit.Update();
        // The factory reads the handler member when it is called, not now, so a handler assigned
        // later would be used from then on.
        kit.SetFileHandlerFactory([this] { return handler; });
        port = kit.Port();
    }

    // Returns the address as the body and completes inside ReadFile. Tests block in Get without
    // running Update, so an answer that waited for the test thread would not come.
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

// The token with the character at one position changed.
std::string OneDifferent(std::string token, std::size_t at)
{
    // Picks a character that is sure to differ and is still a lower-case hex digit, so the result
    // has the length and alphabet of a real token.
    token[at] = token[at] == 'a' ? 'b' : 'a';
    return token;
}

TEST(AccessToken, EqualOnlyWhenEveryCharacterIs)
{
    const std::string t = "0123456789abcdef";
    EXPECT_TRUE(TokenEquals(t, t));
    // Positions 0, 8 and 15 of 16, with the changed token on either side: a comparison that stops
    // early or skips an end would accept one of them.
    for (std::size_t at : {std::size_t{0}, t.size() / 2, t.size() - 1}) {
        EXPECT_FALSE(TokenEquals(OneDifferent(t, at), t)) << "differs at " << at;
        EXPECT_FALSE(TokenEquals(t, OneDifferent(t, at))) << "differs at " << at;
    }
    // One character short and one too many. The common part is equal, so the length has to count
    // as well.
    EXPECT_FALSE(TokenEquals(t.substr(0, 15), t));
    EXPECT_FALSE(TokenEquals(t + "0", t));
    EXPECT_FALSE(TokenEquals("", ""));
}

TEST_F(ServerSecurityTest, HttpNeedsTheTokenSegmentAndAnOwnHost)
{
    const std::string t = kit.Token();
    // As long as the real token but different from its first character on, so it is refused for
    // its content and not for its length.
    const std::string wrong(t.size(), t[0] == 'a' ? 'b' : 'a');
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string p = std::to_string(port);
    const struct {
        const char* what;
        std::string target;
        Headers headers;
        int status;
    } cases[] = {
        {"token segment", "/" + t + "/UserInterface/a.html", {{"Host", host}}, 200},
        {"localhost host", "/" + t + "/UserInterface/a.html", {{"Host", "localhost:" + p}}, 200},
        {"kit script, public", "/__qv/kit.js", {{"Host", host}}, 200},
        {"no token", "/UserInterface/a.html", {{"Host", host}}, 403},
        {"wrong token", "/" + wrong + "/UserInterface/a.html", {{"Host", host}}, 403},
        // A comparison that looks at only some of the characters lets these through.
        {"first character differs", "/" + OneDifferent(t, 0) + "/UserInterface/a.html", {{"Host", host}}, 403},
        {"middle character differs", "/" + OneDifferent(t, t.size() / 2) + "/UserInterface/a.html", {{"Host", host}}, 403},
        {"last character differs", "/" + OneDifferent(t, t.size() - 1) + "/UserInterface/a.html", {{"Host", host}}, 403},
        {"short token", "/" + t.substr(0, 10) + "/UserInterface/a.html", {{"Host", host}}, 403},
        {"token alone", "/" + t, {{"Host", host}}, 403},
        {"token in the query is not enough", "/UserInterface/a.html?qvtoken=" + t, {{"Host", host}}, 403},
        // Cookies go to every port of 127.0.0.1: a cookie never opens the door.
        {"cookie of this port", "/UserInterface/a.html", {{"Host", host}, {"Cookie", "qvtoken_" + p + "=" + t}}, 403},
        {"cookie of another port", "/UserInterface/a.html",
         {{"Host", host}, {"Cookie", "qvtoken_" + std::to_string(port + 1) + "=" + t + "; session=" + t}}, 403},
        {"no host", "/" + t + "/UserInterface/a.html", {}, 403},
        {"foreign host", "/" + t + "/UserInterface/a.html", {{"Host", "evil.example:" + p}}, 403},
        {"rebinding host", "/" + t + "/UserInterface/a.html", {{"Host", "127.0.0.1.evil.example:" + p}}, 403},
        {"other port", "/" + t + "/UserInterface/a.html", {{"Host", "127.0.0.1:" + std::to_string(port + 1)}}, 403},
        {"host without port", "/" + t + "/UserInterface/a.html", {{"Host", "127.0.0.1"}}, 403},
        {"climbing path", "/" + t + "/UserInterface/../../etc/passwd", {{"Host", host}}, 400},
        {"escaped climbing path", "/" + t + "/UserInterface/%2e%2e/secret", {{"Host", host}}, 400},
    };
    for (const auto& c : cases) {
        const HttpReply r = Request(port, c.target, c.headers);
        EXPECT_EQ(r.status, c.status) << c.what;
        // The token travels in the path alone; no reply, whether accepted or refused, may hand out
        // a cookie.
        EXPECT_EQ(r.headers.count("Set-Cookie"), 0u) << c.what;
    }
}

TEST_F(ServerSecurityTest, TheHandlerSeesThePageSchemeWithoutTheKitsParts)
{
    const auto r = Get(port, "/" + kit.Token() + "/UserInterface/a.html?x=a%20b&qvview=3");
    ASSERT_EQ(r.status, 200);
    // The token segment and qvview=3 are gone, while the page's own query is passed on with its
    // escape intact: x=a%20b is not decoded.
    EXPECT_EQ(r.body, "qvui://UserInterface/a.html?x=a%20b");
    EXPECT_EQ(r.headers.count("Set-Cookie"), 0u);
    // The address contains the token, and without this policy a browser could pass it on in the
    // Referer header of requests the page makes.
    EXPECT_EQ(r.headers.at("Referrer-Policy"), "no-referrer");
}

// A status of 101 means the upgrade was accepted. None of these requests carries the token in the
// upgrade path that succeeds; it is asked for in the first message, which the next test covers.
// The origin must match in scheme, host and port, and a missing one is refused too.
TEST_F(ServerSecurityTest, WebSocketUpgradeNeedsAnOwnHostAndOrigin)
{
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string origin = "http://" + host;
    const struct {
        const char* what;
        std::string target;
        Headers headers;
        int status;
    } cases[] = {
        {"all good", "/__qv/ws", {{"Host", host}, {"Origin", origin}}, 101},
        {"localhost origin", "/__qv/ws", {{"Host", host}, {"Origin", "http://localhost:" + std::to_string(port)}}, 101},
        {"no origin", "/__qv/ws", {{"Host", host}}, 403},
        {"null origin", "/__qv/ws", {{"Host", host}, {"Origin", "null"}}, 403},
        {"foreign origin", "/__qv/ws", {{"Host", host}, {"Origin", "http://evil.example"}}, 403},
        {"https origin", "/__qv/ws", {{"Host", host}, {"Origin", "https://" + host}}, 403},
        {"origin of another port", "/__qv/ws", {{"Host", host}, {"Origin", "http://127.0.0.1:" + std::to_string(port + 1)}}, 403},
        {"foreign host", "/__qv/ws", {{"Host", "evil.example"}, {"Origin", origin}}, 403},
        {"other path", "/" + kit.Token() + "/UserInterface/ws", {{"Host", host}, {"Origin", origin}}, 403},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpgradeStatus(port, c.target, c.headers), c.status) << c.what;
    }
}

TEST_F(ServerSecurityTest, ASocketWhoseFirstMessageLacksTheTokenIsClosed)
{
    ViewListener listener(800, 600);
    ViewSettings s;
    s.page = "qvui://UserInterface/index.html";
    // The view exists and its id is correct in the first two messages, so the refusals below are
    // about the token and not about an unknown view.
    View* view = kit.CreateView(s, listener);
    kit.Update();
    const std::string t = kit.Token();
    const std::string wrong(t.size(), t[0] == 'a' ? 'b' : 'a');
    // No token, a wrong token, a call before any hello, and text that is not JSON. All four get
    // the same kind of answer, which names the access token, and then the close.
    for (const std::string& first : {Json{{"type", "hello"}, {"view", view->Id()}}.dump(),
                                     Json{{"type", "hello"}, {"view", view->Id()}, {"token", wrong}}.dump(),
                                     Json{{"type", "call"}, {"id", 1}, {"name", "x"}}.dump(), std::string("not json")}) {
        WsClient ws(port, t);
        // Send passes the text on as it stands, whereas the Hello used further down supplies the
        // client's token itself.
        ws.Send(first);
        const std::string answer = ws.Read();
        EXPECT_NE(answer.find("access token"), std::string::npos) << first;
        EXPECT_EQ(ws.Read(), "") << "closed after " << first;
        // Gives the kit the chance to attach the connection, so that the check after it would
        // notice a page let in by mistake.
        kit.Update();
        EXPECT_FALSE(view->IsPageConnected());
    }
    WsClient good(port, t);
    good.Hello({{"view", view->Id()}});
    EXPECT_TRUE(PumpUntil(kit, [&] { return view->IsReadyForBindings(); }));
}

TEST_F(ServerSecurityTest, OversizedHeadersAndBodiesAreAnsweredNotDropped)
{
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string bigHeader = "GET /" + kit.Token() + "/UserInterface/a.html HTTP/1.1\r\n" + host +
                                  "X-Filler: " + std::string(20000, 'x') + "\r\n\r\n";
    // Searching backwards from position 0 finds a match at the start or nowhere, so this tests a
    // prefix. Token and host are valid in both requests, which leaves the size as the reason: 431
    // for the header fields, 413 for the body.
    EXPECT_EQ(RawExchange(port, bigHeader).rfind("HTTP/1.1 431", 0), 0u);
    const std::string bigBody = "POST /" + kit.Token() + "/UserInterface/a.html HTTP/1.1\r\n" + host +
                                "Content-Length: 100000\r\n\r\n" + std::string(100000, 'y');
    EXPECT_EQ(RawExchange(port, bigBody).rfind("HTTP/1.1 413", 0), 0u);
    EXPECT_EQ(Get(port, "/" + kit.Token() + "/UserInterface/a.html").status, 200) << "still serving";
}

// Connects an open socket to the server; false when the connection was refused.
bool ConnectTo(int fd, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A negative descriptor yields false without a call to connect, so a failed socket() can be
    // passed in directly.
    return fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// Connects and sends nothing, which makes the connection a stranger to the server. The caller owns
// the descriptor and closes it; the result is -1 when the socket or the connection failed.
int OpenSilentConnection(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0 && !ConnectTo(fd, port)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads with a time-out so that a server that never answers fails the test instead of hanging it.
void LimitReads(int fd, int seconds)
{
    // After this time recv returns -1, which the tests can tell from the 0 of a connection closed
    // by the server.
    timeval tv{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Polls every 5 ms and returns as soon as the condition holds, without sleeping if it holds at
// once. Unlike PumpUntil it is given no kit and runs no Update, so it suits conditions that the
// server's own threads bring about.
template <class F>
bool Eventually(F done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // Looked at after the condition has failed, so the condition is tested at least once
        // however late the machine is. The steady clock keeps a change of the system time from
        // shortening or stretching the wait.
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// With four slots and four silent connections, a fifth must still be served. The server makes room
// by closing the oldest stranger and leaves the other three until their 4000 ms are up.
TEST(ServerStrangers, ConnectionsWithoutTheTokenAreFewAndShortLivedAndMakeRoomForNewcomers)
{
    ViewKit::Options o;
    o.maxStrangers = 4;
    // Long enough that a slow machine still makes the fifth connection while the four wait.
    o.strangerTimeout = std::chrono::milliseconds(4000);
    ViewKit kit(o);
    ASSERT_TRUE(kit.Start());
    kit.Update();
    std::vector<int> silent;
    for (int i = 0; i < 4; ++i) silent.push_back(OpenSilentConnection(kit.Port()));
    // Idle strangers hold every slot: the newcomer is still served, and the oldest stranger goes.
    EXPECT_EQ(Get(kit.Port(), "/__qv/kit.js").status, 200) << "the page is not locked out by idle strangers";
    char c;
    LimitReads(silent[0], 30);
    // recv gives 0 when the peer has closed and -1 on a time-out, so a server that keeps the
    // connection open fails here after 30 seconds.
    EXPECT_EQ(::recv(silent[0], &c, 1, 0), 0) << "the oldest stranger made room";
    // Without waiting, an open connection with nothing to read gives -1 and a closed one gives 0.
    EXPECT_EQ(::recv(silent[1], &c, 1, MSG_DONTWAIT), -1) << "the others wait for their time";
    // The silent ones are closed when their time is up.
    for (std::size_t i = 1; i < silent.size(); ++i) {
        LimitReads(silent[i], 30);
        EXPECT_EQ(::recv(silent[i], &c, 1, 0), 0) << "closed by the server";
    }
    for (int fd : silent) ::close(fd);
    EXPECT_TRUE(Eventually([&] { return Get(kit.Port(), "/__qv/kit.js").status == 200; }));
}

TEST(ServerOutgoing, APageThatDoesNotReadIsCutOffAtTheBound)
{
    ViewKit::Options o;
    // 1 MiB is 1,048,576 bytes, and the text sent below is 100 bytes shorter. One event with its
    // JSON wrapping still fits, so it takes unread messages piling up to pass the bound.
    o.outgoingLimit = 1024 * 1024;
    ServedView served(o);
    ViewKit& kit = served.kit;
    ASSERT_TRUE(served.Start());
    View* view = served.view;
    WsClient ws(kit.Port(), kit.Token());
    ASSERT_TRUE(served.Open(ws));
    // The page never reads: 256 MB of answers would pile up without the bound.
    const std::string big(1024 * 1024 - 100, 'z');
    // Stops as soon as the page is cut off. How many rounds that takes depends on how much the
    // system's socket buffers absorb first, so no exact number is expected.
    for (int i = 0; i < 256 && view->IsPageConnected(); ++i) {
        view->TriggerEvent("big", std::string_view(big));
        kit.Update();
    }
    EXPECT_TRUE(PumpUntil(kit, [&] { return !view->IsPageConnected(); })) << "the connection was closed";
}

// Uses a bare Server so that its count of failed accepts can be read. While the process has no
// free descriptor, connections wait in the kernel's queue; the loop must neither end nor spin, and
// must pick them up afterwards.
TEST(ServerAccept, RunningOutOfDescriptorsPausesTheAcceptLoopAndRecovers)
{
    Server::Hooks hooks;
    hooks.token = "t";
    hooks.resource = [](std::shared_ptr<ResourceResponse> r) { r->SignalFailure(); };
    Server server(std::move(hooks));
    // Port 0 lets the system choose a free port, which Port() then reports.
    ASSERT_TRUE(server.Start(0));
    // The sockets exist before the descriptors run out and connect after: the server cannot have
    // taken them before, and connecting needs no new descriptor.
    const std::vector<int> waiting{::socket(AF_INET, SOCK_STREAM, 0), ::socket(AF_INET, SOCK_STREAM, 0)};
    ASSERT_GE(waiting[0], 0);
    ASSERT_GE(waiting[1], 0);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup returns the lowest free descriptor number, and closing it at once frees it again. If it
    // is 9, then 0 to 8 are in use, and a limit of 9 allows numbers up to 8, so no new descriptor
    // can be opened.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    // Copies the old limits and lowers the soft one alone. The hard limit stays as it was, which
    // is what allows the process to raise the soft limit again.
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Connecting succeeds although the server cannot accept, since the kernel completes the
    // handshake for a listening socket on its own.
    const bool connected = ConnectTo(waiting[0], server.Port()) && ConnectTo(waiting[1], server.Port());
    const bool failed = connected && Eventually([&] { return server.AcceptFailures() >= 1; });
    // A while with no descriptors: the loop pauses, longer each time, between its attempts. A
    // busy machine only makes the attempts fewer.
    if (failed) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint64_t failures = server.AcceptFailures();
    // The limit is restored before the two results are asserted. A failed ASSERT leaves the test
    // at once, and the rest of the process would then go on without descriptors.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(failed) << "the accept failed for want of descriptors";
    // The attempts span at least the 300 ms pause; a loop that retried without pausing would get
    // far beyond 50 in that time.
    EXPECT_LT(failures, 50u) << "paused between attempts instead of spinning";

    const std::string request = "GET /x HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n\r\n";
    ASSERT_EQ(::send(waiting[0], request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    char buf[64] = {};
    LimitReads(waiting[0], 30);
    // Reads one byte less than the buffer holds, so the zeroed last byte still ends the text when
    // it becomes a string.
    const ssize_t n = ::recv(waiting[0], buf, sizeof buf - 1, 0);
    EXPECT_GT(n, 0);
    // The request has a valid Host but no token, so 403 is the proper answer and enough to show
    // that the connection was accepted and read. The resource hook is not needed for it.
    EXPECT_EQ(std::string(buf).rfind("HTTP/1.1 403", 0), 0u) << "the waiting connection was served once descriptors came back";
    for (int fd : waiting) ::close(fd);
    server.Stop();
}

TEST_F(ServerSecurityTest, TheTokenIsLongRandomAndDiffersPerKit)
{
    const std::string first = kit.Token();
    // 64 hex digits of 4 bits each, 256 bits in all. Other tests build on this alphabet when they
    // alter a token.
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    ViewKit::Options o;
    // This kit neither serves nor is started, and has a token all the same.
    o.serve = false;
    ViewKit other(o);
    EXPECT_NE(other.Token(), first);
}

TEST(AddressMapping, PageAddressesMapBothWays)
{
    const std::string origin = "http://127.0.0.1:5000";
    // The view id 2 is added as the last query parameter, after ? or, when the page has a query
    // already, after &. A fragment stays at the end: p.html#top becomes p.html?qvview=2#top. An
    // https address is left as it is and gets neither token nor id.
    const struct {
        std::string page;
        std::string browser;
    } cases[] = {
        {"qvui://UserInterface/index.html", origin + "/T/UserInterface/index.html?qvview=2"},
        {"qvui://UserInterface/index.html?appVersion=1&x=a%20b", origin + "/T/UserInterface/index.html?appVersion=1&x=a%20b&qvview=2"},
        {"qvui://UserInterface/p.html#top", origin + "/T/UserInterface/p.html?qvview=2#top"},
        {"https://example.invalid/login", "https://example.invalid/login"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapPageAddress(c.page, origin, 2, "T"), c.browser) << c.page;
        // The way back removes what was added and must give the exact page address again. It
        // yields nothing when the token segment differs or the address lies outside the server's
        // origin.
        if (c.page.rfind("qvui:", 0) == 0) {
            EXPECT_EQ(PageAddressOfBrowserUrl(c.browser, origin, "T"), c.page);
            EXPECT_FALSE(PageAddressOfBrowserUrl(c.browser, origin, "U")) << "another run's token";
        } else {
            EXPECT_FALSE(PageAddressOfBrowserUrl(c.browser, origin, "T"));
        }
    }
    // The token must be the whole first segment with a path after it: /T?x has no path, and /TT/a
    // merely begins with the same letter.
    EXPECT_EQ(WithoutTokenSegment("/T/UserInterface/a.html?x", "T"), "/UserInterface/a.html?x");
    EXPECT_FALSE(WithoutTokenSegment("/T?x", "T"));
    EXPECT_FALSE(WithoutTokenSegment("/TT/a", "T"));
    EXPECT_FALSE(WithoutTokenSegment("//a", ""));
    EXPECT_EQ(PageAddressOfTarget("/UserInterface/type=CCMainIcon&item=hat01.svg"),
              "qvui://UserInterface/type=CCMainIcon&item=hat01.svg");
    // Two dots inside a name are ordinary characters; it is a segment consisting of the dots alone
    // that climbs.
    EXPECT_EQ(PageAddressOfTarget("/UserInterface/a..b/c.png"), "qvui://UserInterface/a..b/c.png");
    // %2f and %5c stand for a slash and a backslash, so a path that looks like one segment would
    // turn into several once decoded. Such targets are refused, not rewritten.
    EXPECT_FALSE(PageAddressOfTarget("/UserInterface/..%2f..%2fetc"));
    EXPECT_FALSE(PageAddressOfTarget("/UserInterface/a%5c..%5cb"));
    EXPECT_FALSE(PageAddressOfTarget("http://evil.example/x"));
}

} // namespace
} // namespace viewkit::testing
