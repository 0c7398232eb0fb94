#pragma once
// Where a baked character gets its skeleton: a new copy of the default skeleton item of its gender
// (its bones as the creator's character had them, its animator). The creator item catalogue sits
// above here, so the program installs the source.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Object;
class Scene;
class Transform;
} // namespace engine

namespace qv {

class IBakedSkeletonSource {
public:
    struct Skeleton {
        // The copy's root object; the baked character owns and destroys it.
        engine::Object* object = nullptr;
        // The item's bone table in its stored order, naming this copy's transforms.
        std::vector<std::pair<std::string, engine::Transform*>> bones;
        // Gives the item back to the catalogue; run once when the character goes.
        std::function<void()> release;
    };

    virtual ~IBakedSkeletonSource() = default;
    // None when no skeleton item of that id can be had.
    virtual std::optional<Skeleton> CreateSkeleton(engine::Scene& scene, const std::string& skeletonId) = 0;
};

} // namespace qv
