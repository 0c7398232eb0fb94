#pragma once
// The phone's file picker and photo-gallery packages as the mobile file handlers use them: a
// read permission with its request, and picking one file (by allowed types) or one gallery item
// (by a type filter). Each pick reports a path, or none when nothing was picked.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class PickerPermission { Denied, Granted, ShouldAsk };
enum class GalleryMediaType { Image, Video, Audio };

class IMobilePickers {
public:
    using PermissionCallback = std::function<void(PickerPermission)>;
    using PickCallback = std::function<void(const std::optional<std::string>& path)>;

    virtual ~IMobilePickers() = default;
    virtual PickerPermission FilePickerPermission() = 0;
    virtual void RequestFilePickerPermission(PermissionCallback onAnswer) = 0;
    virtual void PickFile(const std::vector<std::string>& allowedTypes, PickCallback onPicked) = 0;
    virtual PickerPermission GalleryPermission(GalleryMediaType type) = 0;
    virtual void RequestGalleryPermission(GalleryMediaType type, PermissionCallback onAnswer) = 0;
    virtual void PickGalleryItem(const std::string& title, const std::string& typeFilter, PickCallback onPicked) = 0;
};

} // namespace qv
