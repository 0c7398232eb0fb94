#pragma once
// The kind of a location of a scene.
namespace qv {

enum class LocationDescription : int { SceneLocation = 0, PointOfInterest = 1, Extra = 2 };

} // namespace qv
