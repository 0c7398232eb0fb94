/*
 * Stores a corner with a signed size. The edge queries sort the two ends, and Contains and
 * Overlaps build on them, so x = 10, width = -4 covers 6 to 10. The normalized conversions use the
 * raw fields instead, so there n.x = 0 maps to 10 and n.x = 1 to 6.
 */
#pragma once
// Axis-aligned rectangle: position (x, y) of the minimum corner and a size.
#include <algorithm>

#include "engine/Vector2.h"

namespace engine {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
    constexpr Rect(const Vector2& position, const Vector2& size) : x(position.x), y(position.y), width(size.x), height(size.y) {}
    // Swapped edges are kept as a negative size.
    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return {xmin, ymin, xmax - xmin, ymax - ymin}; }

    // Min and max account for negative sizes.
    constexpr float XMin() const { return std::min(x, x + width); }
    constexpr float XMax() const { return std::max(x, x + width); }
    constexpr float YMin() const { return std::min(y, y + height); }
    constexpr float YMax() const { return std::max(y, y + height); }
    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width / 2.0f, y + height / 2.0f}; }
    constexpr Vector2 Min() const { return {XMin(), YMin()}; }
    constexpr Vector2 Max() const { return {XMax(), YMax()}; }

    // Minimum edges inclusive, maximum edges exclusive.
    constexpr bool Contains(const Vector2& p) const { return p.x >= XMin() && p.x < XMax() && p.y >= YMin() && p.y < YMax(); }
    // Strict comparisons: rectangles that only share an edge, such as 0..10 and 10..20, do not
    // overlap.
    constexpr bool Overlaps(const Rect& o) const {
        return o.XMax() > XMin() && o.XMin() < XMax() && o.YMax() > YMin() && o.YMin() < YMax();
    }

    // (0,0) -> minimum corner, (1,1) -> maximum corner.
    constexpr Vector2 NormalizedToPoint(const Vector2& n) const { return {x + width * n.x, y + height * n.y}; }
    // A zero size gives 0 on that axis instead of dividing. Points outside give values outside
    // 0..1; nothing is clamped.
    constexpr Vector2 PointToNormalized(const Vector2& p) const {
        return {width != 0.0f ? (p.x - x) / width : 0.0f, height != 0.0f ? (p.y - y) / height : 0.0f};
    }

    // Compares fields exactly, so the same area written with a negative size is unequal.
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
