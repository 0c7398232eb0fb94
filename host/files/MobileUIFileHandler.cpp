/*
 * Passes page resource requests from the view kit to a FileProcessor as wrapped responses.
 * ReadFile and Detach take the same shared lock, so the processor pointer cannot be cleared while
 * a request is being handed over. The instance slot has a mutex of its own and holds only a weak
 * reference, so someone else must keep the handler alive.
 */
#include "host/files/MobileUIFileHandler.h"

#include "host/resources/FileProcessor.h"

namespace qv {

namespace {

std::mutex gInstanceMutex;
std::weak_ptr<MobileUIFileHandler> gInstance;

} // namespace

WrappedResourceResponseMobile::WrappedResourceResponseMobile(std::shared_ptr<viewkit::ResourceResponse> response, std::string url)
    : response_(std::move(response)), url_(std::move(url)) {}

void WrappedResourceResponseMobile::Dispose() {
    if (response_) response_->Dispose();
}

int WrappedResourceResponseMobile::GetBuffer(const void* data, std::size_t size) {
    if (response_) response_->SetBody(data, size);
    return 0;
}

void WrappedResourceResponseMobile::SignalFailure() {
    if (response_) response_->SignalFailure();
}

void WrappedResourceResponseMobile::SignalSuccess() {
    if (response_) response_->SignalSuccess();
}

void WrappedResourceResponseMobile::SetResponseID(const std::string& id) {
    if (response_) response_->SetResponseID(id);
}

void WrappedResourceResponseMobile::SetMimeType(const std::string& mimeType) {
    if (response_ && !mimeType.empty()) response_->SetMimeType(mimeType);
}

void WrappedResourceResponseMobile::SetCacheTime(int seconds) {
    if (response_) response_->SetCacheTime(seconds);
}

MobileUIFileHandler::MobileUIFileHandler(FileProcessor* processor_, std::shared_ptr<std::recursive_mutex> lock)
    : processor(processor_), lockObject(std::move(lock)) {}

std::shared_ptr<MobileUIFileHandler> MobileUIFileHandler::Instance() {
    std::lock_guard lock(gInstanceMutex);
    // Null also once the last owner has released the handler, since the slot does not own it.
    return gInstance.lock();
}

void MobileUIFileHandler::SetInstance(std::shared_ptr<MobileUIFileHandler> handler) {
    std::lock_guard lock(gInstanceMutex);
    gInstance = handler;
}

void MobileUIFileHandler::ReadFile(const std::string& url, std::shared_ptr<viewkit::ResourceResponse> response) {
    if (!response) return;
    std::lock_guard lock(*lockObject);
    if (!processor) {
        // After Detach the kit still gets an answer; a silent return would leave the request with
        // neither success nor failure.
        response->SignalFailure();
        return;
    }
    // The lock is held during this call; the mutex is recursive, so code reached from here on the
    // same thread may lock it again.
    processor->AddResponse(std::make_shared<WrappedResourceResponseMobile>(std::move(response), url));
}

void MobileUIFileHandler::Detach() {
    std::lock_guard lock(*lockObject);
    processor = nullptr;
}

} // namespace qv
