#pragma once
// Plain types shared by the kit's public classes.
#include <cstdint>
#include <string>

namespace viewkit {

// One touch as the native touch callback delivers it: 16 bytes, y in pixels from the top.
struct TouchRecord {
    std::int32_t identifier = 0;
    std::int32_t phase = 0; // TouchPhase
    std::int32_t coordX = 0;
    std::int32_t coordY = 0;
};
static_assert(sizeof(TouchRecord) == 16, "touch records are 16 bytes");

enum class TouchPhase : std::int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

using TouchCallback = void (*)(const TouchRecord*);

// How the view takes pointer input: all of it, none, or only where the page is opaque.
enum class InputState : std::int32_t { TakeAll = 0, TakeNone = 1, Transparent = 2 };

enum class DrawOrder : std::int32_t { Normal = 0, AfterPostEffects = 1 };

struct KeyboardArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The browser window the main page is shown in, as the page reports it: CSS pixels, the device
// pixel ratio and the screen orientation's type ("landscape-primary", ...; empty when unknown).
struct Viewport {
    int width = 0;
    int height = 0;
    double ratio = 1.0;
    std::string orientation;
    int PixelWidth() const { return static_cast<int>(width * ratio); }
    int PixelHeight() const { return static_cast<int>(height * ratio); }
    bool operator==(const Viewport&) const = default;
};

// What the kit reads when it creates a view.
struct ViewSettings {
    std::string page;       // "qvui://UserInterface/..." or any http(s) address
    int width = 1024;
    int height = 512;
    int x = 0;
    int y = 0;
    bool isTransparent = false;
    bool supportClickThrough = false;
    float clickThroughAlphaThreshold = 0.0f;
    bool forceSoftwareRendering = false;
    bool show = true;
    InputState inputState = InputState::Transparent;
    DrawOrder drawOrder = DrawOrder::Normal;
    bool scaleToFit = false;
    bool enableWebGL = false;
    bool isSurfaceView = false;
    bool resizeOnRotation = true;
    bool ignoreDisplayDensity = false;
    bool enableViewportMetaTag = false;
};

} // namespace viewkit
