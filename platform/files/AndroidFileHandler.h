#pragma once
// The phone's file handler on Android: the pickers of MobileFileHandler, saving to the gallery and
// sharing through the share helper (AndroidNativeSharing). A file of a kind the gallery does not
// take fails at once.
#include "platform/files/MobileFileHandler.h"

namespace qv {

class AndroidFileHandler : public MobileFileHandler {
public:
    explicit AndroidFileHandler(IMobilePickers& pickers);

    FileAction SaveFile(const std::string& title, const std::string& defaultName, const std::string& extension) override;
    FileAction ShareFile(const std::string& path, const std::string& extension) override;
};

} // namespace qv
