#pragma once
// The pending order of a session's requests.
#include <memory>

namespace qv {

class RequestBase;

class IRequestManager {
public:
    virtual ~IRequestManager() = default;
    virtual int Count() const = 0;
    virtual void Push(std::shared_ptr<RequestBase> request) = 0;
    // Null when empty.
    virtual std::shared_ptr<RequestBase> Pop() = 0;
    virtual std::shared_ptr<RequestBase> Peek() const = 0;
    // Removes that very request; false when it was not there.
    virtual bool Remove(const std::shared_ptr<RequestBase>& request) = 0;
    virtual void Clear() = 0;
};

} // namespace qv
