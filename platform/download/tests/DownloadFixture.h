#pragma once
// The real content catalogue in a temporary tree, a download API over it, the page's events as a
// recording sink and a loopback server with the files to fetch.
#include "content/tests/CatalogueFixture.h"
#include "engine/Component.h"
#include "host/helpers/CRC32.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/IScriptEventSink.h"
#include "platform/download/DefaultDownloadAPI.h"
#include "platform/download/tests/LoopbackServer.h"
#include "platform/download/tests/PageEvents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

inline std::uint32_t Crc(const std::vector<std::uint8_t>& bytes) {
    return CRC32::CalculateCRC32(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

inline std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files anywhere under the folder, relative to it.
inline std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class DownloadFixture : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        page = scene.CreateObject("MainView")->AddComponent<PageEvents>();
    }
    void TearDown() override {
        api.reset();
        ContentServiceProvider::ProvideContentService(nullptr);
        CatalogueFixture::TearDown();
    }
    // The catalogue started over what is stored, and an API reporting to the page.
    void StartApi() {
        Start();
        ContentServiceProvider::ProvideContentService(catalogue);
        api = std::make_unique<DefaultDownloadAPI>(&scene);
        api->SetMainView(page);
    }

    static engine::Json Item(const std::string& id, const std::string& url, std::uint32_t crc, const char* type) {
        return {{"id", id}, {"downloadUrl", url}, {"md5", std::to_string(crc)}, {"type", type}, {"backgroundEnabled", false}};
    }

    // One frame with the store bridge's pump.
    void Frame(float delta = 1.f / 30.f) {
        if (api && api->IsRunningSessions()) api->UpdateDownloader();
        loop->RunFrame(delta);
    }
    // Frames (with a little real time each: transfers run on threads) until done() or the limit.
    template <class F>
    bool RunUntil(F done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // Until every session has ended and the catalogue is idle.
    bool RunUntilSettled() {
        return RunUntil([this] { return !api->IsRunningSessions() && api->UnfinishedSessions() == 0 && !catalogue->IsLoadingContent() && api->PendingInstallSteps() == 0; });
    }

    LoopbackServer server;
    PageEvents* page = nullptr;
    std::unique_ptr<DefaultDownloadAPI> api;
};

} // namespace qv::test
