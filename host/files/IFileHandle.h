#pragma once
// One file in one of the places the application keeps files: local storage, the packed
// application assets, or the local mirror of the cloud drive. Components pass handles, not paths.
#include "host/files/FileStream.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

using FileTime = std::chrono::system_clock::time_point;

class IFileHandle {
public:
    virtual ~IFileHandle() = default;

    virtual FileTime CreationTime() const = 0;
    virtual std::string Extension() const = 0;  // with the dot (".png"); empty when none
    virtual std::string Name() const = 0;
    virtual std::string NameWithoutExtension() const = 0;
    virtual std::string FullName() const = 0;
    virtual std::string InternalPath() const = 0;  // the path the file is opened by
    virtual FileTime LastWriteTime() const = 0;
    virtual std::int64_t Length() const = 0;
    virtual bool Exists() const = 0;
    virtual bool Internal() const = 0;  // packed inside the application
    virtual bool PreInstalled() const = 0;
    virtual void SetPreInstalled(bool preInstalled) = 0;

    virtual void Delete() = 0;
    // Copies the contents into destination's file; nothing happens when this file is missing.
    // A failure propagates and leaves destination's previous content in place.
    virtual void CopyFile(IFileHandle& destination) = 0;
    // Null when the file cannot be opened (logged). The caller owns and closes the stream.
    virtual std::unique_ptr<Stream> GetFileStream(FileMode mode) = 0;
    // Null when the file does not exist; the bytes as they are (a byte-order mark stays).
    virtual std::optional<std::string> GetText() = 0;

    // The extension of a file name as handles report it: from the last dot of the name, dot
    // included; empty when there is no dot or the dot ends the name.
    static std::string ExtensionOf(std::string_view fileName);
    static std::string WithoutExtension(std::string_view fileName);

protected:
    // The copy and text algorithms all kinds share; they work through the handles' own streams.
    static void CopyContents(IFileHandle& source, IFileHandle& destination);
    static std::string ReadAllText(IFileHandle& source);
    // "Unable to open file: <name> error: <message>"
    static void LogOpenFailure(const std::string& fullName, const std::exception& e);
};

using FileHandlePtr = std::shared_ptr<IFileHandle>;

// A name from outside that is about to become part of a path: relative, "/"-separated when
// allowSeparators, with no empty, "." or ".." part, no backslash and no NUL. Empty is refused.
bool IsSafeRelativePath(std::string_view path, bool allowSeparators = true);

} // namespace qv
