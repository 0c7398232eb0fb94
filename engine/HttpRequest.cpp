/*
 * Runs one libcurl transfer on its own thread and leaves the result in plain members for the
 * polling side. Send starts Run, which sets up the handle, streams the body through OnData into a
 * Sink, then picks a single error text. Only the atomics may be read while the thread works;
 * error, status, body and CRC are ready once done_ is set, which Run does last. Aborting works
 * through the same atomics: the progress callback reads abort_ and tells libcurl to stop.
 */
#include "engine/HttpRequest.h"

#include <curl/curl.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace engine {
namespace {

// Runs before any transfer thread starts, because libcurl's global set-up isn't guaranteed to be
// thread-safe in every build; call_once covers requests sent from several threads.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What OnData needs for one transfer. It lives on Run's stack, so it is valid only while
// curl_easy_perform runs there; when file is set, memory is left untouched.
struct Sink {
    std::string* memory = nullptr;
    std::FILE* file = nullptr;
    std::size_t written = 0;
    std::size_t limit = 0;
    bool overLimit = false;
    uLong crc = 0;
};

// Returning anything but the size given makes libcurl fail the transfer. With a limit of 10 and 8
// bytes written, a block of 4 is refused whole, while a block of 2 fits exactly.
std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    if (sink->written + bytes > sink->limit) {
        sink->overLimit = true;
        return 0;
    }
    sink->written += bytes;
    sink->crc = crc32(sink->crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(bytes));
    // A short write to a full disk returns fewer bytes, which ends the transfer as well.
    if (sink->file != nullptr) return std::fwrite(data, 1, bytes, sink->file);
    sink->memory->append(data, bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
    return HttpRequest::NoteProgress(user, expected, received);
}

} // namespace

// Zeros are skipped, since libcurl reports 0 for a length it doesn't know yet; the last real
// numbers stay.
int HttpRequest::NoteProgress(void* user, std::int64_t expected, std::int64_t received) {
    auto* self = static_cast<HttpRequest*>(user);
    if (expected > 0) self->expected_.store(static_cast<std::size_t>(expected));
    if (received > 0) self->received_.store(static_cast<std::size_t>(received));
    return self->abort_.load() ? 1 : 0;
}

// 300 of 1200 bytes gives 0.25. A failed request keeps its last ratio, as only success forces 1.
float HttpRequest::Progress() const {
    if (Succeeded()) return 1.f;
    const std::size_t expected = expected_.load();
    if (expected == 0) return 0.f;
    const double ratio = static_cast<double>(received_.load()) / static_cast<double>(expected);
    return static_cast<float>(ratio < 0.0 ? 0.0 : ratio > 1.0 ? 1.0 : ratio);
}

HttpRequest::HttpRequest(std::string url, bool post, Fields fields)
    : url_(std::move(url)), post_(post), fields_(std::move(fields)) {}

std::unique_ptr<HttpRequest> HttpRequest::Get(std::string url) {
    return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(url), false, {}));
}

std::unique_ptr<HttpRequest> HttpRequest::PostForm(std::string url, Fields fields) {
    return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(url), true, std::move(fields)));
}

// Run uses this object's members, so the thread must end before they go. A request never sent has
// no thread to join.
HttpRequest::~HttpRequest() {
    abort_.store(true);
    if (thread_.joinable()) thread_.join();
}

void HttpRequest::SetHeader(std::string name, std::string value) { headers_.push_back(name + ": " + value); }
// 2.5 seconds becomes 2500 ms; 0 or less becomes 0, libcurl's value for no limit.
void HttpRequest::SetTimeout(double seconds) { timeoutMs_ = seconds > 0 ? static_cast<long>(seconds * 1000.0) : 0; }
// Here 0 makes libcurl use its own default connect time-out, not an endless wait.
void HttpRequest::SetConnectTimeout(double seconds) {
    connectTimeoutMs_ = seconds > 0 ? static_cast<long>(seconds * 1000.0) : 0;
}
void HttpRequest::SetDownloadFile(std::string path) { downloadFile_ = std::move(path); }
void HttpRequest::SetMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }

std::string HttpRequest::Escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps both table indices within 0 to 15 for bytes above 127. "a b&c"
    // becomes "a%20b%26c".
    for (const unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

void HttpRequest::Send() {
    // started_ is never reset, so each object serves one request.
    if (started_) return;
    started_ = true;
    GlobalInit();
    thread_ = std::thread([this] { Run(); });
}

void HttpRequest::Run() {
    Sink sink;
    sink.memory = &body_;
    sink.limit = maxBodyBytes_;
    if (!downloadFile_.empty()) {
        sink.file = std::fopen(downloadFile_.c_str(), "wb");
        if (sink.file == nullptr) {
            error_ = "cannot create " + downloadFile_;
            done_.store(true);
            return;
        }
    }
    CURL* curl = curl_easy_init();
    std::string form;
    for (const auto& [name, value] : fields_) {
        if (!form.empty()) form.push_back('&');
        form += Escape(name) + "=" + Escape(value);
    }
    curl_slist* headerList = nullptr;
    for (const auto& h : headers_) headerList = curl_slist_append(headerList, h.c_str());
    char errorText[CURL_ERROR_SIZE] = {};
    // Stays in place when no handle could be made, so the error choice below still reports a
    // failure.
    CURLcode code = CURLE_FAILED_INIT;
    if (curl != nullptr) {
        curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for time-outs, which don't suit a process with several
        // threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs_);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        if (headerList != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
        if (post_) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl keeps only the pointer, so form has to outlive the perform call.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
        }
        code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
        curl_easy_cleanup(curl);
    }
    curl_slist_free_all(headerList);
    bool fileOk = true;
    // Closing flushes buffered data, so a write error may show up only here.
    if (sink.file != nullptr) fileOk = std::fclose(sink.file) == 0;

    // The order matters: a refused block or an abort also leaves a libcurl error in code, and the
    // specific reason should win over that general one.
    if (sink.overLimit) {
        error_ = "the answer is larger than " + std::to_string(maxBodyBytes_) + " bytes";
    } else if (abort_.load()) {
        error_ = "aborted";
    } else if (code != CURLE_OK) {
        error_ = errorText[0] != 0 ? errorText : curl_easy_strerror(code);
    } else if (status_ >= 400) {
        error_ = "HTTP " + std::to_string(status_);
    } else if (!fileOk) {
        error_ = "cannot write " + downloadFile_;
    }
    bodyCrc_ = static_cast<std::uint32_t>(sink.crc);
    if (!error_.empty() && !downloadFile_.empty()) {
        std::error_code ec;
        std::filesystem::remove(downloadFile_, ec);
    }
    // Last on purpose: a reader that sees done_ also sees every plain member written before it.
    done_.store(true);
}

} // namespace engine
