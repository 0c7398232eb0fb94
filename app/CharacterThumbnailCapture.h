#pragma once
// Leaving the creator photographs the character through the capture renderer: the library's
// thumbnail capture over the preview and capture cameras.
#include "characters/library/ICharacterThumbnailCapture.h"

namespace qv {

class CharacterThumbnailCapture : public ICharacterThumbnailCapture {
public:
    void PlaceCameras(const engine::Vector3& position, const engine::Quaternion& rotation) override;
    void CaptureThumbnail(int width, int height, Callback callback) override;
};

} // namespace qv
