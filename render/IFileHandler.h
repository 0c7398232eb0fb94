#pragma once
// The platform's file dialogs: a destination to save to, or an existing file to open. Each answers
// its callback once with the chosen path, or with an empty path and a message.
#include <functional>
#include <string>
#include <vector>

namespace qv {

class IFileHandler {
public:
    using DialogCallback = std::function<void(const std::string& path, const std::string& message)>;

    virtual ~IFileHandler() = default;
    // extension is given without its dot.
    virtual void BrowseFiles(const std::string& title, const std::string& defaultName, const std::string& defaultDirectory,
                             const std::string& extension, DialogCallback onDone) = 0;
    // filters are extensions without their dots.
    virtual void OpenFile(const std::string& title, const std::string& defaultDirectory,
                          const std::vector<std::string>& filters, DialogCallback onDone) = 0;
};

} // namespace qv
