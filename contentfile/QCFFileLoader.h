#pragma once
// The one call that turns a content file into a deserialized node tree.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contentfile/EngineNodeBase.h"
#include "contentfile/QCFResourceType.h"

namespace qv {

class QCFFileFormat;

class QCFFileLoader {
public:
    // `packed`: the file lies inside the application package, so it is read in memory mode. The root, or null
    // when the file has no node tree. Errors of the container or of a node reach the caller; the objects a
    // failed load had made are destroyed first.
    static NodePtr LoadFile(const std::filesystem::path& path, QCFResourceType loadFlags, bool streamResources,
                            bool optimizedLoad, bool packed = false);
    // The same for a container in memory.
    static NodePtr LoadBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes, QCFResourceType loadFlags,
                             bool streamResources, bool optimizedLoad, std::string name = "<memory>");

    // Deserializes a tree made by EngineRootNode::CreateNodeTree and runs the post-install actions, in order,
    // including those added by actions. On an error the tree's objects are destroyed and the error rethrown.
    static void DeserializeTree(EngineNodeBase& root, const QCFDataBlocks& blocks, bool optimizedLoad);
};

} // namespace qv
