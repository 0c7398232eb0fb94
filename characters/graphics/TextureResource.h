#pragma once
// One loaded shared texture.
#include "engine/Texture.h"

#include <memory>

namespace qv {

class TextureResource {
public:
    std::shared_ptr<engine::Texture> resource;

    // The texture as a T, or none when it is none or of another kind.
    template <class T>
    T* GetResource() const {
        return dynamic_cast<T*>(resource.get());
    }
};

} // namespace qv
