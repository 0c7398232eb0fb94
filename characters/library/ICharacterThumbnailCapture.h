#pragma once
// What leaving the creator needs of rendering (which sits above the characters): placing the
// preview and capture cameras, and a still of the stage as a PNG file. The program installs it.
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <functional>
#include <string>

namespace qv {

class ICharacterThumbnailCapture {
public:
    // The path of the PNG (a temporary file the caller deletes), or empty when none was made.
    using Callback = std::function<void(const std::string& pngPath)>;

    virtual ~ICharacterThumbnailCapture() = default;
    virtual void PlaceCameras(const engine::Vector3& position, const engine::Quaternion& rotation) = 0;
    // A 3:4 still of width x height; the callback is called exactly once.
    virtual void CaptureThumbnail(int width, int height, Callback callback) = 0;

    static ICharacterThumbnailCapture* Current();
    static void Provide(ICharacterThumbnailCapture* capture);
};

} // namespace qv
