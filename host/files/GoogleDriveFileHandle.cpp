/*
 * Answers reads and existence checks from the local mirror and leaves deletion, and the push after
 * writing, to the shared store.
 */
#include "host/files/GoogleDriveFileHandle.h"

#include "host/files/GoogleDriveFileStream.h"

namespace qv {

GoogleDriveFileHandle::GoogleDriveFileHandle(const std::string& mirrorPath, std::shared_ptr<IFileWrapper> store)
    : local_(mirrorPath), store_(std::move(store)) {}

void GoogleDriveFileHandle::Delete() {
    if (local_.Exists() && store_) store_->DeleteFile(FullName());
}

std::unique_ptr<Stream> GoogleDriveFileHandle::GetFileStream(FileMode mode) {
    if (!local_.Exists()) return nullptr;
    try {
        return std::make_unique<GoogleDriveFileStream>(FullName(), mode, store_);
    } catch (const std::exception& e) {
        // The failure is logged, and the caller gets null just as for a missing mirror.
        LogOpenFailure(FullName(), e);
        return nullptr;
    }
}

std::optional<std::string> GoogleDriveFileHandle::GetText() {
    if (!local_.Exists()) return std::nullopt;
    return ReadAllText(*this);
}

} // namespace qv
