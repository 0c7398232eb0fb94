// The ".qcf" container and its node tree: the container is read under every load mode, then the
// tree is built into engine objects with the program's content types. Whatever the bytes, the
// load ends in a container error or a tree, and destroying the tree leaves the scene empty.
#include "fuzz/FuzzSupport.h"

#include "content/ContentMeta.h"
#include "contentfile/EngineNodeBase.h"
#include "contentfile/QCFFileFormat.h"
#include "contentfile/QCFFileLoader.h"
#include "engine/Scene.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

template <class Node>
std::size_t Depth(const Node& node, std::size_t level) {
    std::size_t deepest = level;
    for (const auto& child : node.ChildNodes()) {
        if (child) deepest = std::max(deepest, Depth(*child, level + 1));
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    qv::RegisterContentTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    try {
        for (bool stream : {false, true}) {
            auto format = qv::QCFFileFormat::FromMemory(bytes, "fuzz.qcf");
            format.LoadFile(qv::QCFResourceType::ALL, stream, !stream);
            if (auto nodes = format.GetDataBlocks().GetNodeBlock(); nodes && nodes->GetRoot()) {
                qvfuzz::Check(Depth(*nodes->GetRoot(), 1) <= qv::QCFFileFormat::MaxNodeDepth,
                              "a node tree deeper than the container allows");
            }
        }
    } catch (const std::bad_alloc&) {
        qvfuzz::Fail("allocation failed: a size read from the file was not bounded");
    } catch (const std::length_error&) {
        qvfuzz::Fail("length error: a size read from the file was not bounded");
    } catch (const std::exception&) {
        return 0;  // refused as a container: the tree is not tried
    }

    engine::Scene scene;
    try {
        qv::NodePtr root = qv::QCFFileLoader::LoadBytes(bytes, qv::QCFResourceType::ALL, false, true, "fuzz.qcf");
        if (root) root->Destroy(false);
    } catch (const std::bad_alloc&) {
        qvfuzz::Fail("allocation failed while building the tree");
    } catch (const std::length_error&) {
        qvfuzz::Fail("length error while building the tree");
    } catch (const std::exception&) {
    }
    scene.EndFrame();
    qvfuzz::Check(scene.ObjectCount() == 0, "engine objects outlive the destroyed (or failed) tree");
    return 0;
}
