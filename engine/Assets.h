#pragma once
// Engine-wide asset housekeeping.
#include <cstddef>

namespace engine {

class Assets {
public:
    // Releases every object in the loaded archives' registries that nothing else holds, and forgets
    // archives that were dropped. Returns how many objects were released. Main thread.
    static std::size_t UnloadUnusedAssets();
};

} // namespace engine
