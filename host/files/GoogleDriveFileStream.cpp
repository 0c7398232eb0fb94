/*
 * Forwards to the local mirror stream and, after a successful close in any mode but Open, asks the
 * store to sync the path.
 */
#include "host/files/GoogleDriveFileStream.h"

namespace qv {

GoogleDriveFileStream::GoogleDriveFileStream(const std::string& mirrorPath, FileMode mode,
                                             std::shared_ptr<IFileWrapper> store)
    : path_(mirrorPath), mode_(mode), store_(std::move(store)), inner_(std::make_unique<FileStream>(mirrorPath, mode)) {}

void GoogleDriveFileStream::Discard() {
    discarded_ = true;
    inner_->Discard();
}

void GoogleDriveFileStream::Close() {
    if (closed_) return;
    closed_ = true;
    const bool wrote = !discarded_ && !inner_->Failed();
    // A throw here skips the sync; closed_ is already set, so a repeated Close does nothing.
    inner_->Close();
    if (mode_ != FileMode::Open && wrote && store_) store_->Sync(path_);
}

} // namespace qv
