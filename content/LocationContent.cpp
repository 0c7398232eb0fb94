/*
 * Describes a place where a character can be, and works out how strongly each extra character
 * group counts there. SetLocationWeights collects the groups' Bias points and ComputeWeights turns
 * them, together with ExtraBias, into weights that add up to about 1. The stored weights are not
 * refreshed by themselves, so a change to the groups or to ExtraBias calls for another
 * SetLocationWeights.
 */
#include "content/LocationContent.h"

#include "content/ExtraCharacterDatabase.h"

#include <cmath>

namespace qv {

LocationContent::LocationContent(std::string id, std::string name, std::string displayName, std::string stance,
                                 int kind, engine::Vector3 position, engine::Vector3 rotation,
                                 std::optional<std::vector<std::string>> adjacents, std::string extraAnimationID,
                                 std::string extraID, engine::Vector2 extraBias, bool walking)
    : Stance(std::move(stance)), LocationBehaviour(static_cast<LocationDescription>(kind)), Position(position),
      Rotation(rotation), Adjacents(std::move(adjacents)), ExtraBias(extraBias),
      ExtraAnimationID(std::move(extraAnimationID)), ExtraID(std::move(extraID)), WalkingLocation(walking) {
    // These members are inherited, so they cannot appear in the initialiser list.
    ID = std::move(id);
    Name = std::move(name);
    DisplayName = std::move(displayName);
    Type = ResourceType::Location;
}

engine::Vector3 LocationContent::GetLocationWithHeight() const {
    float height = 0.0f;
    // "SittingBed" has to be tested before "Sitting", which it contains; the other way round a bed
    // would get 1.1 instead of 1.4. A stance matching none of the names adds no height.
    if (Stance.find("SittingBed") != std::string::npos) {
        height = 1.4f;
    } else if (Stance.find("Sitting") != std::string::npos) {
        height = 1.1f;
    } else if (Stance.find("Standing") != std::string::npos) {
        height = 1.5f;
    }
    return {Position.x, Position.y + height, Position.z};
}

// Half the absolute cross product, so the winding of the corners does not matter: (0,0), (2,0),
// (0,2) gives |-4| * 0.5 = 2.
float LocationContent::CalculateTriangleArea(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c) {
    const float cross = (b.x - c.x) * (a.y - c.y) - (b.y - c.y) * (a.x - c.x);
    return std::fabs(cross) * 0.5f;
}

// The weight grows as the location nears the corner or its edges. For the corner (0,0) of a 2 by 2
// square and its centre (1,1), the areas are 2, 1 and 1, giving 2 / (1 * 1) = 2. A location in
// line with an edge makes a divisor zero, and the result is then not finite.
float LocationContent::CalculateBarycentricCoordinate(engine::Vector2 previous, engine::Vector2 current,
                                                      engine::Vector2 next, engine::Vector2 location) {
    return CalculateTriangleArea(previous, current, next) /
           (CalculateTriangleArea(previous, current, location) * CalculateTriangleArea(current, next, location));
}

// Treats the points as a closed ring, so their order decides which are neighbours. At the centre
// of a square each raw value is 2, the sum 8 and each weight 0.25. With fewer than three points,
// or a raw value or sum that cannot be used, every point gets the equal share 1/n; no points give
// an empty result.
LocationContent::ExtraWeights LocationContent::ComputeWeights(const std::vector<engine::Vector2>& points,
                                                              engine::Vector2 location) {
    ExtraWeights result;
    const std::size_t n = points.size();
    if (n == 0) return result;
    std::vector<float> raw(n, 0.0f);
    float sum = 0.0f;
    bool usable = n >= 3;
    for (std::size_t i = 0; usable && i < n; ++i) {
        const engine::Vector2 previous = points[i == 0 ? n - 1 : i - 1];
        const engine::Vector2 next = points[i + 1 == n ? 0 : i + 1];
        raw[i] = CalculateBarycentricCoordinate(previous, points[i], next, location);
        usable = std::isfinite(raw[i]);
        sum += raw[i];
    }
    usable = usable && std::isfinite(sum) && sum > 0.0f;
    result.weights.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        result.weights[i] = usable ? raw[i] / sum : 1.0f / static_cast<float>(n);
        if (!std::isfinite(result.weights[i])) result.weights[i] = 1.0f / static_cast<float>(n);
        result.totalWeight += result.weights[i];
    }
    return result;
}

void LocationContent::SetLocationWeights(const ExtraCharacterDatabase& extraDatabase) {
    std::vector<engine::Vector2> points;
    // The weights keep the order of GetGroups, so weight i belongs to group i.
    for (const auto& group : extraDatabase.GetGroups()) points.push_back(group.Bias);
    LocationWeights = ComputeWeights(points, ExtraBias);
}

engine::Json LocationContent::GetJsonRepresentation() const {
    // Other kinds of location yield JSON null rather than an object, which callers have to expect.
    if (LocationBehaviour != LocationDescription::SceneLocation) return nullptr;
    engine::Json j = engine::Json::object();
    j["id"] = ID;
    j["name"] = Name;
    j["text"] = DisplayName;
    j["type"] = "location";
    // Only the first adjacent location is written; an absent or empty list becomes an empty
    // string.
    j["adjacent"] = Adjacents && !Adjacents->empty() ? Adjacents->front() : std::string();
    return j;
}

} // namespace qv
