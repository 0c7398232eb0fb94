#pragma once
// A small resource server for the page: answers "qvui://UserInterface/<path>" with the file at
// <path> under one folder, its MIME type taken from the extension. Anything that would leave the
// folder, and anything missing, fails. Requests that come before processing starts wait for it.
#include "host/IUIResourceServer.h"

#include "engine/Component.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class DefaultUIFileHandler : public engine::Component, public IUIResourceServer {
public:
    // aliases: page names answered with another file of the folder (e.g. the build's page file).
    DefaultUIFileHandler(std::filesystem::path root, std::map<std::string, std::string> aliases = {});

    void RegisterProcessors() override {}
    std::shared_ptr<viewkit::FileHandler> CreateMobileFileHandler() override;
    void StartProcessing() override;
    bool IsProcessing() const override;

    // The file a page address names inside the folder; none when it leaves it or is no file.
    std::optional<std::filesystem::path> Resolve(const std::string& url) const;
    static std::string MimeTypeOf(const std::filesystem::path& file);

private:
    class Handler;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace qv
