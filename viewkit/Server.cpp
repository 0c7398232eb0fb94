// The kit's transport: one HTTP and WebSocket server on 127.0.0.1.
//
// Addresses. A page address "qvui://HOST/rest?q" is opened by the browser as
// http://127.0.0.1:PORT/TOKEN/HOST/rest?q&qvview=ID: the per-run access token is the first path
// segment, so the page's relative addresses carry it and no cookie (which every server on
// 127.0.0.1 would receive) is needed. Every GET under the token goes to the application's file
// handler as "qvui://HOST/rest?q" (kit parameters removed). Kit paths: /__qv/kit.js (the
// page-side script, public: it holds no secret) and /__qv/ws (the page's WebSocket).
//
// Access. Only 127.0.0.1 is listened on. Host must be 127.0.0.1:PORT or localhost:PORT; the
// WebSocket upgrade also needs Origin http://127.0.0.1:PORT or http://localhost:PORT, and its first
// message must be "hello" with the token. Anything else is refused with 403; a target that climbs
// out with ".." with 400; headers over 8 KB with 431, a body over 4 KB with 413. Connections that
// have not shown the token are few (maxStrangers) and short-lived (strangerTimeout).
//
// WebSocket messages, one JSON object per text frame, "type" first.
// Page to program:
//   {"type":"hello","view":ID,"path":"/TOKEN/HOST/rest","token":T}  first message; ready for bindings follows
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
//   {"type":"replaced","view":ID}                          a newer page (another tab) took the view over
//   {"type":"error","message":S}                           a page message was refused
//   binary frame: one JPEG picture of the 3D view, at the main page's device-pixel size
// Page to program, besides: {"type":"viewport","width","height","ratio","orientation"} (the main
// page's window, CSS pixels) and {"type":"frameShown"} (the last picture is drawn).
#include "viewkit/Server.h"

#include "viewkit/RequestGuard.h"

#include "engine/Log.h"

#include <utility> // before Asio: its coroutine support needs std::exchange
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <fcntl.h>
#include <array>
#include <atomic>
#include <deque>
#include <list>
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

// The listening socket and the page's connections are not inherited by programs this one starts:
// a child holding a connection the server closed keeps the page's tab waiting.
void KeepFromChildren(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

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
    // Declared before the io_context: sessions it destroys still count down.
    std::atomic<std::size_t> strangers{0};
    // The sockets of the connections holding a stranger's ticket, oldest first (io thread only):
    // when all slots are taken, the oldest stranger makes room instead of the newcomer, so idle
    // strangers cannot lock the page out.
    struct Stranger {
        int socket;
        bool evicted = false;
    };
    std::list<Stranger> strangerSockets;
    std::atomic<std::uint64_t> acceptFailures{0};
    std::atomic<std::uint64_t> turnedAway{0};
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    net::steady_timer acceptPause{ioc};
    std::chrono::milliseconds pause{0};
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::thread thread;
    std::uint16_t port = 0;
    bool running = false;

    void DoAccept();
};

namespace {

// Held by a connection until it shows the token; the server keeps only a few of these.
class StrangerTicket {
public:
    StrangerTicket(Server::Impl& server, int socket) : server_(&server)
    {
        server_->strangers.fetch_add(1);
        entry_ = server_->strangerSockets.insert(server_->strangerSockets.end(), {socket});
    }
    ~StrangerTicket() { Release(); }
    StrangerTicket(const StrangerTicket&) = delete;
    StrangerTicket& operator=(const StrangerTicket&) = delete;
    void Release()
    {
        if (server_) {
            server_->strangerSockets.erase(entry_);
            server_->strangers.fetch_sub(1);
        }
        server_ = nullptr;
    }
    bool Held() const { return server_ != nullptr; }

private:
    Server::Impl* server_;
    std::list<Server::Impl::Stranger>::iterator entry_;
};

// Bytes handed to a session and not yet written: the page that does not read is cut off.
struct Outgoing {
    std::atomic<std::size_t> bytes{0};
    std::atomic<bool> overflowed{false};
};

} // namespace

namespace {

class WsSession;

// What the kit holds of a WebSocket session: it never keeps the session (and its socket) alive.
class WsConnection : public PageConnection {
public:
    WsConnection(std::weak_ptr<WsSession> session, std::shared_ptr<Gate> gate, net::io_context::executor_type ex,
                 std::shared_ptr<Outgoing> outgoing, std::size_t limit)
        : session_(std::move(session)), gate_(std::move(gate)), ex_(std::move(ex)), outgoing_(std::move(outgoing)),
          limit_(limit)
    {
    }
    void Send(std::string text) override { Post(std::move(text), false); }
    void SendBinary(std::string bytes) override { Post(std::move(bytes), true); }
    void Close() override;
    void Authenticated() override;

private:
    void Post(std::string data, bool binary);

    std::weak_ptr<WsSession> session_;
    std::shared_ptr<Gate> gate_;
    // The plain executor owns nothing, so this may outlive the server (a strand would not).
    net::io_context::executor_type ex_;
    std::shared_ptr<Outgoing> outgoing_;
    const std::size_t limit_;
};

class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(tcp::socket socket, Server::Impl& server, std::unique_ptr<StrangerTicket> ticket)
        : ws_(std::move(socket)), server_(server), ticket_(std::move(ticket)), helloTimer_(server.ioc)
    {
    }

    void Run(http::request<http::string_body> req)
    {
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(kMaxMessage);
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    void Queue(std::string text, bool binary)
    {
        if (closing_) {
            Written(text.size());
            return;
        }
        out_.push_back(Message{std::move(text), binary});
        if (out_.size() == 1) DoWrite();
    }

    void Close()
    {
        if (closing_) return;
        closing_ = true;
        if (out_.empty()) DoClose();
    }

    // The page stopped reading: what waits is dropped and the socket goes at once.
    void Abort()
    {
        if (aborted_) return;
        aborted_ = closing_ = true;
        engine::Log::Warning("viewkit: a page did not read its messages (over " +
                             std::to_string(server_.hooks.outgoingLimit) + " bytes waiting); its connection is closed");
        while (out_.size() > (writing_ ? 1u : 0u)) {
            Written(out_.back().data.size());
            out_.pop_back();
        }
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    void Authenticated()
    {
        if (ticket_) ticket_->Release();
        helloTimer_.cancel();
    }

private:
    static constexpr std::size_t kMaxMessage = 4 * 1024 * 1024;

    void OnAccept(beast::error_code ec)
    {
        if (ec) return;
        auto connection = std::make_shared<WsConnection>(weak_from_this(), server_.gate, server_.ioc.get_executor(),
                                                         outgoing_, server_.hooks.outgoingLimit);
        link_ = server_.hooks.connect(connection);
        // Until its hello shows the token the connection is a stranger, and strangers do not stay.
        helloTimer_.expires_after(server_.hooks.strangerTimeout);
        helloTimer_.async_wait([weak = weak_from_this()](beast::error_code waitEc) {
            auto self = weak.lock();
            if (waitEc || !self || !self->ticket_ || !self->ticket_->Held()) return;
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
        DoRead();
    }

    void DoRead()
    {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec)
    {
        if (ec) {
            if (ec == websocket::error::message_too_big) {
                engine::Log::Warning("viewkit: a page message was over " + std::to_string(kMaxMessage) +
                                     " bytes; its connection is closed");
            }
            helloTimer_.cancel();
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

    void Written(std::size_t n) { outgoing_->bytes.fetch_sub(n); }

    void DoWrite()
    {
        ws_.binary(out_.front().binary);
        writing_ = true;
        ws_.async_write(net::buffer(out_.front().data), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            self->Written(self->out_.front().data.size());
            self->out_.pop_front();
            if (ec) {
                for (const auto& t : self->out_) self->Written(t.data.size());
                self->out_.clear();
                return;
            }
            if (!self->out_.empty()) {
                self->DoWrite();
            } else if (self->closing_ && !self->aborted_) {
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
    std::unique_ptr<StrangerTicket> ticket_;
    net::steady_timer helloTimer_;
    std::shared_ptr<Outgoing> outgoing_ = std::make_shared<Outgoing>();
    struct Message {
        std::string data;
        bool binary = false;
    };

    beast::flat_buffer buffer_;
    std::deque<Message> out_;
    std::shared_ptr<PageLink> link_;
    bool closing_ = false;
    bool aborted_ = false;
    bool writing_ = false;
};

void WsConnection::Post(std::string text, bool binary)
{
    std::lock_guard lock(gate_->mutex);
    if (!gate_->open || outgoing_->overflowed.load()) return;
    const std::size_t waiting = outgoing_->bytes.fetch_add(text.size()) + text.size();
    if (waiting > limit_) {
        outgoing_->bytes.fetch_sub(text.size());
        outgoing_->overflowed.store(true);
        net::post(ex_, [weak = session_] {
            if (auto s = weak.lock()) s->Abort();
        });
        return;
    }
    net::post(ex_, [weak = session_, outgoing = outgoing_, text = std::move(text), binary]() mutable {
        if (auto s = weak.lock()) {
            s->Queue(std::move(text), binary);
        } else {
            outgoing->bytes.fetch_sub(text.size());
        }
    });
}

void WsConnection::Authenticated()
{
    std::lock_guard lock(gate_->mutex);
    if (!gate_->open) return;
    net::post(ex_, [weak = session_] {
        if (auto s = weak.lock()) s->Authenticated();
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
    HttpSession(tcp::socket socket, Server::Impl& server)
        : stream_(std::move(socket)), server_(server),
          ticket_(std::make_unique<StrangerTicket>(server, stream_.socket().native_handle()))
    {
    }

    void Run() { DoRead(); }

private:
    static constexpr std::uint32_t kHeaderLimit = 8 * 1024;
    static constexpr std::uint64_t kBodyLimit = 4096;

    void DoRead()
    {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(kBodyLimit);
        // A connection that has not shown the token gets little time to do so.
        if (ticket_ && ticket_->Held()) {
            stream_.expires_after(server_.hooks.strangerTimeout);
        } else {
            stream_.expires_after(std::chrono::seconds(120));
        }
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec)
    {
        if (ec == http::error::header_limit) {
            RefuseAndClose(http::status::request_header_fields_too_large);
            return;
        }
        if (ec == http::error::body_limit) {
            RefuseAndClose(http::status::payload_too_large);
            return;
        }
        if (ec) {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
        }
        req_ = parser_->release();
        const std::uint16_t port = server_.port;
        const std::string target(SV(req_.target()));
        const std::string path = TargetPath(target);
        const bool hostOk = HostAllowed(SV(req_[http::field::host]), port);

        if (websocket::is_upgrade(req_)) {
            // The token comes in the socket's first message; Host and Origin are checked here.
            if (!hostOk || !OriginAllowed(SV(req_[http::field::origin]), port) || path != kSocketPath) {
                Refuse(http::status::forbidden);
                return;
            }
            stream_.expires_never();
            std::make_shared<WsSession>(stream_.release_socket(), server_, std::move(ticket_))->Run(std::move(req_));
            return;
        }
        if (!hostOk) {
            Refuse(http::status::forbidden);
            return;
        }
        if (path == kKitScriptPath) {
            if (req_.method() != http::verb::get) {
                Refuse(http::status::method_not_allowed);
                return;
            }
            ResourceAnswer answer;
            answer.success = true;
            answer.mimeType = "text/javascript";
            answer.body = server_.hooks.kitScript;
            Respond(std::move(answer));
            return;
        }
        const std::optional<std::string_view> rest = WithoutTokenSegment(target, server_.hooks.token);
        if (!rest) {
            Refuse(http::status::forbidden);
            return;
        }
        if (ticket_) ticket_->Release();
        if (req_.method() != http::verb::get) {
            Refuse(http::status::method_not_allowed);
            return;
        }
        auto address = PageAddressOfTarget(*rest);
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

    // A request too large to read: answered, then what the peer still sends is read away for a
    // moment so that closing does not reset the connection before the answer is read.
    void RefuseAndClose(http::status status)
    {
        auto res = std::make_shared<http::response<http::string_body>>(status, 11);
        res->set(http::field::content_type, "text/plain");
        res->body() = std::string(http::obsolete_reason(status));
        res->keep_alive(false);
        res->set(http::field::server, "viewkit");
        res->prepare_payload();
        stream_.expires_after(std::chrono::seconds(5));
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            if (!ec) self->Drain(0);
        });
    }

    void Drain(std::size_t total)
    {
        constexpr std::size_t kDrainLimit = 1024 * 1024;
        if (total > kDrainLimit) return;
        stream_.expires_after(std::chrono::seconds(2));
        stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this(), total](beast::error_code ec, std::size_t n) {
            if (!ec) self->Drain(total + n);
        });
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
        // The token is part of every page address: it must not travel on as a referrer.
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
    std::unique_ptr<StrangerTicket> ticket_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::request<http::string_body> req_;
    std::array<char, 16 * 1024> scratch_{};
    bool clearSiteData_ = false;
};

} // namespace

void Server::Impl::DoAccept()
{
    acceptor.async_accept(ioc, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors (or memory): trying again at once would spin. Pause, longer
            // each time up to a second, and try again; connections already open go on.
            if (acceptFailures.fetch_add(1) == 0 || pause.count() == 0) {
                engine::Log::Warning("viewkit: cannot accept a connection (" + ec.message() + "); pausing");
            }
            pause = std::min(std::chrono::milliseconds(1000), std::max(std::chrono::milliseconds(10), pause * 2));
            acceptPause.expires_after(pause);
            acceptPause.async_wait([this](beast::error_code waitEc) {
                if (!waitEc) DoAccept();
            });
            return;
        }
        pause = std::chrono::milliseconds(0);
        if (strangers.load() >= hooks.maxStrangers) {
            // The oldest stranger not yet told to go is shut down; its session ends on its own
            // (its ticket, and the socket's number, are released together with the socket).
            for (Stranger& oldest : strangerSockets) {
                if (oldest.evicted) continue;
                oldest.evicted = true;
                ::shutdown(oldest.socket, SHUT_RDWR);
                break;
            }
        }
        // Strangers already shut down still count until their sessions end: a flood faster than
        // that is turned away.
        if (strangers.load() >= 2 * hooks.maxStrangers) {
            // Too many connections have not shown the token yet: this one is not served.
            if (turnedAway.fetch_add(1) % 1000 == 0) {
                engine::Log::Warning("viewkit: too many connections without the access token; closing new ones");
            }
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            // Frames and answers go at once: waiting to fill a segment costs a frame's time.
            beast::error_code ignored;
            KeepFromChildren(socket.native_handle());
            socket.set_option(tcp::no_delay(true), ignored);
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
    if (!ec) KeepFromChildren(impl_->acceptor.native_handle());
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
        impl->acceptPause.cancel();
    });
    impl_->ioc.stop();
    impl_->thread.join();
    // Sessions that waited for the file handler go now; the rest go with the io_context.
    parked.clear();
}

std::uint16_t Server::Port() const { return impl_->port; }

std::uint64_t Server::AcceptFailures() const { return impl_->acceptFailures.load(); }

std::uint64_t Server::StrangersTurnedAway() const { return impl_->turnedAway.load(); }

} // namespace viewkit
