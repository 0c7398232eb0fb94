// The asset-archive load handler of the load commands: loaded, failed and aborted loads.
#include "content/ContentLoadCommand.h"
#include "engine/Log.h"
#include "host/NormalFileHandle.h"
#include "tools/archive/AssetArchiveWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(AsynchLoadHandlerTest, LoadsFailsOrAborts) {
    const fs::path dir = fs::temp_directory_path() / ("qv_asynch_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    tools::AssetArchiveWriter().AddText("FacialAnimations", "json", "{}").Save(dir / "faces.facialanimation");
    std::ofstream(dir / "junk.facialanimation") << "not an archive";
    struct Case {
        const char* file;
        bool abort;
        LoadHandlerState state;
        bool bundle;
    };
    const Case cases[] = {
        {"faces.facialanimation", false, LoadHandlerState::Finished, true},
        {"faces.facialanimation", true, LoadHandlerState::Abort, false},
        {"junk.facialanimation", false, LoadHandlerState::Error, false},
        {"missing.facialanimation", false, LoadHandlerState::Error, false},
    };
    for (const Case& c : cases) {
        AsynchLoadHandler handler;
        EXPECT_EQ(handler.GetContext().GetState(), LoadHandlerState::Idle);
        engine::LogCapture log;
        auto file = std::make_shared<NormalFileHandle>(dir / c.file);
        engine::Routine load = handler.Load(file);
        int steps = 0;
        while (load.Step() && steps < 10000) {
            ++steps;
            if (c.abort) handler.GetContext().SetState(LoadHandlerState::Abort);
            std::this_thread::yield();
        }
        EXPECT_TRUE(load.Done()) << c.file;
        EXPECT_EQ(handler.GetContext().GetState(), c.state) << c.file;
        EXPECT_EQ(handler.Bundle() != nullptr, c.bundle) << c.file;
        if (c.state == LoadHandlerState::Error) {
            EXPECT_TRUE(log.Contains("Cant read: " + file->FullName())) << c.file;
        }
        if (auto bundle = handler.Bundle()) {
            EXPECT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"FacialAnimations"});
            bundle->Unload(true);
        }
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace qv
