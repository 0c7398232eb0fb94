// The base body's vertex KD tree: bytes make a tree or are refused with a reason; a tree answers
// a vertex index it holds, or -1, for any point, and never more distant than the bound it was given.
#include "fuzz/FuzzSupport.h"

#include "avatar/files/FastKDTree.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const qv::FastKDTree tree({data, size});
        for (const engine::Vector3& p : {engine::Vector3{0, 0, 0}, engine::Vector3{0.1f, 1.2f, -0.3f}, engine::Vector3{1e6f, -1e6f, 3}}) {
            float bound = 1e9f;
            const int found = tree.FindNearest(p, bound);
            if (found < 0) continue;
            qvfuzz::Check(std::any_of(tree.datas().begin(), tree.datas().end(), [&](const auto& r) { return r.pivotIndex == found; }),
                          "the tree answered a vertex it does not hold");
            qvfuzz::Check(bound <= 1e9f, "the bound grew");
        }
    } catch (const qv::FastKDTree::FormatError& error) {
        qvfuzz::Check(error.what()[0] != '\0', "a tree was refused without a reason");
    }
    return 0;
}
