#pragma once
// The pending answer of a bound call. The call returns ToJsonString() at once and the answer
// reaches the page later (or before that text is returned) as "_promiseResolved" or
// "_promiseRejected" with {"id", "data"}. Copies share one completion. Main thread only.
#include "engine/Json.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class UIViewObject;

// A second completion of a promise.
class InvalidOperationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class JSPromise {
public:
    // Takes the next number. The answer goes to the view object while it exists.
    explicit JSPromise(UIViewObject* view);

    std::int64_t Id() const;
    // {"jsPromiseId": id}
    std::string ToJsonString() const;
    void Resolve(const engine::Json& value);
    void Reject(const engine::Json& error);
    // True once resolved or rejected.
    bool IsResolved() const;

    // The number the next promise gets (tests).
    static std::int64_t NextPromiseId() { return m_NextPromiseId; }

    // While one lives (the bridge opens one around every bound call), the promises created in it
    // are remembered so that a call that throws can still reject the promise it made.
    class CallScope {
    public:
        CallScope();
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;
        // The promises created in this scope (not in a nested one), in creation order.
        std::vector<JSPromise> Created() const;

    private:
        friend class JSPromise;
        std::vector<JSPromise> created_;
    };

private:
    struct State;
    explicit JSPromise(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void Complete(const char* event, const char* verb, const engine::Json& data);

    static std::int64_t m_NextPromiseId;
    std::shared_ptr<State> state_;
};

} // namespace qv
