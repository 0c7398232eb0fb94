// The real program, started as a user starts it: from the build tree, and installed with
// `cmake --install` into a folder of its own and started from elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <signal.h>
#include <sys/stat.h>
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

namespace {

// Gone, or a zombie nobody has reaped yet.
bool Ended(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

pid_t ReadPid(const fs::path& file) {
    for (int i = 0; i < 400; ++i) {
        std::ifstream in(file);
        pid_t pid = 0;
        if (in >> pid && pid > 0) return pid;
        ::usleep(25000);
    }
    return 0;
}

} // namespace

// A standby waits on its input, which here stays open: only its program's death can end it, and
// it does (the parent-death signal), so a program killed outright leaves no standby behind.
TEST(Program, AStandbyWorkerEndsWhenItsProgramDies) {
    TempFolder data;
    const fs::path fifo = data.path / "input";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string env = "env -u QV_TEST DISPLAY= XDG_DATA_HOME=" + Quote(data.path.string()) + " XDG_CACHE_HOME=" + Quote(data.path.string());
    // The input's writer lives apart from the program, so the input never closes while the test runs.
    const Outcome started = Shell(
        "cd " + Quote(data.path.string()) + "; (exec sleep 300 > input) >/dev/null 2>&1 & echo $! > " + Quote((data.path / "writer.pid").string()) +
        "; sh -c " + Quote(env + " " + Quote((kBuild / "app" / "quorvane").string()) + " --film-segment --standby < input > standby.log 2>&1 & echo $! > standby.pid; exec sleep 300") +
        " >/dev/null 2>&1 & echo $! > " + Quote((data.path / "program.pid").string()));
    ASSERT_EQ(started.exitCode, 0) << started.output;
    const pid_t writer = ReadPid(data.path / "writer.pid");
    const pid_t program = ReadPid(data.path / "program.pid");
    const pid_t standby = ReadPid(data.path / "standby.pid");
    ASSERT_GT(writer, 0);
    ASSERT_GT(program, 0);
    ASSERT_GT(standby, 0);
    ::usleep(500000);
    EXPECT_FALSE(Ended(standby)) << "the standby waits for its job";
    ::kill(program, SIGKILL);
    bool ended = false;
    for (int i = 0; i < 400 && !(ended = Ended(standby)); ++i) ::usleep(50000);
    if (!ended) ::kill(standby, SIGKILL);
    ::kill(writer, SIGKILL);
    EXPECT_TRUE(ended) << "the standby outlived its program";
}

namespace {

// Frame 5 of a film segment recorded by a worker, as 320 x 180 RGB bytes.
std::string WorkerFrame(const fs::path& data, const std::string& name, bool watermark) {
    const fs::path cache = data / ("cache-" + name);
    fs::create_directories(cache);
    const fs::path film = data / (name + ".mp4");
    const Outcome run = Shell("env -u QV_TEST DISPLAY= XDG_DATA_HOME=" + Quote(data.string()) + " XDG_CACHE_HOME=" + Quote(data.string()) + " " +
                              Quote((kBuild / "app" / "quorvane").string()) +
                              " --film-segment --manuscript template.welcome --first 0 --count 10 --size 320x180 --output " +
                              Quote(film.string()) + " --data " + Quote((data / "quorvane").string()) + " --cache " + Quote(cache.string()) +
                              (watermark ? " --watermark" : "") + " >" + Quote((data / (name + ".log")).string()) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.output;
    const Outcome frame = Shell("ffmpeg -v error -i " + Quote(film.string()) +
                                " -vf 'select=eq(n\\,5)' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    EXPECT_EQ(frame.exitCode, 0) << frame.output;
    return frame.output;
}

} // namespace

// The page's watermark reaches the film through its workers: a segment recorded with --watermark
// differs from one without it, in the mark's corner only, and two without it are alike.
TEST(Program, ASegmentWorkerDrawsTheWatermarkWhenToldTo) {
    TempFolder data;
    const std::string plain = WorkerFrame(data.path, "plain", false);
    const std::string again = WorkerFrame(data.path, "again", false);
    const std::string marked = WorkerFrame(data.path, "marked", true);
    ASSERT_EQ(plain.size(), 320u * 180u * 3u);
    ASSERT_EQ(again.size(), plain.size());
    ASSERT_EQ(marked.size(), plain.size());
    const auto differing = [](const std::string& a, const std::string& b, int& left, int& right, int& top, int& bottom) {
        int count = 0;
        left = 320, right = -1, top = 180, bottom = -1;
        for (int y = 0; y < 180; ++y) {
            for (int x = 0; x < 320; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 3;
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(static_cast<unsigned char>(a[i + c]) - static_cast<unsigned char>(b[i + c]));
                if (d > 48) {
                    ++count;
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        }
        return count;
    };
    int l = 0, r = 0, t = 0, b = 0;
    EXPECT_EQ(differing(plain, again, l, r, t, b), 0) << "two recordings of one segment are alike";
    const int marks = differing(plain, marked, l, r, t, b);
    EXPECT_GT(marks, 60) << "the watermark is drawn";
    EXPECT_LT(r - l, 320 / 3) << "in a corner: columns " << l << " to " << r;
    EXPECT_LT(b - t, 180 / 2) << "in a corner: rows " << t << " to " << b;
}
