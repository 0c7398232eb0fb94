#pragma once
// One HTTP request over libcurl, run on a thread of its own and polled from the frame loop:
// GET, or POST of a form whose fields keep their order; extra headers; time-outs; the answer
// body in memory or in a file. A request that fails (transport error, time-out, an HTTP status
// of 400 or more, a body over the limit) reports an error text, and a body file it wrote is
// removed. Destroying a running request aborts it and waits for its thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

class HttpRequest {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static std::unique_ptr<HttpRequest> Get(std::string url);
    // application/x-www-form-urlencoded, fields in the given order.
    static std::unique_ptr<HttpRequest> PostForm(std::string url, Fields fields);

    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Before Send.
    void SetHeader(std::string name, std::string value);
    void SetTimeout(double seconds);        // the whole request; 0 waits for ever
    void SetConnectTimeout(double seconds);
    void SetDownloadFile(std::string path); // the body goes to this file instead of memory
    void SetMaxBodyBytes(std::size_t bytes);

    // Starts the request; once only.
    void Send();
    bool IsDone() const { return done_.load(); }
    // After IsDone: empty when the request succeeded.
    const std::string& Error() const { return error_; }
    bool Succeeded() const { return IsDone() && error_.empty(); }
    long StatusCode() const { return status_; }
    const std::string& Body() const { return body_; }
    const std::string& Url() const { return url_; }
    // Bytes of the answer body received so far, and its announced length (0 while unknown).
    std::size_t BytesReceived() const { return received_.load(); }
    std::size_t BytesExpected() const { return expected_.load(); }
    // Received over announced, 0 to 1; 0 while the length is unknown, 1 once done.
    float Progress() const;
    // After IsDone: the CRC-32 of the body as received (memory or file), so a large download
    // need not be read again to be checked.
    std::uint32_t BodyCrc32() const { return bodyCrc_; }
    // Stops a running request; it then ends with an error.
    void Abort() { abort_.store(true); }

    // The transfer thread's progress report; non-zero stops the transfer.
    static int NoteProgress(void* request, std::int64_t expected, std::int64_t received);

    // Percent-encoding of everything but letters, digits and "-._~".
    static std::string Escape(const std::string& text);

private:
    HttpRequest(std::string url, bool post, Fields fields);
    void Run();

    std::string url_;
    bool post_ = false;
    Fields fields_;
    std::vector<std::string> headers_;
    long timeoutMs_ = 30000;
    long connectTimeoutMs_ = 10000;
    std::string downloadFile_;
    std::size_t maxBodyBytes_ = 64u * 1024u * 1024u;

    std::thread thread_;
    std::atomic<bool> done_{false};
    std::atomic<bool> abort_{false};
    std::atomic<std::size_t> received_{0};
    std::atomic<std::size_t> expected_{0};
    bool started_ = false;
    std::string error_;
    long status_ = 0;
    std::string body_;
    std::uint32_t bodyCrc_ = 0;
};

} // namespace engine
