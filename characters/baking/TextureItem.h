#pragma once
// One part item to bake into the atlas. Its scene objects, mesh and material belong to the
// character; the item only holds them for the bake, by weak handles where they live in the scene.
#include "characters/baking/InternalRect.h"
#include "characters/data/CharacterParts.h"
#include "engine/Ref.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Object;
class Mesh;
class Material;
class Texture2D;
} // namespace engine

namespace qv {

class TextureItem {
public:
    engine::Ref<engine::Object> ParentGO;
    CharacterParts part = CharacterParts::Avatar;
    bool isBaked = true;
    bool UseTexture = false;
    engine::Mesh* mesh = nullptr;  // owned by the character (or the caller)
    std::shared_ptr<engine::Texture2D> diffuseMap;
    engine::Ref<engine::Texture2D> normalMap;  // the material's, when it has one
    // Shared by every item of one part.
    std::shared_ptr<InternalRect> rect;
    engine::Material* material = nullptr;
    std::function<void()> Finish;
    std::string ID;

    // Runs Finish when set, else lets the diffuse map go; then clears mesh, material, Finish and rect.
    void Destroy();
};

} // namespace qv
