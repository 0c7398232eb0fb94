#pragma once
// The desktop's open and save dialogs over the native dialog library.
#include <string>
#include <vector>

namespace qv {

class QuorvaneFileBrowser {
public:
    // The chosen file, or the empty text. Blocks while the dialog is open: not on the main thread.
    static std::string OpenFile(const std::string& name, const std::string& defaultDirectory,
                                const std::vector<std::string>& extensions);
    // Where to save, or the empty text.
    static std::string SaveFile(const std::string& title, const std::string& defaultName,
                                const std::string& defaultDirectory, const std::string& extension);
};

} // namespace qv
