#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "contentfile/EngineNodeBase.h"
#include "contentfile/GridCluster.h"

namespace qv {

// A walkable-grid cluster into a field or array slot. Its "serializedRepresentation" byte-buffer child gives
// the encoded graph, which is decoded on a worker thread with a large stack.
class EngineGridClusterNode : public EngineComponentNode {
public:
    static constexpr std::size_t GridStackBytes = 4 * 1024 * 1024;
    static constexpr std::chrono::milliseconds GridTimeout{10000};

    EngineGridClusterNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    // Empties the cluster; the children are not destroyed.
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineGridClusterNode"; }
    const std::shared_ptr<GridCluster>& GetCluster() const { return cluster_; }

    // Runs `job` on a worker thread with a 4 MiB stack and waits for it. True when it ended in time. After the
    // time limit "Failed to deserialize grid!" is logged and false returned at once: the job runs on,
    // abandoned, so it must own everything it touches (capture by value or shared pointer).
    static bool GenerateGridThread(std::function<void()> job, std::chrono::milliseconds timeout = GridTimeout);
    // Joins abandoned jobs that have ended; with `wait`, waits for all of them.
    static std::size_t ReapAbandonedJobs(bool wait);

private:
    std::shared_ptr<GridCluster> cluster_;
};

} // namespace qv
