// The kit's transport: one HTTP and WebSocket server on 127.0.0.1.
//
// Addresses. A page address "qvui://HOST/rest?q" is opened by the browser as
// http://127.0.0.1:PORT/HOST/rest?q&qvview=ID&qvtoken=TOKEN. Every GET except the kit's own
// paths goes to the application's file handler as "qvui://HOST/rest?q" (kit parameters removed).
// Kit paths: /__qv/kit.js (the page-side script) and /__qv/ws (the page's WebSocket).
//
// Access. Only 127.0.0.1 is listened on. Every request needs the token, as the query pair
// qvtoken=TOKEN or the cookie qvtoken_PORT (set, HttpOnly and SameSite=Strict, on the first
// request that brings a good token in its query). Host must be 127.0.0.1:PORT or localhost:PORT;
// the WebSocket upgrade also needs Origin http://127.0.0.1:PORT or http://localhost:PORT.
// Anything else is refused with 403; a target that climbs out with ".." with 400.
//
// WebSocket messages, one JSON object per text frame, "type" first.
// Page to program:
//   {"type":"hello","view":ID,"path":"/HOST/rest"}         page loaded; ready for bindings follows
//   {"type":"call","id":N,"name":S,"args":[...]}           bound call; answered by "result"
//   {"type":"event","name":S,"args":[...]}                 script event raised by the page
//   {"type":"pong"}                                        answer to "ping"
//   {"type":"touch","touches":[[id,phase,x,y],...]}        touches on click-through parts, device pixels from the top
//   {"type":"keyboard","visible":B,"area":[x,y,w,h]}       soft keyboard shown or hidden
//   {"type":"navigate","id":N,"url":S}                     navigation to be allowed or denied
// Program to page:
//   {"type":"settings","view":ID,"width","height","x","y","show","transparent","clickThrough","inputState","interceptNavigation"}
//   {"type":"ready","view":ID}                             bindings are in place; calls may go
//   {"type":"result","id":N,"value":V} | {"type":"result","id":N,"error":S}
//   {"type":"event","name":S,"args":[...]}                 script event (none, a text, an integer, two texts, null)
//   {"type":"ping"}
//   {"type":"navigateAnswer","id":N,"allow":B}
//   {"type":"load","url":S} | {"type":"reload","ignoreCache":B} | {"type":"history","delta":N}
//   {"type":"script","code":S}
//   {"type":"openView",...} | {"type":"closeView","view":ID}  other views shown over the first view's page
//   {"type":"gone"}                                        the page's view no longer exists
#include "viewkit/Server.h"

#include "viewkit/RequestGuard.h"

#include "engine/Log.h"

#include <utility> // before Asio: its coroutine support needs std::exchange
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <optional>
#include <mutex>
#include <set>
#include <thread>

namespace viewkit {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr const char* kKitScriptPath = "/__qv/kit.js";
constexpr const char* kSocketPath = "/__qv/ws";

// Stops late answers (from other threads) from reaching a server that has stopped.
struct Gate {
    std::mutex mutex;
    bool open = true;
    std::set<std::shared_ptr<void>> parked; // sessions waiting for the file handler
};

std::string_view SV(beast::string_view s) { return {s.data(), s.size()}; }

std::string TargetPath(std::string_view target) { return std::string(target.substr(0, target.find_first_of("?#"))); }

} // namespace

struct Server::Impl {
    Hooks hooks;
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::thread thread;
    std::uint16_t port = 0;
    bool running = false;

    void DoAccept();
};

namespace {

class WsSession;

// What the kit holds of a WebSocket session: it never keeps the session (and its socket) alive.
class WsConnection : public PageConnection {
public:
    WsConnection(std::weak_ptr<WsSession> session, std::shared_ptr<Gate> gate, net::io_context::executor_type ex)
        : session_(std::move(session)), gate_(std::move(gate)), ex_(std::move(ex))
    {
    }
    void Send(std::string text) override;
    void Close() override;

private:
    std::weak_ptr<WsSession> session_;
    std::shared_ptr<Gate> gate_;
    // The plain executor owns nothing, so this may outlive the server (a strand would not).
    net::io_context::executor_type ex_;
};

class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(tcp::socket socket, Server::Impl& server) : ws_(std::move(socket)), server_(server) {}

    void Run(http::request<http::string_body> req)
    {
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(4 * 1024 * 1024);
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    void Queue(std::string text)
    {
        if (closing_) return;
        out_.push_back(std::move(text));
        if (out_.size() == 1) DoWrite();
    }

    void Close()
    {
        if (closing_) return;
        closing_ = true;
        if (out_.empty()) DoClose();
    }

private:
    void OnAccept(beast::error_code ec)
    {
        if (ec) return;
        auto connection = std::make_shared<WsConnection>(weak_from_this(), server_.gate, server_.ioc.get_executor());
        link_ = server_.hooks.connect(connection);
        DoRead();
    }

    void DoRead()
    {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec)
    {
        if (ec) {
            if (link_) link_->Closed();
            link_.reset();
            return;
        }
        if (ws_.got_text() && link_) {
            link_->Receive(beast::buffers_to_string(buffer_.data()));
        }
        buffer_.consume(buffer_.size());
        DoRead();
    }

    void DoWrite()
    {
        ws_.text(true);
        ws_.async_write(net::buffer(out_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->out_.pop_front();
            if (ec) {
                self->out_.clear();
                return;
            }
            if (!self->out_.empty()) {
                self->DoWrite();
            } else if (self->closing_) {
                self->DoClose();
            }
        });
    }

    void DoClose()
    {
        ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
    }

    websocket::stream<beast::tcp_stream> ws_;
    Server::Impl& server_;
    beast::flat_buffer buffer_;
    std::deque<std::string> out_;
    std::shared_ptr<PageLink> link_;
    bool closing_ = false;
};

void WsConnection::Send(std::string text)
{
    std::lock_guard lock(gate_->mutex);
    if (!gate_->open) return;
    net::post(ex_, [weak = session_, text = std::move(text)]() mutable {
        if (auto s = weak.lock()) s->Queue(std::move(text));
    });
}

void WsConnection::Close()
{
    std::lock_guard lock(gate_->mutex);
    if (!gate_->open) return;
    net::post(ex_, [weak = session_] {
        if (auto s = weak.lock()) s->Close();
    });
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, Server::Impl& server) : stream_(std::move(socket)), server_(server) {}

    void Run() { DoRead(); }

private:
    void DoRead()
    {
        parser_.emplace();
        parser_->body_limit(4096);
        stream_.expires_after(std::chrono::seconds(120));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec)
    {
        if (ec) {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
        }
        req_ = parser_->release();
        const std::uint16_t port = server_.port;
        const std::string target(SV(req_.target()));
        const std::string queryToken = QueryParam(target, kTokenParam);
        const std::string cookieToken = CookieValue(SV(req_[http::field::cookie]), CookieName(port));
        const bool tokenOk = TokenEquals(queryToken, server_.hooks.token) || TokenEquals(cookieToken, server_.hooks.token);
        const bool hostOk = HostAllowed(SV(req_[http::field::host]), port);

        if (websocket::is_upgrade(req_)) {
            if (!hostOk || !tokenOk || !OriginAllowed(SV(req_[http::field::origin]), port) || TargetPath(target) != kSocketPath) {
                Refuse(http::status::forbidden);
                return;
            }
            stream_.expires_never();
            std::make_shared<WsSession>(stream_.release_socket(), server_)->Run(std::move(req_));
            return;
        }
        if (!hostOk || !tokenOk) {
            Refuse(http::status::forbidden);
            return;
        }
        if (req_.method() != http::verb::get) {
            Refuse(http::status::method_not_allowed);
            return;
        }
        setCookie_ = TokenEquals(queryToken, server_.hooks.token) && !TokenEquals(cookieToken, server_.hooks.token);
        const std::string path = TargetPath(target);
        if (path == kKitScriptPath) {
            ResourceAnswer answer;
            answer.success = true;
            answer.mimeType = "text/javascript";
            answer.body = server_.hooks.kitScript;
            Respond(std::move(answer));
            return;
        }
        if (path == kSocketPath) {
            Refuse(http::status::bad_request);
            return;
        }
        auto address = PageAddressOfTarget(target);
        if (!address) {
            Refuse(http::status::bad_request);
            return;
        }
        const std::string_view dest = SV(req_["Sec-Fetch-Dest"]);
        clearSiteData_ = (dest == "document" || dest == "iframe") && server_.hooks.takeCacheClear && server_.hooks.takeCacheClear();

        auto gate = server_.gate;
        auto self = shared_from_this();
        {
            std::lock_guard lock(gate->mutex);
            gate->parked.insert(self);
        }
        auto ex = server_.ioc.get_executor();
        auto response = std::make_shared<ResourceResponse>(*address, [gate, weak = weak_from_this(), ex](ResourceAnswer answer) {
            std::lock_guard lock(gate->mutex);
            auto s = weak.lock();
            if (!gate->open || !s) return;
            gate->parked.erase(s);
            net::post(ex, [s, answer = std::move(answer)]() mutable { s->Respond(std::move(answer)); });
        });
        server_.hooks.resource(std::move(response));
    }

    void Refuse(http::status status)
    {
        auto res = std::make_shared<http::response<http::string_body>>(status, req_.version());
        res->set(http::field::content_type, "text/plain");
        res->body() = std::string(http::obsolete_reason(status));
        res->keep_alive(false);
        Write(std::move(res));
    }

    void Respond(ResourceAnswer answer)
    {
        auto res = std::make_shared<http::response<http::string_body>>(
            answer.success ? http::status::ok : http::status::not_found, req_.version());
        if (answer.success) {
            res->set(http::field::content_type, answer.mimeType.empty() ? "text/plain" : answer.mimeType);
            res->set(http::field::cache_control,
                     answer.cacheSeconds > 0 ? "private, max-age=" + std::to_string(answer.cacheSeconds) : "no-cache");
            res->body() = std::move(answer.body);
        } else {
            res->set(http::field::content_type, "text/plain");
            res->set(http::field::cache_control, "no-store");
            res->body() = "Not Found";
        }
        if (setCookie_) {
            res->set(http::field::set_cookie,
                     CookieName(server_.port) + "=" + server_.hooks.token + "; Path=/; HttpOnly; SameSite=Strict");
        }
        if (clearSiteData_) {
            res->set("Clear-Site-Data", "\"cache\"");
        }
        res->keep_alive(req_.keep_alive());
        Write(std::move(res));
    }

    void Write(std::shared_ptr<http::response<http::string_body>> res)
    {
        res->set(http::field::server, "viewkit");
        res->set("X-Content-Type-Options", "nosniff");
        res->set("Referrer-Policy", "no-referrer");
        res->prepare_payload();
        stream_.expires_after(std::chrono::seconds(60));
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
            if (ec || !res->keep_alive()) {
                beast::error_code ignored;
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->DoRead();
        });
    }

    beast::tcp_stream stream_;
    Server::Impl& server_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::request<http::string_body> req_;
    bool setCookie_ = false;
    bool clearSiteData_ = false;
};

} // namespace

void Server::Impl::DoAccept()
{
    acceptor.async_accept(ioc, [this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            if (ec == net::error::operation_aborted) return;
        } else {
            std::make_shared<HttpSession>(std::move(socket), *this)->Run();
        }
        DoAccept();
    });
}

Server::Server(Hooks hooks) : impl_(std::make_unique<Impl>())
{
    impl_->hooks = std::move(hooks);
}

Server::~Server() { Stop(); }

bool Server::Start(std::uint16_t port)
{
    if (impl_->running) return true;
    beast::error_code ec;
    const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
    impl_->acceptor.open(endpoint.protocol(), ec);
    if (!ec) impl_->acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) impl_->acceptor.bind(endpoint, ec);
    if (!ec) impl_->acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        engine::Log::Error("viewkit: listen failed: " + ec.message());
        beast::error_code ignored;
        impl_->acceptor.close(ignored);
        return false;
    }
    impl_->port = impl_->acceptor.local_endpoint().port();
    impl_->DoAccept();
    impl_->running = true;
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
    return true;
}

void Server::Stop()
{
    if (!impl_->running) return;
    impl_->running = false;
    std::set<std::shared_ptr<void>> parked;
    {
        std::lock_guard lock(impl_->gate->mutex);
        impl_->gate->open = false;
        parked.swap(impl_->gate->parked);
    }
    net::post(impl_->ioc, [impl = impl_.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
    });
    impl_->ioc.stop();
    impl_->thread.join();
    // Sessions that waited for the file handler go now; the rest go with the io_context.
    parked.clear();
}

std::uint16_t Server::Port() const { return impl_->port; }

} // namespace viewkit
