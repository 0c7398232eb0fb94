/*
 * Keeps one process-wide table of 32 layer names behind a mutex and turns names into layer numbers
 * and bit masks. The table is built with its four preset names on first use.
 */
#include "engine/LayerMask.h"

#include <array>
#include <mutex>

namespace engine {

namespace {

struct LayerNames {
    std::mutex lock;
    std::array<std::string, LayerMask::LayerCount> names;
    LayerNames() {
        names[LayerMask::DefaultLayer] = "Default";
        names[LayerMask::TransparentFXLayer] = "TransparentFX";
        names[LayerMask::IgnoreRaycastLayer] = "Ignore Raycast";
        names[LayerMask::WaterLayer] = "Water";
    }
};

LayerNames& Names() {
    static LayerNames names;
    return names;
}

} // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    auto& n = Names();
    std::lock_guard guard(n.lock);
    for (int i = 0; i < LayerCount; ++i) {
        // When two layers share a name, the lowest number wins.
        if (n.names[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= LayerCount) return {};
    auto& n = Names();
    std::lock_guard guard(n.lock);
    return n.names[static_cast<std::size_t>(layer)];
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= LayerCount) return;
    auto& n = Names();
    std::lock_guard guard(n.lock);
    n.names[static_cast<std::size_t>(layer)] = std::move(name);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view name : names) {
        int layer = NameToLayer(name);
        // "Default" and "Water" give 1 | 16 = 17; the test keeps -1 from being used as a shift.
        if (layer >= 0) mask |= 1 << layer;
    }
    return mask;
}

} // namespace engine
