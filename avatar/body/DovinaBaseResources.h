/*
 * Carries four names, for the base model, the two default cloths and the texture mixer shader, as
 * one value without setters. The constructor takes its strings by value and moves them in. The
 * getters return references into the object, so a caller must not keep one past the object's life.
 */
#pragma once
#include <string>

namespace qv {

// Replacement resource names of the avatar kit, read-only once made.
class DovinaBaseResources {
public:
    DovinaBaseResources(std::string baseModelPath, std::string defaultClothTopPath, std::string defaultClothBottomPath,
                        std::string textureMixerShaderName)
        : baseModelPath_(std::move(baseModelPath)), defaultClothTopPath_(std::move(defaultClothTopPath)),
          defaultClothBottomPath_(std::move(defaultClothBottomPath)), textureMixerShaderName_(std::move(textureMixerShaderName)) {}

    const std::string& BaseModelPath() const { return baseModelPath_; }
    const std::string& DefaultClothTopPath() const { return defaultClothTopPath_; }
    const std::string& DefaultClothBottomPath() const { return defaultClothBottomPath_; }
    const std::string& TextureMixerShaderName() const { return textureMixerShaderName_; }

private:
    std::string baseModelPath_;
    std::string defaultClothTopPath_;
    std::string defaultClothBottomPath_;
    std::string textureMixerShaderName_;
};

} // namespace qv
