#pragma once
// The desktop's file dialogs. The program has no window of its own (its screens are a browser
// page), so saving takes the default name in the default folder, as a browser's download does, and
// there is no file to pick for opening: that answers an empty path with a message. Both answer on
// the main thread, on a later frame, like a dialog.
#include "render/IFileHandler.h"

namespace qv {

class StandaloneFileHandler : public IFileHandler {
public:
    static constexpr const char* NoDialogMessage = "No file dialog is available on this desktop";
    // "name (2).ext" up to "name (999).ext" when the name is taken.
    static constexpr int MaxNumberedNames = 999;

    void BrowseFiles(const std::string& title, const std::string& defaultName, const std::string& defaultDirectory,
                     const std::string& extension, DialogCallback onDone) override;
    void OpenFile(const std::string& title, const std::string& defaultDirectory, const std::vector<std::string>& filters,
                  DialogCallback onDone) override;

    // XDG_DESKTOP_DIR, else ~/Desktop when there is one, else the home folder.
    static std::string DesktopFolder();
};

} // namespace qv
