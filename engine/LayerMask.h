#pragma once
// Named object layers (0 to 31) and masks of them, as used by camera culling and ray casts.
// Layer 0 is "Default", layer 1 "TransparentFX" (what the character bake renders alone), layer 2 "Ignore Raycast" (left out of ray casts unless asked for) and
// layer 4 "Water" (the floors that receive contact shadows); the others get their names from the
// application.
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    static constexpr int LayerCount = 32;
    static constexpr int DefaultLayer = 0;
    static constexpr int TransparentFXLayer = 1;
    static constexpr int IgnoreRaycastLayer = 2;
    static constexpr int WaterLayer = 4;
    static constexpr int Everything = ~0;
    static constexpr int Nothing = 0;

    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int mask) : value(mask) {}
    constexpr operator int() const { return value; }
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < LayerCount && (value & (1 << layer)) != 0; }

    // -1 for a name no layer has.
    static int NameToLayer(std::string_view name);
    // Empty for an unnamed layer or one outside 0 to 31.
    static std::string LayerToName(int layer);
    // Names a layer; an empty name clears it. Layers outside 0 to 31 are ignored.
    static void SetLayerName(int layer, std::string name);
    // The mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    template <class... Names>
    static int GetMask(Names... names) {
        return GetMask({std::string_view(names)...});
    }
};

} // namespace engine
