#pragma once
// The packed-asset index of a folder tree, as the build writes it, for tests that pack their own root.
#include "engine/Json.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// The index node of a folder tree (symbolic links followed), paths relative to the packed root.
inline engine::Json IndexOf(const std::filesystem::path& root, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    engine::Json entries = engine::Json::array();
    std::vector<fs::path> children;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().lexically_relative(root) != "Index") children.push_back(e.path());
    }
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
        if (fs::is_directory(child)) {
            entries.push_back(IndexOf(root, child));
        } else {
            entries.push_back({{"path", child.lexically_relative(root).generic_string()}, {"isDirectory", false},
                               {"entries", engine::Json::array()}});
        }
    }
    const std::string path = folder == root ? std::string() : folder.lexically_relative(root).generic_string();
    return {{"path", path}, {"isDirectory", true}, {"entries", entries}};
}

} // namespace qv::test
