/*
 * Turns requests to browse or open into calls on the phone's pickers, with a permission check in
 * front of each. OpenFile chooses between gallery and file picker by the kind of the filters, and
 * both ways end in the caller's completion with either a path or a message. The steps are chained
 * through callbacks that may be answered later, so the handler must still exist when a permission
 * answer arrives.
 */
#include "platform/files/MobileFileHandler.h"

#include <algorithm>
#include <memory>

namespace qv {
namespace {

// Exact comparison: "PNG" or ".png" matches nothing in the lists below.
bool In(const std::string& extension, std::initializer_list<const char*> set) {
    return std::any_of(set.begin(), set.end(), [&](const char* e) { return extension == e; });
}

// True for an empty list, as all_of is. Callers that need at least one filter must check for that
// themselves.
bool All(const std::vector<std::string>& filters, bool (*test)(const std::string&)) {
    return std::all_of(filters.begin(), filters.end(), test);
}

} // namespace

MobileFileHandler::MobileFileHandler(IMobilePickers& pickers) : pickers_(pickers) {}

bool MobileFileHandler::isImage(const std::string& e) { return In(e, {"png", "jpg", "jpeg", "gif"}); }
bool MobileFileHandler::isVideo(const std::string& e) { return In(e, {"mp4", "mkv"}); }
bool MobileFileHandler::isAudio(const std::string& e) { return In(e, {"wav", "aif", "aiff", "aac", "mp3", "m4a"}); }
// Kept apart from isImage and isVideo although the lists are equal now: these two decide saving
// and sharing, the others where OpenFile looks. A new extension has to be added to each list it
// belongs to.
bool MobileFileHandler::isSavedAsImage(const std::string& e) { return In(e, {"png", "jpg", "jpeg", "gif"}); }
bool MobileFileHandler::isSavedAsVideo(const std::string& e) { return In(e, {"mp4", "mkv"}); }

// The order matters for an empty list, which passes the first test and gives Audio. A mixed list
// such as "mp4" with "wav" passes neither test and falls through to Image.
GalleryMediaType MobileFileHandler::getMediaTypeByFilters(const std::vector<std::string>& filters) {
    if (All(filters, isAudio)) return GalleryMediaType::Audio;
    if (All(filters, isVideo)) return GalleryMediaType::Video;
    return GalleryMediaType::Image;
}

std::string MobileFileHandler::MappedType(const std::string& extension) const {
    const auto it = mimeTypeMapping.find(extension);
    return it == mimeTypeMapping.end() ? std::string() : it->second;
}

// Passes on a plain yes or no exactly once for each answer of the picker. A known permission is
// answered before this returns; for ShouldAsk the answer comes when the request calls back, and
// anything but Granted counts as no.
void MobileFileHandler::checkFilePickerPermission(std::function<void(bool)> onAnswer) {
    switch (pickers_.FilePickerPermission()) {
    case PickerPermission::Granted: onAnswer(true); return;
    case PickerPermission::Denied: onAnswer(false); return;
    case PickerPermission::ShouldAsk:
        pickers_.RequestFilePickerPermission([onAnswer](PickerPermission p) { onAnswer(p == PickerPermission::Granted); });
        return;
    }
    // Reached only for a value outside the enum. It counts as a refusal, so the caller still gets
    // an answer.
    onAnswer(false);
}

void MobileFileHandler::checkGalleryPermission(GalleryMediaType mediaType, std::function<void(bool)> onAnswer) {
    switch (pickers_.GalleryPermission(mediaType)) {
    case PickerPermission::Granted: onAnswer(true); return;
    case PickerPermission::Denied: onAnswer(false); return;
    case PickerPermission::ShouldAsk:
        pickers_.RequestGalleryPermission(mediaType, [onAnswer](PickerPermission p) { onAnswer(p == PickerPermission::Granted); });
        return;
    }
    onAnswer(false);
}

void MobileFileHandler::BrowseFiles(const std::string&, const std::string&, const std::string&, const std::string& extension,
                                    DialogCallback onComplete) {
    checkFilePickerPermission([this, extension, onComplete](bool allowed) {
        if (!allowed) return onComplete("", "No permission to read files");
        // The extension goes to the picker as it is, without MappedType, unlike in OpenFile.
        // Title, name and directory are not used.
        pickers_.PickFile({extension}, [onComplete](const std::optional<std::string>& path) {
            // No path and an empty path both mean that nothing was picked.
            if (path && !path->empty()) {
                onComplete(*path, "");
            } else {
                onComplete("", "No path chosen");
            }
        });
    });
}

void MobileFileHandler::OpenFile(const std::string& title, const std::string&, const std::vector<std::string>& filters,
                                 DialogCallback onComplete) {
    // The check for an empty list is needed because All is true for it; without it, opening with
    // no filters would go to the gallery. A list that mixes pictures and films, such as "png" with
    // "mp4", passes neither test and goes to the file picker.
    if (!filters.empty() && (All(filters, isImage) || All(filters, isVideo))) {
        OpenGallery(title, filters, std::move(onComplete));
        return;
    }
    std::vector<std::string> types;
    for (const std::string& filter : filters) {
        const std::string type = MappedType(filter);
        // Extensions without a type are dropped. If none is left, the picker is still opened, with
        // an empty list.
        if (!type.empty()) types.push_back(type);
    }
    checkFilePickerPermission([this, types, onComplete](bool allowed) {
        if (!allowed) return onComplete("", "No permission to read files");
        pickers_.PickFile(types, [onComplete](const std::optional<std::string>& path) {
            if (path && !path->empty()) {
                onComplete(*path, "");
            } else {
                onComplete("", "No file chosen");
            }
        });
    });
}

void MobileFileHandler::OpenGallery(const std::string& title, const std::vector<std::string>& filters, DialogCallback onComplete) {
    // The media type decides which permission is checked and, below, which filter is used. Lists
    // coming from OpenFile give Image or Video here.
    const GalleryMediaType mediaType = getMediaTypeByFilters(filters);
    checkGalleryPermission(mediaType, [this, title, mediaType, onComplete](bool allowed) {
        if (!allowed) return onComplete("", "No permission to read files");
        pickers_.PickGalleryItem(title, mediaType == GalleryMediaType::Video ? "video/*" : "image/*",
                                 [onComplete](const std::optional<std::string>& path) {
                                     if (path && !path->empty()) {
                                         onComplete(*path, "");
                                     } else {
                                         onComplete("", "No file chosen");
                                     }
                                 });
    });
}

} // namespace qv
