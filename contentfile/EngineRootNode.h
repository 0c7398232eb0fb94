#pragma once
#include <filesystem>
#include <istream>
#include <memory>

#include "contentfile/EngineNodeBase.h"

namespace qv {

class NodeFactory;

// The top of a loaded tree. Its first OBJECT child is the main object; it knows the content file, from which
// streamed records are read.
class EngineRootNode : public EngineNodeBase {
public:
    using Bytes = std::vector<std::uint8_t>;

    EngineRootNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);

    // None when the blocks hold no node block; otherwise the tree recreated through the factory, with the file
    // stored on it when its top is a root node.
    static NodePtr CreateNodeTree(const QCFDataBlocks& dataBlocks, std::filesystem::path filePath,
                                  const NodeFactory& nodeFactory);
    // For containers read from memory.
    static NodePtr CreateNodeTree(const QCFDataBlocks& dataBlocks, std::shared_ptr<const Bytes> fileBytes,
                                  const NodeFactory& nodeFactory);

    const std::filesystem::path& GetFile() const { return filePath_; }
    void SetFile(std::filesystem::path path) { filePath_ = std::move(path); }
    void SetFileBytes(std::shared_ptr<const Bytes> bytes) { fileBytes_ = std::move(bytes); }

    struct OpenedFile {
        std::unique_ptr<std::istream> stream;
        std::uint64_t size = 0;
    };
    // The content file opened for reading; no stream when it is missing or cannot be opened.
    OpenedFile OpenFile() const;

    engine::Object* GetSceneObject() const override;
    // A clone of the main object, active with everything below it; none (logged) without a main object.
    engine::Object* InstantiateContent() override;
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineRootNode"; }

private:
    std::filesystem::path filePath_;
    std::shared_ptr<const Bytes> fileBytes_;
};

} // namespace qv
