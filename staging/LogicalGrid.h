#pragma once
// A scene's walkable grid: the clusters of half-unit cells the content file stores. A scene
// instruction carries its own copy, decoded from the clusters' bytes, so the cells it disables
// under its actors never reach the content.
#include "contentfile/GridCluster.h"

#include "engine/Component.h"

#include <memory>
#include <vector>

namespace qv {

class LogicalGrid : public engine::Component {
public:
    // Entries may be empty (a cluster that did not decode).
    std::vector<std::shared_ptr<GridCluster>> clusters;

    // Makes the component known to the content file reader; idempotent.
    static void RegisterType();
};

} // namespace qv
