#pragma once
// A scene surface that shows the user's picture, fitted into the surface's size before the first picture.
#include "engine/Component.h"
#include "engine/Vector3.h"

#include <optional>

namespace engine {
class Material;
class Texture;
} // namespace engine

namespace qv {

class UserTexture : public engine::Component {
public:
    std::optional<engine::Vector3> originalSize;
    engine::Material* material = nullptr; // the surface's shared material, owned by its archive

    void SetUserTexture(engine::Texture* texture);
    void SetActive(bool toggle);

    // The largest rectangle of the picture's aspect that fits inside (ox, oy).
    static engine::Vector3 FitScale(const engine::Vector3& original, int width, int height);
};

} // namespace qv
