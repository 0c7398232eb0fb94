// The real program, started as a user starts it: from the build tree, and installed with
// `cmake --install` into a folder of its own and started from elsewhere.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output; // stdout and stderr
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line with a time-out; stdout and stderr together.
Outcome Shell(const std::string& command) {
    Outcome run;
    FILE* pipe = popen(("timeout 120 sh -c " + Quote(command) + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct TempFolder {
    TempFolder() {
        char pattern[] = "/tmp/qv-program-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The program for some frames with its data in data; run in folder cwd.
Outcome Program(const fs::path& binary, const fs::path& data, const fs::path& cwd, int frames = 60) {
    return Shell("cd " + Quote(cwd.string()) + " && env -u QV_TEST DISPLAY= XDG_DATA_HOME=" + Quote(data.string()) +
                 " XDG_CACHE_HOME=" + Quote(data.string()) + " " + Quote(binary.string()) + " --frames " +
                 std::to_string(frames));
}

const fs::path kBuild = QV_BUILD_DIR;

TEST(Program, StartsWithEveryServiceInstalled) {
    TempFolder data;
    const Outcome run = Program(kBuild / "app" / "quorvane", data.path, data.path);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("UI address: http://127.0.0.1:"), std::string::npos) << run.output;
    for (const char* service : {"animation manager", "microphone device", "timeline action factory",
                                "post-processing volume source", "animation metadata lookup", "capture storage", "manuscript package service",
                                "audio mixer", "capture thumbnail source", "manuscript thumbnail source", "creator icon source",
                                "preview renderer", "dialogue slash-command handler", "store controller", "download API"}) {
        EXPECT_NE(run.output.find(service), std::string::npos) << service << "\n" << run.output;
    }
    EXPECT_NE(run.output.find("services installed: "), std::string::npos) << run.output;
    // Without a sound card the mixer still runs, on SDL's driver without sound (its thread opens it).
    EXPECT_NE(run.output.find("audio mixer started"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Audio: output through "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("cannot start"), std::string::npos) << run.output;
}

// A standby segment worker reads its job from standard input: the end of it lets the standby go,
// and a job that is not one is refused with its reason.
TEST(Program, AStandbyWorkerEndsWithoutAJobAndRefusesAJobThatIsNone) {
    TempFolder data;
    struct Case {
        const char* input;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"not json\n", 2, "the job is not a list of arguments"},
        {"[\"--first\", 3]\n", 2, "the job is not a list of arguments"},
        {"[\"--manuscript\", \"m\"]\n", 2, "--manuscript, --first, --count and --size are needed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome run = Shell("printf '%s' " + Quote(c.input) + " | env -u QV_TEST DISPLAY= XDG_DATA_HOME=" + Quote(data.path.string()) +
                                  " XDG_CACHE_HOME=" + Quote(data.path.string()) + " " +
                                  Quote((kBuild / "app" / "quorvane").string()) + " --film-segment --standby");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

// The graphics driver maps its shader cache: a cache asked for on a full disk is turned off and the
// program runs.
TEST(Program, AFullCacheDiskTurnsTheDriversShaderCacheOff) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    TempFolder data;
    const fs::path cache = data.path / "cache";
    fs::create_directories(cache);
    ASSERT_EQ(Shell("mount -t tmpfs -o size=1m tmpfs " + Quote(cache.string())).exitCode, 0);
    Shell("dd if=/dev/zero of=" + Quote((cache / "filler").string()) + " bs=64k");
    const Outcome run = Shell("cd " + Quote(data.path.string()) + " && env -u QV_TEST -u MESA_SHADER_CACHE_DISABLE MESA_SHADER_CACHE_DIR=" +
                              Quote(cache.string()) + " DISPLAY= XDG_DATA_HOME=" +
                              Quote(data.path.string()) + " XDG_CACHE_HOME=" + Quote(cache.string()) + " " +
                              Quote((kBuild / "app" / "quorvane").string()) + " --frames 30");
    const Outcome unmounted = Shell("umount " + Quote(cache.string()) + " || umount -l " + Quote(cache.string()));
    EXPECT_EQ(unmounted.exitCode, 0) << unmounted.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("the graphics driver's shader cache is off"), std::string::npos) << run.output;
}

TEST(Program, AnInstalledTreeRunsFromAnywhere) {
    TempFolder prefix;
    const Outcome install = Shell("cmake --install " + Quote(kBuild.string()) + " --prefix " + Quote((prefix.path / "q").string()));
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const fs::path binary = prefix.path / "q" / "bin" / "quorvane";
    ASSERT_TRUE(fs::exists(binary));
    EXPECT_TRUE(fs::exists(prefix.path / "q" / "share" / "quorvane" / "resources" / "BuildSettings" / "BuildSettings.json"));
    EXPECT_TRUE(fs::exists(prefix.path / "q" / "share" / "quorvane" / "ui" / "build" / "app.js"));

    // Moved away from where it was installed, and started from another folder.
    fs::rename(prefix.path / "q", prefix.path / "moved");
    fs::create_directories(prefix.path / "data");
    const Outcome run = Program(prefix.path / "moved" / "bin" / "quorvane", prefix.path / "data", "/");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("UI address: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("no resources folder"), std::string::npos) << run.output;
    // The page folder was found and copied into the program's data.
    EXPECT_TRUE(fs::exists(prefix.path / "data" / "quorvane" / "UserInterface" / "marker.json")) << run.output;
}

} // namespace
