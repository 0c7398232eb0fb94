#pragma once
// The desktop's file dialogs on the browser page. Opening raises "OpenFileDialog" on the page,
// which shows its file picker and uploads the chosen file over its connection in base64 pieces
// ("FileDialogAnswer": begin, chunk..., end, or cancel); the file is written to a temporary
// folder, bounded in size, and its path is the dialog's answer. Saving answers a path in a
// temporary folder at once; once a file is there it is offered to the page ("SaveFileDialog"),
// which hands it to the browser's downloads.
#include "native/QuorvaneFileBrowser.h"

#include "engine/Json.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class PageFileDialogs : public native::FileDialogBackend, public std::enable_shared_from_this<PageFileDialogs> {
public:
    struct Limits {
        std::uint64_t maxUploadBytes = 512ull * 1024 * 1024;
        // Decoded bytes in one piece.
        std::size_t maxChunkBytes = 4 * 1024 * 1024;
        // How long the page may take to pick a file, and then between two pieces.
        std::chrono::milliseconds pickTimeout{std::chrono::minutes(15)};
        std::chrono::milliseconds pieceTimeout{std::chrono::minutes(2)};
        // How long a saved path waits for its file before nothing is offered.
        std::chrono::milliseconds saveTimeout{std::chrono::minutes(5)};
    };
    // Main thread: raises a script event with a JSON text on the page; false when there is no page.
    using PageEvent = std::function<bool(const std::string& name, const std::string& json)>;
    // Main thread: makes the saved file fetchable by the page; the page address, or none.
    using Publish = std::function<std::optional<std::string>(const std::string& path)>;
    // Main thread: runs a call later on the main thread (the program's callback queue).
    using Post = std::function<void(std::function<bool()> heldCall)>;

    // folder: where uploads and saves are kept (emptied now and when this goes).
    PageFileDialogs(std::string folder, Post post, Limits limits);
    ~PageFileDialogs() override;

    void SetPage(PageEvent raise, Publish publish);

    std::string Open(const std::string& title, const std::string& defaultDirectory,
                     const std::vector<std::string>& extensions) override;
    std::string Save(const std::string& title, const std::string& defaultName, const std::string& defaultDirectory,
                     const std::string& extension) override;
    void CancelAll() override;
    // Ends the dialogs that wait now, with no path (the page that showed them is gone).
    void CancelWaiting();

    // Main thread: one "FileDialogAnswer" of the page. Throws std::invalid_argument for an answer
    // that fits no waiting dialog or breaks the rules; a broken upload ends its dialog with no path.
    void Answer(const engine::Json& message);

    // Strict standard base64 (padding required); none for anything else.
    static std::optional<std::string> DecodeBase64(const std::string& text);
    // A file name from the page made safe for the upload folder ("upload" when nothing is left).
    static std::string SafeUploadName(const std::string& name);

    std::size_t Waiting() const;

private:
    struct Request {
        std::vector<std::string> extensions;
        std::string answer;
        bool done = false;
        bool begun = false;
        std::uint64_t size = 0;
        std::uint64_t written = 0;
        std::string path;
        std::ofstream file;
        std::chrono::steady_clock::time_point lastActivity;
    };
    void Ask(std::uint64_t id, engine::Json question);
    void Finish(Request& request, std::string answer);
    void Fail(std::uint64_t id, Request& request, const std::string& why);
    bool Offer(const std::string& path, const std::string& fileName, std::chrono::steady_clock::time_point deadline);

    const std::string folder_;
    const Post post_;
    const Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, std::shared_ptr<Request>> requests_;
    std::uint64_t nextId_ = 1;
    bool cancelled_ = false;
    PageEvent raise_;
    Publish publish_;
};

} // namespace qv
