/*
 * Turns a content container, on disk or in memory, into a node tree. Both loaders take the same
 * path: the container is parsed into blocks, CreateNodeTree builds the objects, and
 * DeserializeTree fills them and runs the queued actions. Unload comes last because
 * DeserializeTree still reads the blocks. When CreateNodeTree gives no root, the fill step is
 * skipped and null is returned.
 */
#include "contentfile/QCFFileLoader.h"

#include "contentfile/EngineRootNode.h"
#include "contentfile/NodeFactory.h"
#include "contentfile/QCFFileFormat.h"

namespace qv {

void QCFFileLoader::DeserializeTree(EngineNodeBase& root, const QCFDataBlocks& blocks, bool optimizedLoad) {
    PostInstallActions actions;
    try {
        root.Deserialize(blocks, nullptr, nullptr, actions, optimizedLoad);
        // size() is read again on each pass, so actions appended meanwhile also run; an append
        // could invalidate an iterator.
        for (std::size_t i = 0; i < actions.size(); ++i) {
            PostInstallAction action = actions[i];  // a copy: the action may append to the list
            action(root);
        }
    } catch (...) {
        // Nobody else will get the tree: its objects must not stay behind in the scene.
        root.Destroy(true);
        throw;
    }
}

NodePtr QCFFileLoader::LoadFile(const std::filesystem::path& path, QCFResourceType loadFlags, bool streamResources,
                                bool optimizedLoad, bool packed) {
    QCFFileFormat format(path, packed, QCFfileType::None);
    format.LoadFile(loadFlags, streamResources, false);
    NodeFactory factory;
    NodePtr root = EngineRootNode::CreateNodeTree(format.GetDataBlocks(), path, factory);
    if (root) DeserializeTree(*root, format.GetDataBlocks(), optimizedLoad);
    format.Unload();
    return root;
}

NodePtr QCFFileLoader::LoadBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes, QCFResourceType loadFlags,
                                 bool streamResources, bool optimizedLoad, std::string name) {
    // The pointer is copied, not moved, because CreateNodeTree below needs it too.
    QCFFileFormat format = QCFFileFormat::FromMemory(bytes, std::move(name));
    format.LoadFile(loadFlags, streamResources, false);
    NodeFactory factory;
    NodePtr root = EngineRootNode::CreateNodeTree(format.GetDataBlocks(), bytes, factory);
    if (root) DeserializeTree(*root, format.GetDataBlocks(), optimizedLoad);
    format.Unload();
    return root;
}

} // namespace qv
