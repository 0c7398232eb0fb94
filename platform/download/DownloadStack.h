#pragma once
// Last in, first out: the last request of the page's list starts first.
#include "host/helpers/CustomStack.h"
#include "platform/download/IRequestManager.h"

namespace qv {

class DownloadStack : public IRequestManager {
public:
    int Count() const override { return stack_.NumItems(); }
    void Push(std::shared_ptr<RequestBase> request) override { stack_.Push(std::move(request)); }
    std::shared_ptr<RequestBase> Pop() override { return stack_.Pop(); }
    std::shared_ptr<RequestBase> Peek() const override { return stack_.Peek(); }
    bool Remove(const std::shared_ptr<RequestBase>& request) override { return stack_.Remove(request); }
    void Clear() override { stack_.Clear(); }

private:
    CustomStack<std::shared_ptr<RequestBase>> stack_;
};

} // namespace qv
