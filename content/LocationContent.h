#pragma once
// One mark of a scene: where an actor stands, a point of interest, or a place for a background
// extra, with the weights by which the extra groups compete for it.
#include "content/ContentBase.h"
#include "content/LocationDescription.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

#include <optional>
#include <string>
#include <vector>

namespace qv {

class ExtraCharacterDatabase;


class LocationContent : public ContentBase {
public:
    struct ExtraWeights {
        std::vector<float> weights; // one per extra group, in group order
        float totalWeight = 0.0f;
    };

    // `adjacents` null: the location has no adjacency list at all (the scene's camera location).
    LocationContent(std::string id, std::string name, std::string displayName, std::string stance, int kind,
                    engine::Vector3 position, engine::Vector3 rotation, std::optional<std::vector<std::string>> adjacents,
                    std::string extraAnimationID, std::string extraID, engine::Vector2 extraBias, bool walking);

    std::string Stance;
    LocationDescription LocationBehaviour = LocationDescription::SceneLocation;
    engine::Vector3 Position;
    engine::Vector3 Rotation;
    std::optional<std::vector<std::string>> Adjacents;
    engine::Vector2 ExtraBias;
    std::string ExtraAnimationID;
    std::string ExtraID;
    ExtraWeights LocationWeights;
    bool WalkingLocation = false;

    // Raised by the head height of the stance (sitting on a bed, sitting, standing).
    engine::Vector3 GetLocationWithHeight() const;
    void SetLocationWeights(const ExtraCharacterDatabase& extraDatabase);
    // Wachspress coordinates of `location` over the closed polygon of `points`. Where they are not
    // numbers (fewer than three points, collinear points, the location on an edge's line) every
    // point weighs the same.
    static ExtraWeights ComputeWeights(const std::vector<engine::Vector2>& points, engine::Vector2 location);
    static float CalculateTriangleArea(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c);
    static float CalculateBarycentricCoordinate(engine::Vector2 previous, engine::Vector2 current, engine::Vector2 next,
                                                engine::Vector2 location);

    bool Validate() const override { return true; }
    // Only scene locations are listed.
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Location; }
};

} // namespace qv
