#pragma once
// Blocking loopback clients for the server tests.
#include <utility> // before Asio: its coroutine support needs std::exchange
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace viewkit::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

inline std::string HostOf(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// Sends one request with exactly these headers (no Host unless given).
inline HttpReply Request(std::uint16_t port, const std::string& target, const Headers& headers)
{
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
    http::request<http::empty_body> req{http::verb::get, target, 11};
    for (const auto& [k, v] : headers) req.set(k, v);
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    beast::error_code ec;
    http::read(stream, buffer, res, ec);
    HttpReply reply;
    if (ec) return reply;
    reply.status = static_cast<int>(res.result_int());
    for (const auto& f : res) reply.headers[std::string(f.name_string())] = std::string(f.value());
    reply.body = res.body();
    return reply;
}

inline HttpReply Get(std::uint16_t port, const std::string& target, Headers extra = {})
{
    Headers h{{"Host", HostOf(port)}};
    h.insert(h.end(), extra.begin(), extra.end());
    return Request(port, target, h);
}

// A WebSocket upgrade with exactly these headers; the status of the answer (101 when accepted).
inline int UpgradeStatus(std::uint16_t port, const std::string& target, const Headers& headers)
{
    Headers h = headers;
    h.emplace_back("Connection", "Upgrade");
    h.emplace_back("Upgrade", "websocket");
    h.emplace_back("Sec-WebSocket-Version", "13");
    h.emplace_back("Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ==");
    return Request(port, target, h).status;
}

// Writes these bytes on a new connection and reads until the server closes it (or 10 s pass);
// empty when the server closed without a word.
inline std::string RawExchange(std::uint16_t port, const std::string& bytes)
{
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
    beast::error_code ec;
    net::write(stream, net::buffer(bytes), ec);
    std::string out;
    char buf[4096];
    for (;;) {
        const std::size_t n = stream.read_some(net::buffer(buf), ec);
        out.append(buf, n);
        if (ec) break;
    }
    return out;
}

// A page's WebSocket, driven synchronously. The token goes in its hello.
class WsClient {
public:
    WsClient(std::uint16_t port, std::string token) : ws_(ioc_), token_(std::move(token))
    {
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
        beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
        const std::string origin = "http://127.0.0.1:" + std::to_string(port);
        ws_.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& req) { req.set(http::field::origin, origin); }));
        ws_.handshake(HostOf(port), "/__qv/ws");
        beast::get_lowest_layer(ws_).expires_never();
    }

    // Fails instead of blocking when the server stops reading.
    void Send(const std::string& text)
    {
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
        beast::error_code ec;
        ws_.write(net::buffer(text), ec);
        beast::get_lowest_layer(ws_).expires_never();
    }

    // The page's first message: hello with the access token and these fields.
    void Hello(nlohmann::ordered_json fields)
    {
        fields["type"] = "hello";
        fields["token"] = token_;
        Send(fields.dump());
    }

    // The next message that is not a ping; empty on close or error.
    std::string Read()
    {
        for (;;) {
            beast::flat_buffer buffer;
            beast::error_code ec;
            beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
            ws_.read(buffer, ec);
            if (ec) return {};
            std::string text = beast::buffers_to_string(buffer.data());
            if (text.find("\"ping\"") == std::string::npos) return text;
        }
    }

    void Close()
    {
        beast::error_code ec;
        ws_.close(websocket::close_code::normal, ec);
    }

private:
    net::io_context ioc_;
    websocket::stream<beast::tcp_stream> ws_;
    std::string token_;
};

} // namespace viewkit::testing
