#pragma once
// The common part of the phones' file handlers: browsing and opening through the file picker and
// the photo gallery. Saving and sharing are the subclasses'. Every completion is called once.
#include "platform/files/IMobilePickers.h"
#include "render/IFileHandler.h"

#include <map>
#include <string>
#include <vector>

namespace qv {

class MobileFileHandler : public IFileHandler {
public:
    // The pickers outlive the handler.
    explicit MobileFileHandler(IMobilePickers& pickers);

    std::string FilePath() const override { return {}; }
    void BrowseFiles(const std::string& title, const std::string& defaultName, const std::string& defaultDirectory,
                     const std::string& extension, DialogCallback onComplete) override;
    // Pictures and films come from the gallery (by the filters' kind); anything else, sounds
    // among them, from the file picker with the filters' mapped types.
    void OpenFile(const std::string& title, const std::string& defaultDirectory, const std::vector<std::string>& filters,
                  DialogCallback onComplete) override;
    void OpenGallery(const std::string& title, const std::vector<std::string>& filters, DialogCallback onComplete);

    // Audio when every filter is audio (an empty list too), else Video when every filter is video,
    // else Image.
    static GalleryMediaType getMediaTypeByFilters(const std::vector<std::string>& filters);
    static bool isImage(const std::string& extension);
    static bool isVideo(const std::string& extension);
    static bool isAudio(const std::string& extension);
    // The extensions the phones save and share: "png", "jpg", "jpeg", "gif" (pictures), "mp4",
    // "mkv" (films).
    static bool isSavedAsImage(const std::string& extension);
    static bool isSavedAsVideo(const std::string& extension);

    void checkFilePickerPermission(std::function<void(bool)> onAnswer);
    void checkGalleryPermission(GalleryMediaType mediaType, std::function<void(bool)> onAnswer);

    // The picker's type for an extension; empty when none is known.
    std::string MappedType(const std::string& extension) const;

protected:
    // Filled by the subclass: extension (without dot) -> the picker's type name.
    std::map<std::string, std::string> mimeTypeMapping;
    IMobilePickers& pickers_;
};

} // namespace qv
