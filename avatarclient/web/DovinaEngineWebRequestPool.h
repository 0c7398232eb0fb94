#pragma once
// Caps the web transfers of one kind in flight. A transfer counts against the cap until it has
// really stopped: a caller that gives up aborts it, and it leaves the pool once its thread ended.
#include "engine/Routine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class HttpRequest;
}

namespace qv {

class DovinaEngineWebRequestPool {
public:
    // 50 on Linux (15 on the phones).
    static int MaxRequestCount();
    static void SetMaxRequestCount(int count);

    // Sends the request once a slot is free and ends when it has finished, or at once when
    // cancelWhen answers true (the request is then aborted; it keeps its slot until it stopped).
    engine::Routine SendWebRequest(std::shared_ptr<engine::HttpRequest> request, std::function<bool()> cancelWhen);
    std::size_t InFlight() const { return requests_.size(); }
    // Waits (bounded) for every transfer to stop and forgets them.
    void Drain();

private:
    void Sweep();

    std::vector<std::shared_ptr<engine::HttpRequest>> requests_;
    std::int64_t lastCleanupFrameCount_ = -1;
};

} // namespace qv
