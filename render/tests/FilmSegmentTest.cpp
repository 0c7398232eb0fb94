// How a film is split into segments and how many it gets, and the worker processes watched by
// FilmSegmentWorkers: frames counted from their "frames N" lines, and a worker that fails, makes
// too few frames, hangs or cannot start failing the whole recording with its reason while the
// others are killed. The workers here are small shell scripts standing in for the program.
#include "render/FilmSegment.h"
#include "render/FilmSegmentWorkers.h"
#include "render/FilmWorkerStandbys.h"
#include "render/LinuxRecorder.h"
#include "host/files/FilePaths.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;
using State = FilmSegmentWorkers::State;

// Checks the arithmetic that cuts a film into segments, then runs real processes under
// FilmSegmentWorkers and FilmWorkerStandbys. Tests of running workers build jobs with Job, hand
// them to Start and poll until the state leaves Running; a pid file per worker lets Alive tell
// whether the process is gone. The standby tests fill a pool with scripts that wait on their input
// for one line, which is their job. The pre-roll step, the recorder's settings and the cache path
// are shared by the whole process, so tests that set them also clear them.
TEST(FilmSegment, SplitsOnKeyFramesIntoContiguousSegmentsThatCoverTheFilm) {
    struct Case {
        int frames, parts;
        std::vector<std::pair<int, int>> expected; // first, count
    };
    // Key frames come every 10 frames and are shared out whole, the earlier segments taking the
    // extra ones. 386 frames have 39 key frames, 13 for each of 3 segments, so 130, 130 and the
    // 126 left; 100 frames in 4 parts share 10 key frames as 3, 3, 2 and 2.
    const Case cases[] = {
        {386, 3, {{0, 130}, {130, 130}, {260, 126}}},
        {386, 1, {{0, 386}}},
        {100, 4, {{0, 30}, {30, 30}, {60, 20}, {80, 20}}},
        {25, 8, {{0, 10}, {10, 10}, {20, 5}}}, // no more segments than key frames
        {7, 3, {{0, 7}}},
        {0, 3, {}},
        {1000, 99, {}}, // checked below: at most MAX_SEGMENTS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames in " + std::to_string(c.parts));
        const std::vector<FilmSegment> segments = FilmSegment::Split(c.frames, c.parts, 10);
        int next = 0;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            // A segment has to begin where the one before it ended, so next is both the expected
            // start and, after the loop, the sum of the frames. A film of 0 frames has no segments
            // and leaves it at 0.
            EXPECT_EQ(segments[i].first, next);
            EXPECT_EQ(segments[i].first % 10, 0) << "a segment starts on a key frame";
            EXPECT_GT(segments[i].count, 0);
            EXPECT_EQ(segments[i].last, i + 1 == segments.size());
            next += segments[i].count;
        }
        EXPECT_EQ(next, c.frames);
        // The row asking for 99 parts has an empty expected list, because it is judged by its
        // number of segments instead.
        if (c.parts <= FilmSegment::MAX_SEGMENTS) {
            std::vector<std::pair<int, int>> got;
            for (const FilmSegment& s : segments) got.emplace_back(s.first, s.count);
            EXPECT_EQ(got, c.expected);
        } else {
            EXPECT_EQ(segments.size(), static_cast<std::size_t>(FilmSegment::MAX_SEGMENTS));
        }
    }
}

TEST(FilmSegment, AShortFilmOrASmallMachineRecordsInOnePiece) {
    // The values fit the smaller of two quotients, rounded down and never below 1: 386 / 60 gives
    // 6 by the length, while 15 cores / 2 gives 7 for 5000 frames, whose length alone would allow
    // 83.
    EXPECT_EQ(FilmSegment::ChooseCount(100, 15), 1) << "too short to pay for the processes";
    EXPECT_EQ(FilmSegment::ChooseCount(119, 15), 1) << "under two segments' worth";
    EXPECT_EQ(FilmSegment::ChooseCount(120, 15), 2) << "120 frames and more go to segments";
    EXPECT_EQ(FilmSegment::ChooseCount(5000, 2), 1) << "too few cores";
    EXPECT_EQ(FilmSegment::ChooseCount(386, 15), 6) << "by the length: 60 frames or more each";
    EXPECT_EQ(FilmSegment::ChooseCount(5000, 15), 7) << "by the cores: two render threads each";
    EXPECT_EQ(FilmSegment::ChooseCount(100000, 256), FilmSegment::MAX_SEGMENTS);
    // The values fit twice the cores divided by the segments, rounded down and held to the number
    // of cores: 30 / 7 gives 4, 30 / 3 gives 10, 30 / 1 is cut to 15 and 16 / 16 gives 1.
    EXPECT_EQ(FilmSegment::RenderThreadsFor(7, 15), 4);
    EXPECT_EQ(FilmSegment::RenderThreadsFor(3, 15), 10);
    EXPECT_EQ(FilmSegment::RenderThreadsFor(1, 15), 15) << "one piece: every core, no more";
    EXPECT_EQ(FilmSegment::RenderThreadsFor(16, 8), 1);
}

// A film is its length times 30 frames, rounded up: rounding down would drop the last frame and
// the tail of the last sound.
TEST(FilmSegment, AFilmHasItsLengthInFramesRoundedUp) {
    // At 30 frames a second, 33 ms is 0.99 of a frame and gives 1, 34 ms is 1.02 and gives 2, and
    // 15866 ms is 475.98 and gives 476.
    const struct {
        int ms;
        int frames;
    } cases[] = {{0, 0}, {1, 1}, {33, 1}, {34, 2}, {1000, 30}, {1001, 31}, {15866, 476}, {111000, 3330}};
    for (const auto& c : cases) EXPECT_EQ(LinuxRecorder::FramesFor(c.ms), c.frames) << c.ms << " ms";
}

TEST(FilmSegment, APreRollStepRunsInsteadOfARenderUntilItClearsItself) {
    int stepped = 0;
    EXPECT_FALSE(FilmSegment::RunPreRollFrame());
    // The step outlives this statement and holds a reference to the local stepped, so it must be
    // cleared before the test returns. It is cleared from inside its own call, so RunPreRollFrame
    // has to cope with its function being replaced while it runs.
    FilmSegment::SetPreRollStep([&stepped] {
        if (++stepped == 3) FilmSegment::SetPreRollStep(nullptr);
    });
    while (FilmSegment::RunPreRollFrame()) {
    }
    EXPECT_EQ(stepped, 3);
    EXPECT_FALSE(FilmSegment::RunPreRollFrame());
}

class Workers : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs apart, and remove_all clears what
        // a run with the same id may have left.
        folder = fs::temp_directory_path() / ("qv-film-workers-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A stand-in worker: the script's text run by /bin/sh, its pid written to a file of its own.
    FilmSegmentWorkers::Job Job(const std::string& name, const std::string& script, int frames) {
        FilmSegmentWorkers::Job job;
        const std::string pidFile = (folder / (name + ".pid")).string();
        // The shell expands $$ to its own pid and writes it before the script proper begins. A
        // script that then uses exec keeps that pid for the new program, so Alive watches the
        // sleep itself and not a parent shell.
        job.arguments = {"/bin/sh", "-c", "echo $$ > '" + pidFile + "'; " + script};
        job.environment = {"QV_WORKER_NAME=" + name};
        job.logPath = (folder / (name + ".log")).string();
        job.frames = frames;
        return job;
    }

    // Signal 0 delivers nothing and just asks whether the pid exists. An ended child counts as
    // existing until its parent has waited for it, so false after a kill means that it was reaped
    // too. A missing or empty pid file also gives false, and a pid of 0 or less is refused because
    // kill would take it for a group of processes.
    bool Alive(const std::string& name) const {
        std::ifstream in(folder / (name + ".pid"));
        pid_t pid = 0;
        if (!(in >> pid) || pid <= 0) return false;
        return ::kill(pid, 0) == 0;
    }

    // Running is returned when the time is up, so a worker that hangs fails the caller's
    // expectation instead of blocking the suite. The reason for a failure comes back from Poll
    // through error.
    State PollUntilOver(FilmSegmentWorkers& workers, std::string& error, double seconds = 20.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        State state = State::Running;
        while ((state = workers.Poll(error)) == State::Running && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return state;
    }

    fs::path folder;
};

TEST_F(Workers, FramesOfEveryWorkerAddUpAndTheirEnvironmentIsGiven) {
    FilmSegmentWorkers workers;
    std::string error;
    std::vector<FilmSegmentWorkers::Job> jobs;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "w" + std::to_string(i);
        // A wrong environment ends the worker with status 9 before it films. The noise line must
        // not count, and the number in a frames line is a running total, so 3 workers that reach
        // 20 make 60 frames, not the sum of the numbers they print.
        jobs.push_back(Job(name,
                           "test \"$QV_WORKER_NAME\" = " + name + " || exit 9; echo noise; "
                           "i=1; while [ $i -le 20 ]; do echo \"frames $i\"; i=$((i+1)); done; echo 'the end' >&2",
                           20));
    }
    ASSERT_TRUE(workers.Start(std::move(jobs), error)) << error;
    EXPECT_EQ(PollUntilOver(workers, error), State::Done) << error;
    EXPECT_EQ(workers.FramesFilmed(), 60);
    std::ifstream log(folder / "w1.log");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "the end") << "standard error goes to the worker's log";
}

TEST_F(Workers, AWorkerThatFailsOrFallsShortFailsTheRecordingAndTheOthersAreKilled) {
    struct Case {
        const char* script;
        const char* reason;
    };
    // Reasons number the segments from 1, and the bad worker is the second job. The rows cover a
    // non-zero exit, whose standard error is quoted, an exit with status 0 after 2 of 5 frames,
    // and death by a signal.
    const Case cases[] = {
        {"echo 'frames 1'; echo 'the manuscript did not open' >&2; exit 1", "segment 2 of 2 failed. (the manuscript did not open)"},
        {"echo 'frames 1'; echo 'frames 2'; exit 0", "segment 2 of 2 made 2 of its 5 frames."},
        {"kill -9 $$", "segment 2 of 2 was ended by signal 9."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        FilmSegmentWorkers workers;
        std::string error;
        std::vector<FilmSegmentWorkers::Job> jobs;
        jobs.push_back(Job("slow", "echo 'frames 1'; sleep 60", 5));
        jobs.push_back(Job("bad", c.script, 5));
        ASSERT_TRUE(workers.Start(std::move(jobs), error)) << error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PollUntilOver(workers, error), State::Failed);
        // The slow worker sleeps for 60 seconds, so a failure within 15 shows that its end was not
        // waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(Alive("slow")) << "the other worker is killed";
    }
}

TEST_F(Workers, TheLastSegmentMayEndAFewFramesOffButNotEmpty) {
    // Against the 5 frames asked for, 3 and 7 are accepted because the last job has toTheEnd set.
    // 0 is refused, even though that script also ends with status 0.
    for (const int made : {3, 5, 7, 0}) {
        SCOPED_TRACE(made);
        FilmSegmentWorkers workers;
        std::string error;
        std::vector<FilmSegmentWorkers::Job> jobs;
        jobs.push_back(Job("first", "echo 'frames 1'; echo 'frames 2'", 2));
        FilmSegmentWorkers::Job last = Job("last", "i=1; while [ $i -le " + std::to_string(made) + " ]; do echo \"frames $i\"; i=$((i+1)); done", 5);
        last.toTheEnd = true;
        jobs.push_back(last);
        ASSERT_TRUE(workers.Start(std::move(jobs), error)) << error;
        EXPECT_EQ(PollUntilOver(workers, error), made > 0 ? State::Done : State::Failed) << error;
        if (made > 0) {
            // With 7 frames made, the last worker still counts as 5, so the total is 2 + 5 = 7;
            // with 3 made it is 2 + 3 = 5.
            EXPECT_EQ(workers.FramesFilmed(), 2 + std::min(made, 5)) << "progress counts no more than the film has";
        } else {
            // The failure kills the first worker, which may not have said its frames by then.
            EXPECT_LE(workers.FramesFilmed(), 2);
        }
    }
}

TEST_F(Workers, AWorkerThatStopsMakingFramesIsKilledAfterItsTimeOut) {
    FilmSegmentWorkers workers;
    // The first number bounds the wait for a first frame and the second the gap after one, both in
    // seconds. The hung worker runs into the 0.3 and the silent one into the 0.5; whichever comes
    // first fails the recording and takes the other worker with it.
    workers.SetTimeouts(0.5, 0.3);
    std::string error;
    std::vector<FilmSegmentWorkers::Job> jobs;
    jobs.push_back(Job("hung", "echo 'frames 1'; exec sleep 60", 4));
    jobs.push_back(Job("silent", "exec sleep 60", 4));
    ASSERT_TRUE(workers.Start(std::move(jobs), error)) << error;
    EXPECT_EQ(PollUntilOver(workers, error), State::Failed);
    EXPECT_NE(error.find("stopped making frames"), std::string::npos) << error;
    EXPECT_FALSE(Alive("hung"));
    EXPECT_FALSE(Alive("silent"));
}

// A worker may take long to start (its program and graphics driver load), but once it films, a
// worker that goes quiet has stopped.
TEST_F(Workers, TheStartTimeOutHoldsBeforeTheFirstFrameAndTheFrameTimeOutAfterIt) {
    {
        FilmSegmentWorkers workers;
        // The worker is quiet for 1 second, longer than the 0.3 allowed between frames but well
        // within the 10 allowed for starting.
        workers.SetTimeouts(10.0, 0.3);
        std::string error;
        std::vector<FilmSegmentWorkers::Job> jobs;
        jobs.push_back(Job("slow", "sleep 1; echo 'frames 1'; echo 'frames 2'", 2));
        ASSERT_TRUE(workers.Start(std::move(jobs), error)) << error;
        EXPECT_EQ(PollUntilOver(workers, error), State::Done) << "a quiet start within the start's time-out: " << error;
    }
    {
        FilmSegmentWorkers workers;
        // Polling gives up after 20 seconds, so the 60 allowed for starting cannot be what ends
        // this worker.
        workers.SetTimeouts(60.0, 0.3);
        std::string error;
        std::vector<FilmSegmentWorkers::Job> jobs;
        jobs.push_back(Job("hung", "echo 'frames 1'; exec sleep 120", 4));
        ASSERT_TRUE(workers.Start(std::move(jobs), error)) << error;
        EXPECT_EQ(PollUntilOver(workers, error, 20.0), State::Failed) << "quiet after its first frame, it is ended by the frame time-out";
        EXPECT_FALSE(Alive("hung"));
    }
}

TEST_F(Workers, DroppingTheWorkersKillsThem) {
    {
        FilmSegmentWorkers workers;
        std::string error;
        std::vector<FilmSegmentWorkers::Job> jobs;
        jobs.push_back(Job("left", "exec sleep 60", 1));
        ASSERT_TRUE(workers.Start(std::move(jobs), error)) << error;
        // Start may return before the script has run, so the pid file is awaited for up to 200 x 5
        // ms, one second. Without the wait, Alive could answer false for a worker that has barely
        // begun.
        for (int i = 0; i < 200 && !fs::exists(folder / "left.pid"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(Alive("left"));
    }
    EXPECT_FALSE(Alive("left"));
}

TEST_F(Workers, AProgramThatCannotBeStartedIsAFailureAtOnce) {
    FilmSegmentWorkers workers;
    std::string error;
    std::vector<FilmSegmentWorkers::Job> jobs;
    // This job comes first, so it may already be running when the second one cannot start; Start
    // must not leave it behind when it returns false.
    jobs.push_back(Job("fine", "exec sleep 60", 1));
    FilmSegmentWorkers::Job missing = Job("missing", "", 1);
    // Replacing the arguments drops the shell, so the program itself is what cannot be started.
    missing.arguments = {(folder / "no-such-program").string()};
    jobs.push_back(missing);
    EXPECT_FALSE(workers.Start(std::move(jobs), error));
    EXPECT_NE(error.find("segment 2 could not be started"), std::string::npos) << error;
    EXPECT_FALSE(Alive("fine"));
}

// The recorder's standbys start one a turn, so the editor's first frames do not wait behind them
// all, up to as many as a long film takes.
TEST_F(Workers, TheRecordersStandbysStartOneATurnUpToTheSegmentsOfALongFilm) {
    const fs::path script = folder / "standby.sh";
    // The read blocks until a line or the end of the input comes, which keeps the standby waiting
    // while it has no job.
    std::ofstream(script) << "#!/bin/sh\nread -r job\n";
    fs::permissions(script, fs::perms::owner_all);
    ::setenv(LinuxRecorder::SEGMENTS_SETTING, "3", 1);
    FilePaths::SetTemporaryCachePath(folder.string());
    LinuxRecorder::SetWorkerProgram(script.string());
    // The recorder's settings are static, so a guard undoes them even when an ASSERT returns
    // early. Its destructor runs before TearDown, so the standbys are ended before the folder with
    // their script is removed.
    struct Withdraw {
        ~Withdraw() {
            LinuxRecorder::EndStandbys();
            LinuxRecorder::SetWorkerProgram("");
            FilePaths::SetTemporaryCachePath("");
            ::unsetenv(LinuxRecorder::SEGMENTS_SETTING);
        }
    } withdraw;
    for (int turn = 1; turn <= 3; ++turn) {
        // The argument limits how many standbys one call may start, so the count climbs 1, 2, 3,
        // and the fourth call below leaves it at the 3 segments of the setting.
        LinuxRecorder::PrepareStandbys(1);
        ASSERT_EQ(LinuxRecorder::Standbys().Waiting(), turn) << "turn " << turn;
    }
    LinuxRecorder::PrepareStandbys(1);
    EXPECT_EQ(LinuxRecorder::Standbys().Waiting(), 3) << "no more than the segments of a long film";
    LinuxRecorder::EndStandbys();
    EXPECT_EQ(LinuxRecorder::Standbys().Waiting(), 0);
    LinuxRecorder::PrepareStandbys();
    EXPECT_EQ(LinuxRecorder::Standbys().Waiting(), 3) << "all at once when asked for all";
}

TEST_F(Workers, StandbysTakeTheJobsOfTheirEnvironmentAndTheRestStartAfresh) {
    // A stand-in standby: its pid noted, the job's line kept, two frames filmed.
    const fs::path script = folder / "standby.sh";
    // The pid is appended because several standbys share the file, and the job is stored under the
    // pid so that the two can be paired. A standby whose input ends without a line exits with 3
    // and films nothing.
    std::ofstream(script) << "#!/bin/sh\necho $$ >> \"$QV_TEST_DIR/standby.pids\"\nread -r job || exit 3\n"
                             "printf '%s\\n' \"$job\" > \"$QV_TEST_DIR/job-$$.txt\"\necho 'frames 1'; echo 'frames 2'\n";
    fs::permissions(script, fs::perms::owner_all);
    const std::vector<std::string> environment = {"QV_TEST_DIR=" + folder.string()};
    const auto standbyPids = [&] {
        std::vector<pid_t> pids;
        std::ifstream in(folder / "standby.pids");
        for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
        return pids;
    };
    // The wait lasts up to 1000 x 5 ms, about five seconds, and returns whatever pids have arrived
    // by then, so callers check the number themselves.
    const auto waitForPids = [&](std::size_t count) {
        for (int i = 0; i < 1000 && standbyPids().size() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return standbyPids();
    };

    {
        FilmWorkerStandbys pool;
        // Fill answers with the number of standbys waiting, not the number it started, as the same
        // 2 from the second call shows.
        ASSERT_EQ(pool.Fill(script.string(), 2, environment, (folder / "logs").string()), 2);
        EXPECT_EQ(pool.Fill(script.string(), 2, environment, (folder / "logs").string()), 2) << "a full pool starts no more";
        ASSERT_EQ(waitForPids(2).size(), 2u);

        FilmSegmentWorkers workers;
        std::string error;
        std::vector<FilmSegmentWorkers::Job> jobs;
        for (int i = 0; i < 3; ++i) {
            FilmSegmentWorkers::Job job = Job("w" + std::to_string(i), "echo 'frames 1'; echo 'frames 2'", 2);
            // The rest after the program and its flag reaches a standby as one JSON line, so the
            // blank in a b.mp4 does not split the argument. These arguments replace the ones made
            // by Job, so the first two jobs write no pid file of their own.
            job.arguments = {script.string(), "--film-segment", "--first", std::to_string(2 * i), "--output", "a b.mp4"};
            // Standbys are matched by environment, so this has to equal the list given to Fill.
            job.environment = environment;
            jobs.push_back(job);
        }
        // The third job finds no standby: it is started as always (the script then waits on an
        // input it never gets and ends without a job).
        jobs[2].arguments = {"/bin/sh", "-c", "echo 'frames 1'; echo 'frames 2'"};
        ASSERT_TRUE(workers.Start(std::move(jobs), error, &pool)) << error;
        EXPECT_EQ(PollUntilOver(workers, error), State::Done) << error;
        // Two standbys and one freshly started process make 2 frames each, 6 together.
        EXPECT_EQ(workers.FramesFilmed(), 6);
        EXPECT_EQ(pool.Waiting(), 0);
        const std::vector<pid_t> pids = standbyPids();
        // Still two pids, because the third job ran /bin/sh directly and that script does not
        // write to this file.
        ASSERT_EQ(pids.size(), 2u);
        // A set, so that the check does not depend on which standby took which job.
        std::set<std::string> told;
        for (const pid_t pid : pids) {
            std::ifstream in(folder / ("job-" + std::to_string(pid) + ".txt"));
            std::string line;
            std::getline(in, line);
            told.insert(line);
        }
        EXPECT_EQ(told, (std::set<std::string>{R"(["--first","0","--output","a b.mp4"])", R"(["--first","2","--output","a b.mp4"])"}))
            << "each standby is told its own job's arguments, after the program and its flag";
        const std::vector<std::string> logs = workers.LogPaths();
        ASSERT_EQ(logs.size(), 3u);
        EXPECT_EQ(fs::path(logs[0]).parent_path(), folder / "logs") << "a standby's job is logged in the standby's log";
        EXPECT_EQ(logs[2], (folder / "w2.log").string());
    }

    // A standby of another environment is not taken, and one that died is passed over.
    fs::remove(folder / "standby.pids");
    // The pid file has just been removed, so the waits below count afresh: 1 for the other
    // environment, 2 after the refill and 3 with the last pool.
    FilmWorkerStandbys pool;
    ASSERT_EQ(pool.Fill(script.string(), 1, {"QV_TEST_DIR=" + folder.string(), "OTHER=1"}, (folder / "logs").string()), 1);
    ASSERT_EQ(waitForPids(1).size(), 1u);
    const pid_t other = standbyPids().front();
    EXPECT_FALSE(pool.Take(environment)) << "another environment";
    ASSERT_EQ(pool.Fill(script.string(), 1, environment, (folder / "logs").string()), 1) << "a new environment replaces the old";
    // Signal 0 fails once the old standby is both dead and reaped, which has to be so by the time
    // Fill returns.
    EXPECT_NE(::kill(other, 0), 0) << "the standby of the old environment is ended";
    ASSERT_EQ(waitForPids(2).size(), 2u);
    ::kill(standbyPids().back(), SIGKILL);
    // A signal takes effect a little after the call, so the pause lets the death show before Take
    // looks for a standby.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pool.Take(environment)) << "a standby that died is no standby";
    EXPECT_EQ(pool.Waiting(), 0);

    // The pool's end is its standbys' end.
    {
        FilmWorkerStandbys last;
        ASSERT_EQ(last.Fill(script.string(), 1, environment, (folder / "logs").string()), 1);
        ASSERT_EQ(waitForPids(3).size(), 3u);
    }
    // Pids are appended as the standbys start, so the last one in the file belongs to the pool
    // that has just gone.
    EXPECT_NE(::kill(standbyPids().back(), 0), 0);
}

TEST_F(Workers, AStandbyInheritsOnlyItsInputOutputAndLog) {
    // A listening socket opened as a library would, without close-on-exec, as the page server's is.
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    // The port stays 0, so the system picks a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 4), 0);
    // Linux shows an open socket under /proc as socket:[inode], so the inode is what would give
    // this one away in the standby's list.
    struct stat listened {};
    ASSERT_EQ(::fstat(listening, &listened), 0);

    // The script writes its list under another name and then renames it, so fds.txt never exists
    // half written.
    const fs::path script = folder / "standby.sh";
    // ls lists the shell's own descriptors, the shell's redirection being made in ls's process.
    std::ofstream(script) << "#!/bin/sh\nls -l /proc/$$/fd/ > \"$QV_TEST_DIR/fds.tmp\"\n"
                             "mv \"$QV_TEST_DIR/fds.tmp\" \"$QV_TEST_DIR/fds.txt\"\nread -r job\n";
    fs::permissions(script, fs::perms::owner_all);
    std::string listed;
    {
        FilmWorkerStandbys pool;
        ASSERT_EQ(pool.Fill(script.string(), 1, {"QV_TEST_DIR=" + folder.string()}, (folder / "logs").string()), 1);
        for (int i = 0; i < 1000 && !fs::exists(folder / "fds.txt"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(folder / "fds.txt");
        std::stringstream text;
        text << in.rdbuf();
        listed = text.str();
    }
    ::close(listening);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.find("socket:[" + std::to_string(listened.st_ino) + "]"), std::string::npos) << listed;
    std::istringstream lines(listed);
    std::set<int> numbers;
    for (std::string line; std::getline(lines, line);) {
        // A link's line ends like 0 -> /dev/null, so the number lies between the arrow and the
        // last blank before it. The total that ls prints first has no arrow and is skipped.
        const std::size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        const std::size_t start = line.rfind(' ', arrow - 1) + 1;
        // The shell keeps its script and its own saved descriptors from 10 on; what the
        // parent had open would come below that, under its own numbers.
        const int fd = std::stoi(line.substr(start, arrow - start));
        if (fd < 10) numbers.insert(fd);
    }
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2})) << listed;
}

} // namespace
