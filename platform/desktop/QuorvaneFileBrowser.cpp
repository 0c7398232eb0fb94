/*
 * Wraps the native library's C dialog calls in std::string. Both calls return a byte pointer and
 * write its length through a count, which Decode turns into an owned text.
 */
#include "platform/desktop/QuorvaneFileBrowser.h"

#include "engine/Log.h"
#include "native/QuorvaneFileBrowser.h"
#include "viewkit/LogText.h"

#include <cstdint>

namespace qv {
namespace {

// Copies by length, without relying on a terminator; a null pointer or a count of zero or less
// becomes the empty text.
std::string Decode(const char* bytes, std::int32_t count) {
    if (!bytes || count <= 0) return {};
    return std::string(bytes, static_cast<std::size_t>(count));
}

} // namespace

std::string QuorvaneFileBrowser::OpenFile(const std::string& name, const std::string& defaultDirectory,
                                          const std::vector<std::string>& extensions) {
    // The pointers borrow from extensions, which outlives the call. The closing null entry is not
    // included in the count passed along.
    std::vector<const char*> list;
    for (const std::string& extension : extensions) list.push_back(extension.c_str());
    list.push_back(nullptr);
    std::int32_t count = 0;
    const char* bytes = ::OpenFileDialog(name.c_str(), defaultDirectory.c_str(), list.data(),
                                         static_cast<std::int32_t>(extensions.size()), &count);
    return Decode(bytes, count);
}

std::string QuorvaneFileBrowser::SaveFile(const std::string& title, const std::string& defaultName,
                                          const std::string& defaultDirectory, const std::string& extension) {
    std::int32_t count = 0;
    const char* bytes = ::SaveFileDialog(title.c_str(), defaultName.c_str(), defaultDirectory.c_str(), extension.c_str(), &count);
    std::string path = Decode(bytes, count);
    engine::Log::Info("QuorvaneFileBrowser: save to " + viewkit::LogText(path, 400));
    return path;
}

} // namespace qv
