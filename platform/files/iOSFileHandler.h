#pragma once
// The phone's file handler on iOS: the pickers of MobileFileHandler with uniform type identifiers,
// saving to the photo library and sharing through the asset save bridge (AssetSaveWrappers), each
// call under a new asset id. A file of a kind the library does not take fails at once.
#include "platform/files/MobileFileHandler.h"

namespace qv {

class iOSFileHandler : public MobileFileHandler {
public:
    explicit iOSFileHandler(IMobilePickers& pickers);

    FileAction SaveFile(const std::string& title, const std::string& defaultName, const std::string& extension) override;
    FileAction ShareFile(const std::string& path, const std::string& extension) override;
};

} // namespace qv
