/*
 * Serves page files from one folder over a custom scheme. The handlers share one state object with
 * the component: until processing starts they queue requests in it, and StartProcessing then
 * answers the queue. Each answer goes through ResolveIn, which turns the address into a file under
 * the root or refuses it; Resolve gives the same verdict without reading the file.
 */
#include "host/DefaultUIFileHandler.h"

#include "engine/Log.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qv {

namespace {

constexpr std::string_view PREFIX = "qvui://UserInterface/";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one level only: "%41" becomes "A", while "%2541" becomes the text "%41". A broken escape
// refuses the whole address instead of being kept as text.
std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: for "%4" i is 0 and the size 2, so 2 >= 2 refuses
        // it.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = HexValue(text[i + 1]);
        const int lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

} // namespace

// Held by shared_ptr so that handlers can outlive the component. The root and aliases are set in
// the constructor and only read afterwards, so the mutex is needed just for processing and
// waiting.
struct DefaultUIFileHandler::Shared {
    std::filesystem::path root;
    std::map<std::string, std::string> aliases;
    mutable std::mutex mutex;
    bool processing = false;
    std::vector<std::pair<std::string, std::shared_ptr<viewkit::ResourceResponse>>> waiting;
};

class DefaultUIFileHandler::Handler : public viewkit::FileHandler {
public:
    explicit Handler(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void ReadFile(const std::string& url, std::shared_ptr<viewkit::ResourceResponse> response) override {
        {
            // The check and the queueing share one lock; otherwise StartProcessing could empty the
            // queue in between and this request would never be answered.
            std::lock_guard lock(shared_->mutex);
            if (!shared_->processing) {
                shared_->waiting.emplace_back(url, std::move(response));
                return;
            }
        }
        // Runs outside the lock, so a slow file read does not hold up other requests.
        Answer(*shared_, url, *response);
    }

    static void Answer(const Shared& shared, const std::string& url, viewkit::ResourceResponse& response);

private:
    std::shared_ptr<Shared> shared_;
};

namespace {

std::optional<std::filesystem::path> ResolveIn(const std::filesystem::path& root,
                                               const std::map<std::string, std::string>& aliases,
                                               const std::string& url) {
    if (url.compare(0, PREFIX.size(), PREFIX) != 0) return std::nullopt;
    std::string_view rest(url);
    rest.remove_prefix(PREFIX.size());
    // Cut before decoding, so an encoded "%3F" stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::optional<std::string> path = PercentDecode(rest);
    // Tested on the decoded text, so escaped forms are caught too. A leading slash must go because
    // joining an absolute path would replace the base folder.
    if (!path || path->empty() || path->front() == '/' || path->find('\\') != std::string::npos ||
        path->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // Replaced before the tests below, so an alias target has to pass them as well.
    if (auto alias = aliases.find(*path); alias != aliases.end()) *path = alias->second;
    const std::filesystem::path relative(*path);
    for (const auto& part : relative) {
        if (part == ".." || part == ".") return std::nullopt;
    }
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    const std::filesystem::path full = std::filesystem::weakly_canonical(base / relative, ec);
    if (ec) return std::nullopt;
    // A link inside the folder may not lead out of it either.
    const auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    // Compared part by part, not as text: with the base /ui, /ui/a.js matches to the end of the
    // base, while /ui-old/a.js differs at its first folder.
    if (b != base.end()) return std::nullopt;
    if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
    return full;
}

} // namespace

void DefaultUIFileHandler::Handler::Answer(const Shared& shared, const std::string& url,
                                           viewkit::ResourceResponse& response) {
    const std::optional<std::filesystem::path> file = ResolveIn(shared.root, shared.aliases, url);
    if (!file) {
        engine::Log::Warning("DefaultUIFileHandler: refused " + url);
        response.SignalFailure();
        return;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        response.SignalFailure();
        return;
    }
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    response.SetMimeType(MimeTypeOf(*file));
    response.SetCacheTime(0);
    response.SetBody(body.data(), body.size());
    response.SignalSuccess();
}

DefaultUIFileHandler::DefaultUIFileHandler(std::filesystem::path root, std::map<std::string, std::string> aliases)
    : shared_(std::make_shared<Shared>()) {
    shared_->root = std::move(root);
    shared_->aliases = std::move(aliases);
}

std::shared_ptr<viewkit::FileHandler> DefaultUIFileHandler::CreateMobileFileHandler() {
    return std::make_shared<Handler>(shared_);
}

void DefaultUIFileHandler::StartProcessing() {
    std::vector<std::pair<std::string, std::shared_ptr<viewkit::ResourceResponse>>> waiting;
    {
        // Setting the flag and taking the queue are one step: a request is either in the swapped
        // list or sees processing as true.
        std::lock_guard lock(shared_->mutex);
        shared_->processing = true;
        waiting.swap(shared_->waiting);
    }
    // Answered without the mutex, so a response may lead to another ReadFile without deadlock. A
    // repeated call finds an empty list.
    for (auto& [url, response] : waiting) Handler::Answer(*shared_, url, *response);
}

bool DefaultUIFileHandler::IsProcessing() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->processing;
}

std::optional<std::filesystem::path> DefaultUIFileHandler::Resolve(const std::string& url) const {
    return ResolveIn(shared_->root, shared_->aliases, url);
}

std::string DefaultUIFileHandler::MimeTypeOf(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // tolower is undefined for negative char values, hence the unsigned char; "A.PNG" is looked up
    // as ".png".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::map<std::string, std::string> types = {
        {".html", "text/html"},        {".htm", "text/html"},         {".js", "application/javascript"},
        {".mjs", "application/javascript"}, {".css", "text/css"},     {".json", "application/json"},
        {".png", "image/png"},         {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},         {".svg", "image/svg+xml"},     {".webp", "image/webp"},
        {".ico", "image/x-icon"},      {".woff", "font/woff"},        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},          {".otf", "font/otf"},          {".txt", "text/plain"},
        {".wav", "audio/wav"},         {".mp3", "audio/mpeg"},        {".mp4", "video/mp4"},
        {".wasm", "application/wasm"},
    };
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

} // namespace qv
