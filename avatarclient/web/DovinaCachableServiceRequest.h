#pragma once
// A platform request answered from the in-memory caches when its key is there (nothing is sent,
// it is complete and successful at once); otherwise sent, and a successful answer's text is kept
// under the key for the rest of the run.
#include "avatarclient/web/DovinaServiceRequestOf.h"
#include "engine/Log.h"

#include <optional>
#include <string>
#include <utility>

namespace qv {

template <class R>
class DovinaCachableServiceRequest : public DovinaServiceRequestOf<R> {
    using Base = DovinaServiceRequestOf<R>;

public:
    DovinaCachableServiceRequest(std::unique_ptr<engine::HttpRequest> request, std::string cacheKey)
        : Base(std::move(request), typename Base::Unsent{}), cacheKey(std::move(cacheKey)) {
        const auto& table = DovinaServiceRequest::caches();
        if (auto it = this->cacheKey.empty() ? table.end() : table.find(this->cacheKey); it != table.end()) {
            cachedText = it->second;
            engine::Log::Info("Response Cached!");
            return;
        }
        this->SendRequest();
    }

    bool keepWaiting() override { return cachedText ? false : Base::keepWaiting(); }
    std::string Text() override { return cachedText ? *cachedText : Base::Text(); }
    bool isSuccess() override { return cachedText ? true : Base::isSuccess(); }

    const std::string cacheKey;
    std::optional<std::string> cachedText;

protected:
    bool HasAnswer() const override { return cachedText || Base::HasAnswer(); }
    void OnCompleted() override {
        Base::OnCompleted();
        const std::string text = Text();
        if (!text.empty() && !cacheKey.empty() && this->IsResultSuccess()) DovinaServiceRequest::caches()[cacheKey] = text;
    }
};

} // namespace qv
