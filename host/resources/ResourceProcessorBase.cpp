/*
 * Splits and checks page-resource addresses, and runs the request queue that concrete processors
 * plug into through Process. A request enters with AddResourceResponse, is taken from the head of
 * the queue by ProcessResponses and goes to Answer, which calls Process and signals the outcome.
 * Implementations of Process can fill the response with ReadFileBytes, GetMimeType and
 * SendDataToWebKit. The queue is guarded by lock_, which SetQueueLock can replace with a lock
 * shared with others, while the address helpers keep no state.
 */
#include "host/resources/ResourceProcessorBase.h"

#include "engine/Log.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace qv {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 lies outside 0 to 15, so a caller can tell a non-hex character from the digit 0.
    return -1;
}

bool IsSchemeChar(char c) {
    // The cast matters: passing a negative char to std::isalnum is undefined behaviour.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

std::string HostWithoutPort(std::string_view host) {
    // A bracketed IPv6 host has colons of its own, so the cut comes after "]": "[::1]:8080" gives
    // "[::1]", while "localhost:8080" is cut at its first colon.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        return std::string(host.substr(0, close == std::string_view::npos ? host.size() : close + 1));
    }
    return std::string(host.substr(0, host.find(':')));
}

} // namespace

std::optional<ResourceAddress> ResourceAddress::Parse(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return std::nullopt;
    }
    if (!std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), IsSchemeChar)) return std::nullopt;
    ResourceAddress address;
    address.scheme.reserve(colon);
    for (char c : url.substr(0, colon)) address.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest = url.substr(colon + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Without "//" the host stays empty and everything after the scheme becomes the path.
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        address.host = std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    address.path = std::string(rest);
    return address;
}

bool ResourceAddress::IsOwnPage() const {
    if (scheme == "qvui") return true;
    if (scheme != "http") return false;
    std::string name = HostWithoutPort(host);
    // Parse leaves the host in its original case, so it is lowered here before the comparison.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

std::optional<std::string> UnescapeAddressPart(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must exist: "%41" has size 3 and passes with i = 0, "%4" has size 2 and
        // is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = HexValue(text[i + 1]);
        const int lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0') return std::nullopt;
        out += c;
        i += 2;
    }
    // The loop refuses only the escaped form "%00"; this catches a NUL that stood unescaped in the
    // text.
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

std::optional<std::string> NormalisedRelativePath(std::string_view escapedPath) {
    // Unescaping comes before splitting, so "%2e%2e" is seen as ".." and "%2F" as a separator. It
    // happens once: "%252e" becomes the literal text "%2e".
    std::optional<std::string> decoded = UnescapeAddressPart(escapedPath);
    if (!decoded || decoded->find('\\') != std::string::npos) return std::nullopt;
    std::string_view path(*decoded);
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (!path.empty() && path.front() == '/') return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The test is <= so that the empty part after a trailing "/" is visited and ends the loop
    // normally. "/a//./b/" yields the parts "a" and "b", joined as "a/b".
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined;
}

bool IsSafeResourceId(std::string_view id) {
    // std::all_of is true for an empty range, so emptiness needs its own test.
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

ResourceProcessorBase::ResourceProcessorBase(std::string className, int cacheTimeSeconds)
    : cacheTime(cacheTimeSeconds),
      maxSimultaneousResponses(RESPONSES_PER_CORE * ProcessorCount()),
      className_(std::move(className)),
      lock_(std::make_shared<std::recursive_mutex>()) {}

int ResourceProcessorBase::ProcessorCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown. Counting that as one core keeps
    // the default limit at 32; a limit of 0 would make every pass return at once.
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void ResourceProcessorBase::SetQueueLock(std::shared_ptr<std::recursive_mutex> lock) {
    // A null lock is ignored, so lock_ always points to a mutex. The pointer itself is read
    // without protection, so set it before other threads use the queue.
    if (lock) lock_ = std::move(lock);
}

void ResourceProcessorBase::AddResourceResponse(WrappedResponsePtr response) {
    if (!response) return;
    std::lock_guard lock(*lock_);
    resourceResponses.push_back(std::move(response));
}

int ResourceProcessorBase::GetActiveResourceCount() const {
    std::lock_guard lock(*lock_);
    return static_cast<int>(resourceResponses.size());
}

void ResourceProcessorBase::ProcessResponses() {
    numberOfActiveResponses = 0;
    // With a limit of zero or less nothing is taken, and the requests stay queued.
    if (maxSimultaneousResponses <= 0) return;
    for (;;) {
        WrappedResponsePtr response;
        {
            // Held only to take the request: answering runs without it.
            std::lock_guard lock(*lock_);
            // The counter covers the requests taken in this pass, not those still running. With 8
            // cores the default limit is 256, so of 300 queued requests 44 wait for the next pass.
            // Requests added during the pass are also taken while the limit allows.
            if (resourceResponses.empty() || numberOfActiveResponses >= maxSimultaneousResponses) return;
            ++numberOfActiveResponses;
            response = std::move(resourceResponses.front());
            resourceResponses.pop_front();
        }
        // The local pointer keeps the request alive after it has left the queue. With the lock
        // released, other threads can add requests while a slow one is being answered.
        Answer(*response);
    }
}

// Turns the result of Process into a signal and stops exceptions from Process here, so that one
// bad request does not end the pass for those behind it.
void ResourceProcessorBase::Answer(IWrappedResourceResponse& response) {
    std::string error;
    try {
        if (Process(response)) {
            response.SignalSuccess();
        } else {
            response.SignalFailure();
        }
        return;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown exception";
    }
    // The failure is signalled before the log line is built, so the request is settled first.
    response.SignalFailure();
    std::string url = response.SourceURL();
    if (url.empty()) url = "unknown";
    engine::Log::Error("Error Processor: " + className_ + "\nError Item: " + url + "\nError Message: " + error);
}

std::optional<std::string> ResourceProcessorBase::ReadFileBytes(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal; only bad() marks a read error, and then the partial
    // bytes are dropped.
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string ResourceProcessorBase::GetMimeType(std::string_view path) {
    // Only the last path part is searched, so a dot in a folder name is not an extension:
    // "v1.js/readme" gives "text/plain". For "app.js.map" the last dot decides, which also gives
    // "text/plain".
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
    if (extension == ".html") return "text/html";
    if (extension == ".css") return "text/css";
    if (extension == ".js") return "text/javascript";
    if (extension == ".svg") return "image/svg+xml";
    if (extension == ".png") return "image/png";
    if (extension == ".gif") return "image/gif";
    if (extension == ".mp4") return "video/mp4";
    if (extension == ".otf") return "application/octet-stream";
    return "text/plain";
}

bool ResourceProcessorBase::SendDataToWebKit(const std::optional<std::string>& bytes, IWrappedResourceResponse& response) {
    // An empty file counts as a failure: Process passes this false on and Answer signals failure.
    if (!bytes || bytes->empty()) return false;
    response.SetCacheTime(cacheTime);
    response.GetBuffer(bytes->data(), bytes->size());
    return true;
}

} // namespace qv
