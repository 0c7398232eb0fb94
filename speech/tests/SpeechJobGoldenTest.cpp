// What the speech job hands over (the clip's samples, the lip-sync keys made from the phoneme
// timings, the files left on storage) for a table of voices, lines and effects, against a golden
// taken from the job as it was when every step went through files. Whatever road the audio takes
// between synthesis, effect and clip, the results stay the same to the bit.
//
// espeak-ng's output for a line depends on what it spoke before in the process, so the table runs
// in a fresh process of this test program, which speaks nothing else first.
// QV_WRITE_SPEECH_GOLDEN=1 rewrites the golden instead of comparing.
#include "VoiceTestSupport.h"
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "speech/CalyraAndroidTTS.h"
#include "speech/SampleTTS.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <map>
#include <csignal>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv {
namespace {

using namespace qv::testing;

fs::path GoldenPath() { return SpeechFixtures() / "speechjob_golden.txt"; }

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void Add(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    void Add(float f) { Add(std::bit_cast<std::uint32_t>(f)); }
};

std::string Hex(std::uint64_t v) {
    std::ostringstream out;
    out << std::hex << v;
    return out.str();
}

// One line of the golden: the clip, then each channel's name, key count and key hash, then the
// files left behind.
std::string Describe(const JobResult& result, const std::vector<fs::path>& folders) {
    std::ostringstream out;
    if (result.clip == nullptr) {
        out << "clip none";
    } else {
        const auto samples = result.Samples();
        Fnv fnv;
        for (const float s : samples) fnv.Add(s);
        out << "clip " << result.clip->Frequency() << "Hz " << result.clip->Channels() << "ch " << samples.size() << " "
            << Hex(fnv.h);
    }
    if (result.channels == nullptr) {
        out << " | channels none";
    } else {
        for (const auto& channel : *result.channels) {
            Fnv fnv;
            if (const auto* morph = dynamic_cast<const MorphChannel*>(channel.get())) {
                for (const float k : morph->GetKeyframes()) fnv.Add(k);
            } else if (const auto* rotation = dynamic_cast<const RotationChannel*>(channel.get())) {
                for (const auto& k : rotation->GetKeyframes()) {
                    fnv.Add(k.x);
                    fnv.Add(k.y);
                    fnv.Add(k.z);
                }
            }
            out << " | " << channel->GetChannelName() << " " << channel->GetLength() << " " << Hex(fnv.h);
        }
    }
    std::size_t files = 0;
    for (const auto& folder : folders) files += SpeechTempDir::FilesIn(folder).size();
    out << " | files " << files;
    return out.str();
}

struct EffectCase {
    const char* name;
    std::function<std::shared_ptr<VoiceEffect>()> make;
};

const std::vector<EffectCase>& Effects() {
    static const std::vector<EffectCase> effects = {
        {"neutral", [] { return std::make_shared<VoiceEffect>(); }},
        {"pitch-bass-treble", [] { return std::make_shared<VoiceEffect>(-250.0f, 3.0f, -2.0f, 0.0f, std::nullopt, -1.0f); }},
        {"overdrive-echo-gain",
         [] { return std::make_shared<VoiceEffect>(300.0f, 0.0f, 0.0f, 5.0f, std::string("echo 0.8 0.88 60 0.4"), 2.0f); }},
        {"pairs-tempo-highpass",
         [] {
             auto e = std::make_shared<VoiceEffect>();
             e->effects = std::vector<std::string>{"tempo", "1.1", "highpass", "200"};
             return e;
         }},
    };
    return effects;
}

std::map<std::string, std::string> ReadGolden() {
    std::map<std::string, std::string> golden;
    std::ifstream in(GoldenPath());
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) golden[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return golden;
}

constexpr const char* kChildVariable = "QV_SPEECH_GOLDEN_CHILD";

// Runs this one test in a new process of the test program; true when it passed there.
bool PassesInAFreshProcess() {
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SpeechJobGoldenTest.OutputsMatchTheGoldenForEveryVoiceLineAndEffect";
    std::vector<char*> argv = {self.data(), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back(std::string(kChildVariable) + "=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
    // Bounded: the table takes a few seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SpeechJobGoldenTest, OutputsMatchTheGoldenForEveryVoiceLineAndEffect) {
    if (std::getenv(kChildVariable) == nullptr) {
        EXPECT_TRUE(PassesInAFreshProcess()) << "the table differs from the golden (its output is above)";
        return;
    }
    struct VoiceCase {
        const char* name;
        std::string id; // "sample" for the fixture's sample voice
    };
    const std::vector<VoiceCase> voices = {{"calyra-en-us", "voice.calyra.en-us"}, {"calyra-en-gb", "voice.calyra.en-gb"},
                                           {"sample", "sample"}};
    const std::vector<std::string> lines = {
        "Hello there, how are you today?",
        "The little boat drifted slowly across the quiet lake as the evening light faded.",
        "It's 7:45, Mr. O'Neil! Time to go, isn't it?",
    };
    std::map<std::string, std::string> got;
    for (const auto& voiceCase : voices) {
        for (std::size_t l = 0; l < lines.size(); ++l) {
            if (voiceCase.id == "sample" && l > 0) continue; // says its recording whatever the text
            for (const auto& effect : Effects()) {
                const std::string key = std::string(voiceCase.name) + "/" + std::to_string(l) + "/" + effect.name;
                SCOPED_TRACE(key);
                VoiceStage stage;
                std::shared_ptr<TTSVoiceBase> voice;
                if (voiceCase.id == "sample") {
                    const fs::path meta = SpeechFixtures() / "samplevoice" / "sample16.voicemeta";
                    voice = std::make_shared<SampleTTS>(engine::Json::parse(ReadBytes(meta)),
                                                        std::make_shared<NormalFileHandle>(meta),
                                                        ContentLocation::DocumentsPath, TTSEngineType::Sample);
                } else {
                    const engine::Json meta = {{"id", voiceCase.id}, {"engine", "calyra"}, {"name", "Ava"},
                                               {"icon", "icon.png"}, {"variations", engine::Json::array()}};
                    const fs::path path = WriteVoiceFolder(stage.dir.Root() / "voice", meta, {"icon.png"});
                    voice = std::make_shared<CalyraAndroidTTS>(meta, std::make_shared<NormalFileHandle>(path.string()),
                                                               TTSEngineType::Calyra);
                }
                ASSERT_TRUE(voice->Initialize());
                JobResult result;
                stage.tts->TriggerSpeakRequest(voice, effect.make(), lines[l], result.Callback(), nullptr, "");
                ASSERT_TRUE(stage.RunUntil([&] { return result.calls > 0; }));
                stage.stepper.Step(2);
                EXPECT_EQ(result.calls, 1);
                got[key] = Describe(result, {stage.dir.Persistent(), stage.dir.Cache(), FilePaths::TTSSampleDataPath()});
            }
        }
    }
    if (const char* write = std::getenv("QV_WRITE_SPEECH_GOLDEN"); write != nullptr && std::string(write) == "1") {
        std::ofstream out(GoldenPath());
        for (const auto& [key, value] : got) out << key << '\t' << value << '\n';
        GTEST_SKIP() << "golden written: " << GoldenPath();
    }
    const auto golden = ReadGolden();
    ASSERT_EQ(golden.size(), got.size()) << "the golden has another table";
    for (const auto& [key, value] : got) {
        const auto it = golden.find(key);
        ASSERT_NE(it, golden.end()) << key;
        EXPECT_EQ(value, it->second) << key;
    }
}

} // namespace
} // namespace qv
