#pragma once
// The receiving end of a loader routine: one value or one error, then the end. Once cancelled
// the routine stops without reporting anything.
#include "avatarclient/requests/DovinaAssetRequest.h"

#include <functional>
#include <string>

namespace qv {

struct DovinaAssetRequestObserver {
    std::function<void(const DovinaAssetRequest::Result&)> OnNext;
    std::function<void(const std::string&)> OnError;
    std::function<void()> OnCompleted;
    bool cancelled = false;

    void Next(const DovinaAssetRequest::Result& result) {
        if (OnNext) OnNext(result);
    }
    void Error(const std::string& error) {
        if (OnError) OnError(error);
    }
    void Completed() {
        if (OnCompleted) OnCompleted();
    }
};

} // namespace qv
