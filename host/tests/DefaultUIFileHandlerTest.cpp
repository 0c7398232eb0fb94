// The stand-in page server: files of its folder with their MIME type, nothing outside it.
#include "host/DefaultUIFileHandler.h"

#include "viewkit/ResourceResponse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace qv {
namespace {

// Returns nullopt if no answer came before ReadFile returned. The callback writes into a local of
// this function, so use it only after StartProcessing, when a request no longer waits.
std::optional<viewkit::ResourceAnswer> Ask(viewkit::FileHandler& handler, const std::string& url) {
    std::optional<viewkit::ResourceAnswer> got;
    auto response = std::make_shared<viewkit::ResourceResponse>(url, [&](viewkit::ResourceAnswer a) { got = a; });
    handler.ReadFile(url, response);
    return got;
}

TEST(DefaultUIFileHandler, ServesTheFolderAndRefusesEverythingElse) {
    const std::filesystem::path root = QV_TEST_FIXTURES "/uipage";
    // The map renames a requested page: desktopWindows.html is answered with the content of
    // index.html.
    DefaultUIFileHandler server(root, {{"desktopWindows.html", "index.html"}});
    auto handler = server.CreateMobileFileHandler();

    // Before processing starts requests wait.
    std::optional<viewkit::ResourceAnswer> early;
    auto waiting = std::make_shared<viewkit::ResourceResponse>("qvui://UserInterface/index.html",
                                                               [&](viewkit::ResourceAnswer a) { early = a; });
    handler->ReadFile(waiting->SourceURL(), waiting);
    EXPECT_FALSE(early.has_value());
    // Answers the waiting request before it returns, so the checks below need no waiting.
    server.StartProcessing();
    ASSERT_TRUE(early.has_value());
    EXPECT_TRUE(early->success);

    struct Case {
        std::string url;
        bool success;
        std::string mime;
    };
    // Query and fragment are cut off and escapes decoded before the path is judged:
    // sub%2Fstyle.css finds sub/style.css, while %2E%2E/outside.txt becomes ../outside.txt and is
    // refused. A doubled slash leaves an absolute path, which would replace the root if joined to
    // it with operator/. Folders, broken escapes, other hosts and other schemes are refused as
    // well.
    const std::vector<Case> cases = {
        {"qvui://UserInterface/index.html", true, "text/html"},
        {"qvui://UserInterface/desktopWindows.html?appVersion=1&x=%20", true, "text/html"},
        {"qvui://UserInterface/sub/style.css#top", true, "text/css"},
        {"qvui://UserInterface/sub%2Fstyle.css", true, "text/css"},
        {"qvui://UserInterface/missing.html", false, ""},
        {"qvui://UserInterface/sub", false, ""},
        {"qvui://UserInterface/../outside.txt", false, ""},
        {"qvui://UserInterface/sub/../../outside.txt", false, ""},
        {"qvui://UserInterface/%2E%2E/outside.txt", false, ""},
        {"qvui://UserInterface/%2e%2e%2foutside.txt", false, ""},
        {"qvui://UserInterface//etc/passwd", false, ""},
        {"qvui://UserInterface/%2Fetc%2Fpasswd", false, ""},
        {"qvui://UserInterface/bad%zzescape", false, ""},
        {"qvui://Other/index.html", false, ""},
        {"file:///etc/passwd", false, ""},
    };
    for (const auto& c : cases) {
        auto answer = Ask(*handler, c.url);
        // A refusal is an answer too; a request that got none would leave the page waiting.
        ASSERT_TRUE(answer.has_value()) << c.url;
        EXPECT_EQ(answer->success, c.success) << c.url;
        if (c.success) {
            EXPECT_EQ(answer->mimeType, c.mime) << c.url;
            EXPECT_FALSE(answer->body.empty()) << c.url;
        }
    }
}

// The extension is matched without regard to case, and an unknown or missing one falls back to
// application/octet-stream.
TEST(DefaultUIFileHandler, MimeTypesByExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.HTML", "text/html"}, {"a.js", "application/javascript"}, {"a.json", "application/json"},
        {"a.png", "image/png"},  {"a.svg", "image/svg+xml"},         {"a.woff2", "font/woff2"},
        {"a.bin", "application/octet-stream"}, {"noext", "application/octet-stream"},
    };
    for (const auto& [file, mime] : cases) EXPECT_EQ(DefaultUIFileHandler::MimeTypeOf(file), mime) << file;
}

} // namespace
} // namespace qv
