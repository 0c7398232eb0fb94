#pragma once
// Lights. Directional lights shine along their transform's forward axis over the whole scene;
// up to four of them light a draw, with the ambient colour of RenderSettings added.
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/LayerMask.h"

#include <vector>

namespace engine {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
public:
    ~Light() override;

    LightType Type() const { return type_; }
    // Only directional lights are drawn; the others are kept for their users.
    void SetType(LightType type) { type_ = type; }
    const engine::Color& GetColor() const { return color_; }
    void SetColor(const engine::Color& c) { color_ = c; }
    float Intensity() const { return intensity_; }
    void SetIntensity(float i) { intensity_ = i; }
    // Layers of the renderers it lights.
    int CullingMask() const { return cullingMask_; }
    void SetCullingMask(int mask) { cullingMask_ = mask; }

    // Enabled lights of active objects, in the order they were enabled.
    static std::vector<Light*> AllLights();

    void OnEnable() override;
    void OnDisable() override;

private:
    LightType type_ = LightType::Directional;
    engine::Color color_ = engine::Color::White();
    float intensity_ = 1.0f;
    int cullingMask_ = LayerMask::Everything;
};

// Scene-wide lighting values.
class RenderSettings {
public:
    // Added to every lit surface; (0.2, 0.2, 0.2) until set.
    static Color AmbientLight();
    static void SetAmbientLight(const Color& c);
};

} // namespace engine
