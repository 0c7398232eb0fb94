/*
 * Collects the parts of one answer under a mutex and delivers them to the completion callback
 * once, on the thread that finishes first.
 */
#include "viewkit/ResourceResponse.h"

#include <utility>

namespace viewkit {

ResourceResponse::ResourceResponse(std::string url, Completion done)
    : url_(std::move(url)), done_(std::move(done))
{
}

ResourceResponse::~ResourceResponse() { Finish(false); }

void ResourceResponse::SetMimeType(const std::string& mimeType)
{
    // No answered_ test is needed: once Finish has taken the answer, nothing reads this copy
    // again.
    std::lock_guard lock(mutex_);
    answer_.mimeType = mimeType;
}

void ResourceResponse::SetCacheTime(int seconds)
{
    std::lock_guard lock(mutex_);
    answer_.cacheSeconds = seconds;
}

void ResourceResponse::SetResponseID(const std::string& id)
{
    std::lock_guard lock(mutex_);
    answer_.responseId = id;
}

void ResourceResponse::SetBody(const void* data, std::size_t size)
{
    std::lock_guard lock(mutex_);
    if (answered_) {
        return;
    }
    answer_.body.assign(static_cast<const char*>(data), size);
}

void ResourceResponse::SignalSuccess() { Finish(true); }

void ResourceResponse::SignalFailure() { Finish(false); }

bool ResourceResponse::IsAnswered() const
{
    std::lock_guard lock(mutex_);
    return answered_;
}

void ResourceResponse::Finish(bool success)
{
    Completion done;
    ResourceAnswer answer;
    {
        std::lock_guard lock(mutex_);
        if (answered_) {
            return;
        }
        answered_ = true;
        answer_.success = success;
        // Only the body is dropped on failure; the other fields still reach the callback.
        if (!success) {
            answer_.body.clear();
        }
        answer = std::move(answer_);
        done = std::move(done_);
    }
    // Called after the lock is released, so the callback may use this response, for example
    // IsAnswered, without deadlocking on the mutex.
    if (done) {
        done(std::move(answer));
    }
}

} // namespace viewkit
