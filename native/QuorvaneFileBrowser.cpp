/*
 * Passes the two C dialog entries on to whichever backend is installed and keeps its answer alive
 * for the C caller. Each entry takes its own shared reference under the lock and calls the backend
 * after releasing it, so a blocking dialog doesn't hold up an install, and replacing the backend
 * can't destroy it in mid-call. A missing backend, a thrown std::exception and an empty choice
 * look the same to the caller: an empty string with length 0.
 */
#include "native/QuorvaneFileBrowser.h"

#include "engine/Log.h"

#include <exception>
#include <limits>
#include <mutex>

namespace native {
namespace {

// More extensions than any dialog filters by; the rest are ignored.
constexpr int32_t kMaxExtensions = 64;

std::mutex gMutex;
std::shared_ptr<FileDialogBackend> gBackend;

// Backs the returned pointer. One per thread, so dialogs on two threads can't overwrite each
// other's path.
thread_local std::string tAnswer;

// Null becomes an empty text, because building a std::string from a null pointer is undefined.
std::string Text(const char* text) { return text ? text : ""; }

const char* Answer(std::string path, int32_t* byteCount) {
    // A length that int32_t can't hold is answered as no path rather than with a wrong count.
    if (path.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) path.clear();
    tAnswer = std::move(path);
    if (byteCount) *byteCount = static_cast<int32_t>(tAnswer.size());
    return tAnswer.c_str();
}

} // namespace

void SetFileDialogBackend(std::shared_ptr<FileDialogBackend> backend) {
    std::lock_guard lock(gMutex);
    gBackend = std::move(backend);
}

std::shared_ptr<FileDialogBackend> CurrentFileDialogBackend() {
    std::lock_guard lock(gMutex);
    return gBackend;
}

} // namespace native

extern "C" {

const char* OpenFileDialog(const char* title, const char* defaultDirectory, const char* const* extensions,
                           int32_t extensionCount, int32_t* byteCount) {
    std::vector<std::string> filters;
    if (extensions) {
        // A null entry also ends the list, and a negative count gives no filters.
        for (int32_t i = 0; i < extensionCount && i < native::kMaxExtensions && extensions[i]; ++i) {
            filters.emplace_back(extensions[i]);
        }
    }
    const std::shared_ptr<native::FileDialogBackend> backend = native::CurrentFileDialogBackend();
    if (!backend) return native::Answer({}, byteCount);
    try {
        return native::Answer(backend->Open(native::Text(title), native::Text(defaultDirectory), filters), byteCount);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("OpenFileDialog failed: ") + e.what());
        return native::Answer({}, byteCount);
    }
}

const char* SaveFileDialog(const char* title, const char* defaultName, const char* defaultDirectory,
                           const char* extension, int32_t* byteCount) {
    const std::shared_ptr<native::FileDialogBackend> backend = native::CurrentFileDialogBackend();
    if (!backend) return native::Answer({}, byteCount);
    try {
        return native::Answer(backend->Save(native::Text(title), native::Text(defaultName), native::Text(defaultDirectory),
                                            native::Text(extension)),
                              byteCount);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("SaveFileDialog failed: ") + e.what());
        return native::Answer({}, byteCount);
    }
}

} // extern "C"
