/*
 * Carries file dialogs between blocked caller threads and the page. Open registers a numbered
 * request, posts the question to the main thread and sleeps; the page's messages come in through
 * Answer, which writes the upload and wakes Open with the path, or with an empty text on failure.
 * Save works the other way round: it hands out a path at once and Offer later publishes the file
 * found there. The request table, the cancel flag and the page callbacks are guarded by mutex_,
 * and Finish and Fail expect their caller to hold it.
 */
#include "platform/desktop/PageFileDialogs.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "viewkit/LogText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxNameBytes = 120;
// Open wakes at least this often to check the idle limits, because no notification marks the
// passing of time.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Gives the part after the last dot in lower case: "Photo.PNG" gives "png" and "a.tar.gz" gives
// "gz". The dot is left out, so the extensions asked for must come without one to match.
std::string ExtensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

// The sign is checked before the unsigned read; otherwise -1 would turn into a huge id. Fractions
// are refused as well.
std::uint64_t IdOf(const engine::Json& message) {
    const auto it = message.find("id");
    if (it == message.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) {
        throw std::invalid_argument("\"id\" must be a dialog's number");
    }
    return it->get<std::uint64_t>();
}

std::string TextOf(const engine::Json& message, const char* key) {
    const auto it = message.find(key);
    if (it == message.end() || !it->is_string()) throw std::invalid_argument(std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

std::uint64_t NumberOf(const engine::Json& message, const char* key) {
    const auto it = message.find(key);
    if (it == message.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) {
        throw std::invalid_argument(std::string("\"") + key + "\" must be a whole number");
    }
    return it->get<std::uint64_t>();
}

// Uses the error_code form, so a folder that is missing or cannot be removed raises no filesystem
// exception, not even from the destructor.
void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

} // namespace

PageFileDialogs::PageFileDialogs(std::string folder, Post post, Limits limits)
    : folder_(std::move(folder)), post_(std::move(post)), limits_(limits) {
    // Files of an earlier run are not wanted by anyone.
    RemoveQuietly(folder_);
}

PageFileDialogs::~PageFileDialogs() {
    CancelAll();
    RemoveQuietly(folder_);
}

// Ask, Open and Offer copy these callbacks under the lock and call them after releasing it, so a
// callback may itself enter this object.
void PageFileDialogs::SetPage(PageEvent raise, Publish publish) {
    std::lock_guard lock(mutex_);
    raise_ = std::move(raise);
    publish_ = std::move(publish);
}

// Also counts a request that is finished but whose Open has not woken yet to erase it.
std::size_t PageFileDialogs::Waiting() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// Decodes four characters into up to three bytes. An empty text is valid and gives empty bytes,
// which differs from the nullopt of a malformed text.
std::optional<std::string> PageFileDialogs::DecodeBase64(const std::string& text) {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
        return t;
    }();
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only at the very end, at most two.
                if (i + 4 != text.size() || k < 2) return std::nullopt;
                ++padding;
                values[k] = 0;
                continue;
            }
            if (padding) return std::nullopt;
            values[k] = table[static_cast<unsigned char>(c)];
            if (values[k] < 0) return std::nullopt;
        }
        // Four 6-bit values make 24 bits. "TWE=" gives 19, 22, 4 and a padded 0, so 0x4D6100; one
        // padding sign drops the last byte and leaves "Ma".
        const std::uint32_t triple = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        out.push_back(static_cast<char>((triple >> 16) & 0xff));
        if (padding < 2) out.push_back(static_cast<char>((triple >> 8) & 0xff));
        if (padding < 1) out.push_back(static_cast<char>(triple & 0xff));
    }
    return out;
}

// Reduces a name to one plain path component: "C:\docs\my:file.txt" becomes "my_file.txt" and
// "../.env" becomes "env". Stripping leading dots also rules out "." and ".." as results.
std::string PageFileDialogs::SafeUploadName(const std::string& name) {
    std::string base = name;
    // Only the last part of a path the browser might send.
    if (const auto slash = base.find_last_of("/\\"); slash != std::string::npos) base = base.substr(slash + 1);
    std::string out;
    for (const unsigned char c : base) {
        if (out.size() >= kMaxNameBytes) break;
        out.push_back(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ' ' ? static_cast<char>(c) : '_');
    }
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? "upload" : out;
}

// Blocks until the request is done, so it must run on a thread other than the one that runs posted
// calls and Answer. Returns an empty text for a cancel, a timeout, a failed upload or a missing
// page.
std::string PageFileDialogs::Open(const std::string& title, const std::string& defaultDirectory,
                                  const std::vector<std::string>& extensions) {
    auto request = std::make_shared<Request>();
    std::uint64_t id = 0;
    {
        // The cancel check and the registration share one lock, so a CancelAll is seen either here
        // or in the wait loop below.
        std::lock_guard lock(mutex_);
        if (cancelled_) return {};
        id = nextId_++;
        request->lastActivity = std::chrono::steady_clock::now();
        for (const std::string& extension : extensions) request->extensions.push_back(Lower(extension));
        requests_[id] = request;
    }
    engine::Json extensionList = engine::Json::array();
    for (const std::string& extension : request->extensions) extensionList.push_back(extension);
    engine::Json question = {{"id", id}, {"state", "open"}, {"title", title}, {"directory", defaultDirectory},
                             {"extensions", std::move(extensionList)}};
    // The queue may run this after the dialogs are gone, hence the weak reference.
    post_([weak = weak_from_this(), id, question = std::move(question)] {
        if (auto self = weak.lock()) self->Ask(id, question);
        return true;
    });

    std::unique_lock lock(mutex_);
    while (!request->done) {
        changed_.wait_for(lock, kWaitSlice);
        if (request->done) break;
        // CancelAll just sets the flag; each waiting Open ends its own request here, which also
        // removes a half-written upload.
        if (cancelled_) {
            Finish(*request, {});
            break;
        }
        // Before "begin" the idle time counts from the opening of the dialog; afterwards each
        // accepted piece restarts it. With a two-minute piece limit, pieces 110 seconds apart keep
        // a long upload alive.
        const auto idle = std::chrono::steady_clock::now() - request->lastActivity;
        if (!request->begun && idle > limits_.pickTimeout) {
            Fail(id, *request, "no file was chosen in time");
        } else if (request->begun && idle > limits_.pieceTimeout) {
            Fail(id, *request, "the upload stopped");
        }
    }
    // The local shared pointer keeps the request alive after the erase, so its answer can still be
    // read.
    requests_.erase(id);
    const std::string answer = request->answer;
    lock.unlock();
    // The page closes its picker.
    post_([weak = weak_from_this(), id, chosen = !answer.empty()] {
        auto self = weak.lock();
        if (!self) return true;
        PageEvent raise;
        {
            std::lock_guard l(self->mutex_);
            raise = self->raise_;
        }
        if (raise) raise("OpenFileDialog", engine::Json{{"id", id}, {"state", "closed"}, {"chosen", chosen}}.dump());
        return true;
    });
    return answer;
}

// Runs as a posted call. Without a page the request ends at once instead of leaving Open to wait
// for the pick timeout.
void PageFileDialogs::Ask(std::uint64_t id, engine::Json question) {
    PageEvent raise;
    {
        std::lock_guard lock(mutex_);
        raise = raise_;
    }
    if (raise && raise("OpenFileDialog", question.dump())) return;
    engine::Log::Warning("PageFileDialogs: no page to show the file picker");
    std::lock_guard lock(mutex_);
    // Looked up again by id, because Open may have given up and erased the request in the
    // meantime.
    const auto it = requests_.find(id);
    if (it != requests_.end()) Finish(*it->second, {});
}

// Call with mutex_ held. The first result wins and later calls change nothing. An empty answer
// also deletes the upload's own folder, after the file is closed; a path as the answer leaves the
// file to the caller of Open.
void PageFileDialogs::Finish(Request& request, std::string answer) {
    if (request.done) return;
    if (request.file.is_open()) request.file.close();
    if (answer.empty() && !request.path.empty()) RemoveQuietly(fs::path(request.path).parent_path());
    request.answer = std::move(answer);
    request.done = true;
    changed_.notify_all();
}

void PageFileDialogs::Fail(std::uint64_t id, Request& request, const std::string& why) {
    engine::Log::Warning("PageFileDialogs: dialog " + std::to_string(id) + ": " + why);
    Finish(request, {});
}

// Takes a request through "begin", any number of "chunk" messages and "end", or ends it on
// "cancel". A message with an unknown or finished id throws without touching any request.
void PageFileDialogs::Answer(const engine::Json& message) {
    if (!message.is_object()) throw std::invalid_argument("the answer must be an object");
    const std::uint64_t id = IdOf(message);
    const std::string state = TextOf(message, "state");
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(id);
    if (it == requests_.end() || it->second->done) throw std::invalid_argument("no dialog is waiting as " + std::to_string(id));
    Request& request = *it->second;
    // Ends the dialog and then throws, so the code after each call can rely on the checked
    // condition.
    const auto broken = [&](const std::string& why) {
        Fail(id, request, why);
        throw std::invalid_argument(why);
    };

    if (state == "cancel") {
        Finish(request, {});
        return;
    }
    if (state == "begin") {
        if (request.begun) broken("the upload has begun already");
        const std::uint64_t size = NumberOf(message, "size");
        if (size > limits_.maxUploadBytes) {
            broken("the file is larger than " + std::to_string(limits_.maxUploadBytes / (1024 * 1024)) + " MB");
        }
        const std::string name = SafeUploadName(TextOf(message, "name"));
        // An empty extension list accepts every kind of file.
        if (!request.extensions.empty() &&
            std::find(request.extensions.begin(), request.extensions.end(), ExtensionOf(name)) == request.extensions.end()) {
            broken("the file is not one of the kinds asked for");
        }
        const fs::path folder = fs::path(folder_) / "uploads" / engine::Guid::NewGuid().ToString('N');
        std::error_code ec;
        fs::create_directories(folder, ec);
        // The path is stored before the file is opened, so that Finish can find and remove the
        // folder if opening fails.
        request.path = (folder / name).string();
        request.file.open(request.path, std::ios::binary | std::ios::trunc);
        if (ec || !request.file) broken("the upload cannot be written");
        request.begun = true;
        request.size = size;
        request.lastActivity = std::chrono::steady_clock::now();
        engine::Log::Info("PageFileDialogs: receiving " + viewkit::LogText(name, 200) + " (" + std::to_string(size) + " bytes)");
        return;
    }
    if (!request.begun) broken("the upload has not begun");
    if (state == "chunk") {
        // The offset must equal the bytes written so far: after a first piece of 1000 bytes only
        // offset 1000 is accepted, so a repeated or skipped piece ends the upload.
        if (NumberOf(message, "offset") != request.written) broken("a piece came out of order");
        const std::string& data = TextOf(message, "data");
        // Checks the size before decoding. The 3 spare bytes allow for padding: a full piece of
        // 4194304 bytes takes 1398102 groups, estimated as 4194306 bytes, and still passes.
        if (data.size() / 4 * 3 > limits_.maxChunkBytes + 3) broken("a piece is too large");
        const std::optional<std::string> bytes = DecodeBase64(data);
        if (!bytes) broken("a piece is not base64");
        // This check keeps written from passing size, so the subtraction cannot wrap.
        if (bytes->size() > request.size - request.written) broken("the file is longer than announced");
        request.file.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        if (!request.file) broken("the upload cannot be written");
        request.written += bytes->size();
        request.lastActivity = std::chrono::steady_clock::now();
        return;
    }
    if (state == "end") {
        // A file announced with size 0 may go from "begin" straight to "end".
        if (request.written != request.size) broken("the file is shorter than announced");
        // Closing flushes the stream, so a late write error shows up here, before the path is
        // handed out.
        request.file.close();
        if (!request.file) broken("the upload cannot be written");
        Finish(request, request.path);
        return;
    }
    broken("unknown state " + viewkit::LogText(state, 40));
}

// Returns without waiting for the page. The title and the default directory play no part.
std::string PageFileDialogs::Save(const std::string&, const std::string& defaultName, const std::string&,
                                  const std::string& extension) {
    std::string wanted = defaultName + (extension.empty() ? "" : "." + extension);
    // Slashes are replaced before SafeUploadName, which would otherwise cut the name at the last
    // one: "a/b" with "txt" gives "a_b.txt", not "b.txt".
    std::replace(wanted.begin(), wanted.end(), '/', '_');
    std::replace(wanted.begin(), wanted.end(), '\\', '_');
    const std::string name = SafeUploadName(wanted);
    // Each save gets its own folder, so equal names do not collide and the file keeps its plain
    // name.
    const fs::path folder = fs::path(folder_) / "saved" / engine::Guid::NewGuid().ToString('N');
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        engine::Log::Warning("PageFileDialogs: no folder for a saved file: " + ec.message());
        return {};
    }
    const std::string path = (folder / name).string();
    const auto deadline = std::chrono::steady_clock::now() + limits_.saveTimeout;
    // The caller writes the file after the dialog answered; it is offered once it is there.
    post_([weak = weak_from_this(), path, name, deadline] {
        auto self = weak.lock();
        return !self || self->Offer(path, name, deadline);
    });
    return path;
}

// False means the file is missing and the deadline still ahead; true means nothing is left to do,
// whether the file was offered, no page took it or the time ran out.
bool PageFileDialogs::Offer(const std::string& path, const std::string& fileName,
                            std::chrono::steady_clock::time_point deadline) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        if (std::chrono::steady_clock::now() < deadline) return false;
        engine::Log::Info("PageFileDialogs: nothing was saved to " + viewkit::LogText(path, 400));
        return true;
    }
    PageEvent raise;
    Publish publish;
    {
        std::lock_guard lock(mutex_);
        raise = raise_;
        publish = publish_;
    }
    const std::optional<std::string> address = publish ? publish(path) : std::nullopt;
    if (!address || !raise || !raise("SaveFileDialog", engine::Json{{"name", fileName}, {"url", *address}}.dump())) {
        engine::Log::Warning("PageFileDialogs: no page to receive " + viewkit::LogText(fileName, 200));
    }
    return true;
}

// Ends the present requests but leaves cancelled_ alone, so the next page can open dialogs.
// Entries stay in the map for their own Open to erase, which keeps this loop's iteration valid.
void PageFileDialogs::CancelWaiting() {
    std::lock_guard lock(mutex_);
    for (auto& [id, request] : requests_) {
        if (!request->done) Fail(id, *request, "the page was reloaded");
    }
}

// Final: cancelled_ is not cleared again, so every later Open returns an empty text at once.
void PageFileDialogs::CancelAll() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

} // namespace qv
