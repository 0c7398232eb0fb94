/*
 * Holds the name rules and the copy and read routines that the different kinds of file handle
 * share. The routines touch files only through the handles' own streams, so source and destination
 * may be of different kinds.
 */
#include "host/files/IFileHandle.h"

#include "engine/Log.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qv {
namespace {

constexpr std::size_t COPY_BUFFER_SIZE = 2048;

} // namespace

bool IsSafeRelativePath(std::string_view path, bool allowSeparators) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    if (!allowSeparators && path.find('/') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The test is <= so that a trailing slash is seen: for "a/" the second round starts at 2, the
    // size, and finds an empty part, which is refused. For "a/b" start goes 0, 2, 4 and the loop
    // ends.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string IFileHandle::ExtensionOf(std::string_view fileName) {
    const auto slash = fileName.find_last_of('/');
    // Drops the folders first, so the dot in "v1.2/notes" is not taken for an extension.
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos || dot + 1 == fileName.size()) return {};
    return std::string(fileName.substr(dot));
}

std::string IFileHandle::WithoutExtension(std::string_view fileName) {
    const auto slash = fileName.find_last_of('/');
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const auto dot = fileName.find_last_of('.');
    // Unlike ExtensionOf, this also cuts a final dot: "name." gives "name" here and no extension
    // there. "a.tar.gz" gives "a.tar".
    if (dot == std::string_view::npos) return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

void IFileHandle::CopyContents(IFileHandle& source, IFileHandle& destination) {
    if (!source.Exists()) return;
    // The source is opened first, so a failure here leaves the destination unopened.
    std::unique_ptr<Stream> in = source.GetFileStream(FileMode::Open);
    if (!in) throw IOException("Unable to copy " + source.FullName() + ": it could not be opened");
    std::unique_ptr<Stream> out = destination.GetFileStream(FileMode::Create);
    if (!out) {
        in->Close();
        throw IOException("Unable to copy to " + destination.FullName() + ": it could not be opened");
    }
    try {
        std::array<std::uint8_t, COPY_BUFFER_SIZE> buffer{};
        for (;;) {
            const std::size_t n = in->Read(buffer, 0, buffer.size());
            if (n == 0) break;
            out->Write(buffer, 0, n);
        }
    } catch (...) {
        // Discard has to precede Close, or the partial copy could become the file's content.
        // Errors from closing are swallowed so that the original one is rethrown.
        out->Discard();
        try {
            out->Close();
        } catch (...) {
        }
        try {
            in->Close();
        } catch (...) {
        }
        throw;
    }
    // A destination stream dropped by a throwing Close keeps its previous content.
    in->Close();
    out->Close();
}

std::string IFileHandle::ReadAllText(IFileHandle& source) {
    std::unique_ptr<Stream> stream = source.GetFileStream(FileMode::Open);
    if (!stream) throw IOException("Unable to read " + source.FullName() + ": it could not be opened");
    const std::int64_t length = stream->Length();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length > 0 ? length : 0));
    const std::size_t n = stream->Read(buffer, 0, buffer.size());
    stream->Close();
    // The count Read returned sets the size, so unfilled buffer bytes never reach the text.
    return std::string(reinterpret_cast<const char*>(buffer.data()), n);
}

void IFileHandle::LogOpenFailure(const std::string& fullName, const std::exception& e) {
    engine::Log::Error("Unable to open file: " + fullName + " error: " + e.what());
}

} // namespace qv
