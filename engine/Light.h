#pragma once
// Lights. Directional lights shine along their transform's forward axis over the whole scene;
// point lights shine from their position out to their range, spot lights in a cone about their
// forward axis. Up to four of them light a draw (directional ones first, then the nearest), with
// the ambient colour of RenderSettings added. Area and disc lights are kept as data only (they
// light nothing in real time), as are the shadow settings.
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/LayerMask.h"

#include <vector>

namespace engine {

// The values are the ones content files store.
enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3, Disc = 4 };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    ~Light() override;

    LightType Type() const { return type_; }
    void SetType(LightType type) { type_ = type; }
    bool IsRealtime() const { return type_ == LightType::Directional || type_ == LightType::Point || type_ == LightType::Spot; }
    const engine::Color& GetColor() const { return color_; }
    void SetColor(const engine::Color& c) { color_ = c; }
    float Intensity() const { return intensity_; }
    void SetIntensity(float i) { intensity_ = i; }
    // World units, for point and spot lights.
    float Range() const { return range_; }
    void SetRange(float range) { range_ = range; }
    // The full cone angle of a spot light in degrees; its inner angle, where it is at full strength.
    float SpotAngle() const { return spotAngle_; }
    void SetSpotAngle(float degrees) { spotAngle_ = degrees; }
    float InnerSpotAngle() const { return innerSpotAngle_; }
    void SetInnerSpotAngle(float degrees) { innerSpotAngle_ = degrees; }
    LightShadows Shadows() const { return shadows_; }
    void SetShadows(LightShadows shadows) { shadows_ = shadows; }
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
    float range_ = 10.0f;
    float spotAngle_ = 30.0f;
    float innerSpotAngle_ = 21.8f;
    LightShadows shadows_ = LightShadows::None;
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
