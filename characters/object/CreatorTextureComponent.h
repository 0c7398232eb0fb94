#pragma once
// A painted part (eyebrows, make-up, lips, painted hair and facial hair): its variation's texture
// and gradient bands written into the head's material.
#include "characters/object/CreatorBaseComponent.h"
#include "engine/Vector2.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Texture2D;
}

namespace qv {

class CreatorTextureComponent : public CreatorBaseComponent {
public:
    using MaterialAction = std::function<void(engine::Material*, engine::Texture2D*)>;

    // The rows of the head's gradient each painted part writes.
    static constexpr int kBrowRows = 59;
    static constexpr int kLipRows = 123;
    static constexpr int kPaintedHairRows = 192;
    static constexpr int kBandHeight = 30;

    CreatorTextureComponent(std::string id, CharacterObject* character, CharacterParts part, CCItem* item,
                            std::shared_ptr<ItemVariation> variation, std::vector<CharacterParts> dependencies);

    void Update() override;
    void Destroy() override;
    void Unload() override;

    engine::Texture2D* VariationTexture() const override { return variationTexture_.Get(); }

    void SetAttachedTextures(engine::Material* material, const std::string& property, const engine::Vector2& offset,
                             const engine::Vector2& scale);

private:
    // The material's gradient with one band replaced; none when none could be made.
    void ReplaceGradient(engine::Material* material, engine::Texture2D* band, int rows);
    // Sets the gradient this part made; the one it made before goes back to the pool.
    void TakeGradient(engine::Material* material, engine::Texture2D* combined);

    engine::Ref<engine::Object> characterItem_;
    std::map<CharacterParts, MaterialAction> materialActions_;
    engine::Ref<engine::Texture2D> variationTexture_;
    engine::Ref<engine::Texture2D> gradient_;
};

} // namespace qv
