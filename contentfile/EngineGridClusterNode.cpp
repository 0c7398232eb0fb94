#include "contentfile/EngineGridClusterNode.h"

#include <condition_variable>
#include <mutex>

#include "contentfile/BytesStream.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/TypeRegistry.h"
#include "engine/Log.h"
#include "engine/Worker.h"

namespace qv {
namespace {

// Jobs past their time limit. Never destroyed: a job that never ends must not hold up the exit.
struct Abandoned {
    std::mutex mutex;
    std::vector<std::unique_ptr<engine::Worker>> workers;
};
Abandoned& AbandonedJobs() {
    static auto* abandoned = new Abandoned();
    return *abandoned;
}

} // namespace

EngineGridClusterNode::EngineGridClusterNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::GRIDCLUSTER, referenceID) {}

bool EngineGridClusterNode::GenerateGridThread(std::function<void()> job, std::chrono::milliseconds timeout) {
    ReapAbandonedJobs(false);
    struct Signal {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto signal = std::make_shared<Signal>();
    auto body = [job = std::move(job), signal] {
        try {
            if (job) job();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Grid job failed: ") + e.what());
        } catch (...) {
            engine::Log::Error("Grid job failed");
        }
        {
            std::lock_guard lock(signal->mutex);
            signal->done = true;
        }
        signal->cv.notify_all();
    };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto worker = std::make_unique<engine::Worker>(std::move(body), GridStackBytes);
    bool finished;
    {
        std::unique_lock lock(signal->mutex);
        finished = signal->cv.wait_until(lock, deadline, [&] { return signal->done; });
    }
    if (finished) {
        worker->Join();
        return true;
    }
    engine::Log::Error("Failed to deserialize grid!");
    auto& abandoned = AbandonedJobs();
    std::lock_guard lock(abandoned.mutex);
    abandoned.workers.push_back(std::move(worker));
    return false;
}

std::size_t EngineGridClusterNode::ReapAbandonedJobs(bool wait) {
    auto& abandoned = AbandonedJobs();
    std::vector<std::unique_ptr<engine::Worker>> ended;
    {
        std::lock_guard lock(abandoned.mutex);
        auto& w = abandoned.workers;
        for (auto it = w.begin(); it != w.end();) {
            if (wait || (*it)->IsDone()) {
                ended.push_back(std::move(*it));
                it = w.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& worker : ended) worker->Join();  // outside the lock: a waited-for job may take long
    return ended.size();
}

void EngineGridClusterNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                        const ResponsePtr& resourceResponse, PostInstallActions& postInstallActions,
                                        bool optimizedLoad) {
    const auto begun = BeginFieldRecord(dataBlocks, "grid cluster type");
    if (!begun) return;
    const SerializedFieldData* field = &begun->field;
    cluster_ = std::make_shared<GridCluster>();
    std::vector<PropertySetter> setters;
    setters.emplace_back("serializedRepresentation", [cluster = cluster_](const std::any& v) {
        if (const auto* bytes = std::any_cast<std::vector<std::uint8_t>>(&v)) cluster->SetBytes(*bytes);
    });
    auto context = ResourceResponse::ForSetters(std::move(setters));
    DeserializeChildren(dataBlocks, context, postInstallActions, optimizedLoad);

    // The job owns its bytes and its result, so an abandoned decode touches nothing of this node.
    auto bytes = cluster_->GetBytes();
    auto head = std::make_shared<std::shared_ptr<GridUnit>>();
    const bool finished = GenerateGridThread([bytes, head] {
        if (!bytes) return;
        BytesStream in(bytes);
        *head = ProtocolBufferSerializer::DeserializeGridUnitData(in, static_cast<std::int64_t>(bytes->size()));
    });
    if (finished && *head) {
        cluster_->SetHead(*head);
    } else {
        cluster_.reset();
    }
    StoreValue(resourceResponse, field->arrayItem, field->fieldName.value_or(""),
               cluster_ ? std::any(cluster_) : std::any());
}

void EngineGridClusterNode::Destroy(bool) {
    if (cluster_) cluster_->Destroy();
}

} // namespace qv
