#pragma once
// Character thumbnails for the library: the preview and capture cameras placed where the stage
// films the head, and a 3:4 still from the capture renderer.
#include "characters/library/ICharacterThumbnailCapture.h"

namespace qv {

class CreatorThumbnailCapture : public ICharacterThumbnailCapture {
public:
    void PlaceCameras(const engine::Vector3& position, const engine::Quaternion& rotation) override;
    void CaptureThumbnail(int width, int height, Callback callback) override;
};

} // namespace qv
