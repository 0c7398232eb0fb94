#pragma once
// What every avatar wearing one body shares, made once per body: a copy of the body mesh named
// "SHARED_MESH" with the kit's blend shapes attached, its triangle lists as copied, and the
// blend-shape name tables. Kept by key (the body archive's name, a template's instance id, or the
// empty key of the built-in body, which is never disposed). Main thread only.
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaModifierExpression.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Mesh;
}

namespace qv {

class DovinaSharedBaseModel {
public:
    using IndexMap = std::unordered_map<std::string, std::int32_t>;

    // The shared model for the result (none: the built-in body); null when it cannot be built
    // (no template, no skinned renderer, no blend shapes, a name twice), with the reason in *error.
    static std::shared_ptr<DovinaSharedBaseModel> Get(const DovinaAssetRequest::Result& requestResult, std::string* error = nullptr);
    static std::string GetKey(const DovinaAssetRequest::Result& requestResult);
    static std::size_t AliveCount();
    static void ForgetAll();

    std::string key;
    // The bone expressions under the body's root bone, "expressions" (its children "_" + bone name).
    std::vector<DovinaModifierExpression> modifierExpressions;
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<std::string> blendShapeNames;
    IndexMap facialBlendShapeIndexes;
    IndexMap deformationBlendShapeIndexes;
    IndexMap allBlendShapeIndexes;
    std::vector<std::vector<std::uint32_t>> originalTriangles;

    // Destroys the mesh and leaves the table.
    void Dispose();
};

} // namespace qv
