/*
 * Builds deferred save and share actions that send a file to AndroidNativeSharing as a picture or
 * a film, chosen by the extension given when the action was made. Other extensions are reported as
 * failures through the same completion, so a caller handles one kind of answer. The constructor
 * also fills the type table that the base class reads when it opens the file picker.
 */
#include "platform/files/AndroidFileHandler.h"

#include "platform/android/AndroidNativeSharing.h"

#include "engine/Json.h"
#include "engine/Log.h"
#include "render/FileContainer.h"

namespace qv {
namespace {

// Gives the completion a JSON object with "status" and "message", so the reason reaches the caller
// and not just the log. An empty completion is allowed here.
void Unhandled(const char* message, const IFileHandler::Completion& onDone) {
    engine::Log::Warning(message);
    if (onDone) onDone(FileHandlerStatus::Failure, engine::Json{{"status", "error"}, {"message", message}}.dump());
}

} // namespace

AndroidFileHandler::AndroidFileHandler(IMobilePickers& pickers) : MobileFileHandler(pickers) {
    // An empty type has the same effect as a missing entry: OpenFile leaves that extension out of
    // the picker's list. So "aif" with "mp3" asks for "audio/mpeg" alone.
    mimeTypeMapping = {{"png", "image/png"},   {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
                       {"mp4", "video/mp4"},   {"mkv", "video/x-matroska"},  {"pdf", "application/pdf"},
                       {"wav", "audio/x-wav"}, {"aif", ""},                  {"aiff", ""},           {"aac", "audio/aac"},
                       {"mp3", "audio/mpeg"},  {"m4a", "audio/mp4"}};
}

IFileHandler::FileAction AndroidFileHandler::SaveFile(const std::string&, const std::string& defaultName, const std::string& extension) {
    // The name and extension are captured by value, because the action may run long after SaveFile
    // has returned. The extension decides the branch; the file's own path is not examined.
    return [defaultName, extension](const FileContainer& file, Completion onDone) {
        if (isSavedAsImage(extension)) {
            AndroidNativeSharing::SaveImage(file.GetFilePath(), file.GetMimeType(), std::move(onDone));
        } else if (isSavedAsVideo(extension)) {
            AndroidNativeSharing::SaveVideo(file.GetFilePath(), file.GetMimeType(), defaultName, std::move(onDone));
        } else {
            Unhandled("Unhandled type sent for save", onDone);
        }
    };
}

IFileHandler::FileAction AndroidFileHandler::ShareFile(const std::string&, const std::string& extension) {
    // Same choice as in SaveFile, but no name is passed on, for films either.
    return [extension](const FileContainer& file, Completion onDone) {
        if (isSavedAsImage(extension)) {
            AndroidNativeSharing::ShareImage(file.GetFilePath(), file.GetMimeType(), std::move(onDone));
        } else if (isSavedAsVideo(extension)) {
            AndroidNativeSharing::ShareVideo(file.GetFilePath(), file.GetMimeType(), std::move(onDone));
        } else {
            Unhandled("Unhandled type sent for share", onDone);
        }
    };
}

} // namespace qv
