/*
 * Builds save and share actions that hand pictures and films to AssetSaveWrappers, which answers
 * later through a callback tied to an asset id. The extension given when the action is made
 * chooses the call, and other kinds are answered at once with a failure. The constructor fills the
 * base class's type table, so that the file picker gets the names this platform uses.
 */
#include "platform/files/iOSFileHandler.h"

#include "platform/ios/AssetSaveWrappers.h"

#include "engine/Guid.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "render/FileContainer.h"

namespace qv {
namespace {

// Answers with the reason as JSON, in the calling thread and before the action returns. An empty
// completion is skipped, but the warning is still logged.
void Unhandled(const char* message, const IFileHandler::Completion& onDone) {
    engine::Log::Warning(message);
    if (onDone) onDone(FileHandlerStatus::Failure, engine::Json{{"status", "error"}, {"message", message}}.dump());
}

// A fresh id for each call keeps answers apart when several saves or shares wait at the same time.
std::string NewAssetId() { return engine::Guid::NewGuid().ToString(); }

} // namespace

iOSFileHandler::iOSFileHandler(IMobilePickers& pickers) : MobileFileHandler(pickers) {
    // "mkv" and "aac" have no type here and are left out when OpenFile builds the picker's list.
    // For "mkv" this matters just in mixed lists, since a list of films alone goes to the gallery
    // and does not use the table.
    mimeTypeMapping = {{"png", "public.png"},
                       {"jpg", "public.jpeg"},
                       {"jpeg", "public.jpeg"},
                       {"gif", "com.compuserve.gif"},
                       {"mp4", "public.mpeg-4"},
                       {"mkv", ""},
                       {"pdf", "com.adobe.pdf"},
                       {"wav", "com.microsoft.waveform-audio"},
                       {"aif", "public.aiff-audio"},
                       {"aiff", "public.aiff-audio"},
                       {"aac", ""},
                       {"mp3", "public.mp3"},
                       {"m4a", "public.mpeg-4-audio"}};
}

IFileHandler::FileAction iOSFileHandler::SaveFile(const std::string&, const std::string& defaultName, const std::string& extension) {
    return [defaultName, extension](const FileContainer& file, Completion onDone) {
        if (isSavedAsImage(extension)) {
            // The id is made when the action runs, not when SaveFile is called, so running one
            // action twice gives two separate requests.
            AssetSaveWrappers::SaveImage(NewAssetId(), file.GetFilePath(), std::move(onDone));
        } else if (isSavedAsVideo(extension)) {
            // A film also carries the default name; a picture is saved without one.
            AssetSaveWrappers::SaveVideo(NewAssetId(), file.GetFilePath(), defaultName, std::move(onDone));
        } else {
            Unhandled("Unhandled type sent for save", onDone);
        }
    };
}

IFileHandler::FileAction iOSFileHandler::ShareFile(const std::string&, const std::string& extension) {
    // The extension is copied into the action, which may run after the caller's string is gone. As
    // in SaveFile, it alone decides the branch.
    return [extension](const FileContainer& file, Completion onDone) {
        if (isSavedAsImage(extension)) {
            AssetSaveWrappers::ShareImage(NewAssetId(), file.GetFilePath(), std::move(onDone));
        } else if (isSavedAsVideo(extension)) {
            AssetSaveWrappers::ShareVideo(NewAssetId(), file.GetFilePath(), std::move(onDone));
        } else {
            Unhandled("Unhandled type sent for share", onDone);
        }
    };
}

} // namespace qv
