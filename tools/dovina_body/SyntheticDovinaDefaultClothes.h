#pragma once
// The kit's default clothes for the synthetic body, which an avatar wears when its description
// names no dress, top or bottom: "dovina/TOP_00.bytes" (a light top) and "dovina/BTM_00.bytes"
// (dark trousers), avatar bundles of our archive format. The same bytes every time.
#include <map>
#include <string>

namespace qv {

class SyntheticDovinaDefaultClothes {
public:
    // Path relative to the resources folder, to its contents.
    static std::map<std::string, std::string> Files();
};

} // namespace qv
