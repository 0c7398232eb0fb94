#pragma once
// A variation a character part can wear: its name and its texture or gradient.
#include "engine/Gradient.h"
#include "engine/Texture.h"

#include <string>

namespace qv {

class ItemVariation {
public:
    virtual ~ItemVariation() = default;

    virtual const std::string& GetName() const = 0;
    // The texture to wear; a baked one belongs to the texture pool until ReleaseTexture.
    virtual engine::Texture2D* GetTexture() = 0;
    virtual const engine::Gradient* GetGradient() const = 0;
    virtual void ReleaseTexture() = 0;
};

} // namespace qv
