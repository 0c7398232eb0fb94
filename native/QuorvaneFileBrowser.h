#pragma once
// The desktop's file dialog library. The program shows no window of its own (its screens are a
// browser page), so the dialogs themselves are a backend the program installs: on Linux the page's
// file picker and its downloads. Without a backend every dialog answers no path.
//
// Texts are zero-terminated UTF-8, owned by the caller. The returned bytes belong to the library
// and stay valid until the calling thread's next dialog; *byteCount is their length, 0 for none.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {

// Blocks until the user chose a file or gave up (or the backend's wait ran out).
const char* OpenFileDialog(const char* title, const char* defaultDirectory, const char* const* extensions,
                           int32_t extensionCount, int32_t* byteCount);
// The path to write the file to.
const char* SaveFileDialog(const char* title, const char* defaultName, const char* defaultDirectory,
                           const char* extension, int32_t* byteCount);

} // extern "C"

namespace native {

class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    // Any thread but the main one (it waits for the page); the chosen file, or empty.
    virtual std::string Open(const std::string& title, const std::string& defaultDirectory,
                             const std::vector<std::string>& extensions) = 0;
    // Any thread; where to write name.extension, or empty.
    virtual std::string Save(const std::string& title, const std::string& defaultName,
                             const std::string& defaultDirectory, const std::string& extension) = 0;
    // Ends every dialog that is waiting, with no path (the program stops).
    virtual void CancelAll() {}
};

// Installs the backend the entries use (null: none). Any thread.
void SetFileDialogBackend(std::shared_ptr<FileDialogBackend> backend);
std::shared_ptr<FileDialogBackend> CurrentFileDialogBackend();

} // namespace native
