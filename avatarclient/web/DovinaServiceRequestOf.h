#pragma once
// A platform request whose answer is read into a T (through T's JSON mapping), once, and kept;
// with a callback, the callback receives that value on the main thread when the request ends.
#include "avatarclient/web/DovinaServiceRequest.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qv {

template <class T>
class DovinaServiceRequestOf : public DovinaServiceRequest {
public:
    using Callback = std::function<void(const std::optional<T>&)>;

    DovinaServiceRequestOf() = default;
    explicit DovinaServiceRequestOf(std::unique_ptr<engine::HttpRequest> request) : DovinaServiceRequest(std::move(request)) {}
    DovinaServiceRequestOf(std::unique_ptr<engine::HttpRequest> request, Callback callback) : DovinaServiceRequest(std::move(request)) {
        if (callback) WhenCompleted([this, callback = std::move(callback)] { callback(Value()); });
    }

    // None when the answer is no JSON or does not map to a T.
    const std::optional<T>& Value() {
        if (!value_) value_ = GetValue<T>();
        return *value_;
    }

protected:
    DovinaServiceRequestOf(std::unique_ptr<engine::HttpRequest> request, Unsent unsent) : DovinaServiceRequest(std::move(request), unsent) {}

private:
    std::optional<std::optional<T>> value_;
};

} // namespace qv
