/*
 * Tests NativeTTS, which has a device service write a line to a file and then treats that file
 * like any other voice's samples. Three services stand behind the same wrapper interface: the
 * desktop one, the Android one on top of a fake Java class, and a scripted one that gives any
 * answer or none. Their answers come later than the call, so the tests keep the stage running
 * until a wrapper is ready or a job has ended. The list parsing tests need no service.
 */
#include "speech/NativeTTS.h"

#include "VoiceTestSupport.h"
#include "platform/android/AndroidNativeTTSWrapper.h"
#include "platform/desktop/DesktopNativeTTSWrapper.h"
#include "native/CallbackQueue.h"
#include "native/FakeJavaClass.h"
#include "native/Jni.h"
#include "native/MonoWavWriter.h"
#include "speech/PendingAnswer.h"
#include "speech/VoiceInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace qv {
namespace {

using namespace qv::testing;

// The id is the voice name handed to the service, so an id such as "xx-nowhere" is enough to make
// a line fail.
engine::Json DeviceMeta(const std::string& id) {
    return {{"id", id}, {"gender", "female"}, {"language", "en-US"}, {"sampletext", "Hi"}, {"name", id},
            {"checksum", 0}, {"variations", engine::Json::array()}, {"icon", "device.png"}};
}

// A service that answers from a thread of its own with what it is told, or never.
class ScriptedWrapper : public NativeTTSWrapper {
public:
    // In the order of the listener's arguments. Format 1 is reported as PCM32 and 2 as PCM16.
    struct Answer {
        bool success = true;
        std::string path;
        int rate = 16000;
        int format = 2;
        int channels = 1;
    };
    ~ScriptedWrapper() override {
        // Joins the answering threads here, because destroying a thread that is still joinable
        // would end the process.
        for (auto& t : threads_) t.join();
    }
    bool IsInitialized() const override { return true; }
    std::vector<VoiceInfo> ListVoices() const override { return {}; }
    void Speak(const std::string&, const std::string&, const std::string&, CompletedListener listener) override {
        if (!answer) return; // never answers
        // Takes copies of the answer and the listener: Speak returns at once, and the test may
        // replace the answer for its next case while the thread is still running.
        threads_.emplace_back([a = *answer, listener] { listener(a.success, a.path, a.rate, a.format, a.channels); });
    }
    // Empty means the service stays silent. Set it before the line is requested, as Speak reads it
    // at the time of the call.
    std::optional<Answer> answer;

private:
    std::vector<std::thread> threads_;
};

std::shared_ptr<DesktopNativeTTSWrapper> ReadyDevice(VoiceStage& stage) {
    auto wrapper = std::make_shared<DesktopNativeTTSWrapper>();
    EXPECT_FALSE(wrapper->IsInitialized()); // a device service reports ready later
    // Readiness arrives while the stage runs, so simply waiting in this thread would not do. After
    // 5 seconds the helper records a failure but still returns the wrapper.
    EXPECT_TRUE(stage.RunUntil([&] { return wrapper->IsInitialized(); }, 5.0));
    return wrapper;
}

TEST(DeviceVoiceTest, VoiceInfoFromTheDevicesJson) {
    const VoiceInfo full(engine::Json{{"name", "en-us"}, {"language", "en-US"}, {"engine", "espeak-ng"}, {"gender", "male"}});
    // The device's list has no separate id, so the name serves as both voice id and display name.
    EXPECT_EQ(full.voiceId(), "en-us");
    EXPECT_EQ(full.niceName(), "en-us");
    EXPECT_EQ(full.language(), "en-US");
    EXPECT_EQ(full.engineName(), "espeak-ng");
    EXPECT_EQ(full.gender(), "male");
    // A name of the wrong type is treated like a missing one and gives an empty id. A missing
    // gender becomes "neutral".
    const VoiceInfo bare(engine::Json{{"name", 7}});
    EXPECT_EQ(bare.voiceId(), "");
    EXPECT_EQ(bare.language(), "");
    EXPECT_EQ(bare.gender(), "neutral");
    const VoiceInfo cloud("id1", "fr-FR", "female", "Claire");
    EXPECT_EQ(cloud.niceName(), "Claire");
    EXPECT_EQ(cloud.engineName(), "");
}

TEST(DeviceVoiceTest, TheDevicesVoiceListAsJson) {
    struct Case {
        const char* json;
        std::vector<std::string> voices; // id|name|language|engine|gender
    };
    const std::vector<Case> cases = {
        {R"([{"name":"sv-se-x-lfs","language":"sv-SE","engine":"com.device.tts","gender":"female"}])",
         {"sv-se-x-lfs|sv-se-x-lfs|sv-SE|com.device.tts|female"}},
        {R"([{"name":"a","language":"en"},{"language":"fr-FR","engine":"e","gender":"male"}])",
         {"a|a|en||neutral", "||fr-FR|e|male"}},
        {R"([{"name":1,"gender":null}, "text"])", {"||||neutral", "||||neutral"}},
        {"[]", {}},
        {R"({"name":"not a list"})", {}},
        {"[{", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        // A bad entry keeps its place as a blank voice, so the number and text entries still give
        // two results. Input that is not a list, or not JSON, gives none.
        for (const VoiceInfo& v : NativeTTSWrapper::ParseVoiceJSON(c.json)) {
            found.push_back(v.voiceId() + "|" + v.niceName() + "|" + v.language() + "|" + v.engineName() + "|" + v.gender());
        }
        EXPECT_EQ(found, c.voices) << c.json;
    }
    // Five entries more than the limit, all of them valid, so that only the cap can shorten the
    // result. The comma goes before every entry but the first.
    std::string many = "[";
    for (std::size_t i = 0; i < NativeTTSWrapper::MAX_VOICES + 5; ++i) many += std::string(i ? "," : "") + R"({"name":"v"})";
    EXPECT_EQ(NativeTTSWrapper::ParseVoiceJSON(many + "]").size(), NativeTTSWrapper::MAX_VOICES);
}

TEST(DeviceVoiceTest, APhonesLineIsTheWavItsJavaHelperWrote) {
    // The callback queue and the remembered Java class are shared by the whole process, so both
    // are reset before the test and again after it. Being declared first, this scope is destroyed
    // last, when the stage, the wrapper and the helper variable are gone.
    struct JavaScope {
        JavaScope() {
            native::CallbackQueue::Shared().Clear();
            native::CallbackQueue::Shared().DrainOnEngineMainThread();
            AndroidNativeTTSWrapper::ForgetJavaClass();
        }
        ~JavaScope() {
            native::Jni::UnregisterClass(AndroidNativeTTSWrapper::TTS_CLASS);
            AndroidNativeTTSWrapper::ForgetJavaClass();
            native::CallbackQueue::Shared().SetWakeUp(nullptr);
            native::CallbackQueue::Shared().Clear();
        }
    } scope;
    auto helper = std::make_shared<native::FakeJavaClass>(AndroidNativeTTSWrapper::TTS_CLASS);
    // The second argument is the listener for readiness. It is called from a Java thread, so the
    // wrapper becomes ready some time after its construction, as the wait below expects.
    helper->Constructor(AndroidNativeTTSWrapper::CONSTRUCTOR_SIGNATURE, [&helper](const std::vector<native::JavaValue>& args) {
        auto listener = args[1].Object();
        helper->RunOnJavaThread([listener] { listener->Call("onInit", "(Z)V", {true}); });
        return native::JavaObjectRef(helper->Prototype());
    });
    std::vector<std::string> written;
    // The arguments are voice, text, folder and listener, in that order. The method returns before
    // the sound exists; onCompleted follows once the file has been written.
    helper->Prototype()->Method("speak", AndroidNativeTTSWrapper::SPEAK_SIGNATURE,
                                [&helper, &written](const std::vector<native::JavaValue>& args) {
        auto listener = args[3].Object();
        const std::string path = args[2].String() + "/device-line.wav";
        written.push_back(path);
        helper->RunOnJavaThread([listener, path] {
            std::vector<int16_t> tone(11025);
            // 11025 samples at 22050 Hz last half a second, the length checked on the clip. A step
            // of 0.125 radians a sample is a tone of about 439 Hz, and its peak of 8000 is about a
            // quarter of full scale.
            for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.125));
            const bool ok = native::MonoWavWriter::Write(path, 22050, tone);
            // The three numbers are rate, format and channel count. They are wrapped in int32_t
            // because the signature asks for three Java ints.
            listener->Call("onCompleted", "(ZLjava/lang/String;III)V", {ok, path, int32_t{22050}, int32_t{2}, int32_t{1}});
        });
        return native::JavaValue();
    });
    // Has to come before the wrapper is created, since the wrapper looks the class up by its name.
    native::Jni::RegisterClass(helper);
    {
        VoiceStage stage;
        TwoPhonemeMicrophone microphone;
        auto wrapper = std::make_shared<AndroidNativeTTSWrapper>();
        ASSERT_TRUE(stage.RunUntil([&] { return wrapper->IsInitialized(); }, 5.0));
        auto voice = std::make_shared<NativeTTS>(DeviceMeta("sv-se-x-lfs"), nullptr, wrapper);
        const JobResult result = stage.Speak(voice, "Hej, hur mår du?");
        helper->JoinJavaThreads();

        const auto calls = helper->Prototype()->CallsOf("speak");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[0].String(), "sv-se-x-lfs");
        EXPECT_EQ(calls[0].args[1].String(), "Hej, hur mår du?");
        EXPECT_EQ(fs::path(calls[0].args[2].String()), stage.dir.Cache()) << "the temporary cache folder";
        ASSERT_EQ(result.calls, 1);
        ASSERT_NE(result.clip, nullptr);
        EXPECT_NEAR(result.clip->Length(), 0.5f, 0.05f);
        EXPECT_GT(Rms(result.Samples()), 0.05);
        EXPECT_EQ(voice->TTSVoiceSamplerate(), 22050);
        EXPECT_EQ(voice->SampleFormat(), TTSSampleFormat::PCM16);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_FALSE(fs::exists(written[0])) << "the helper's file is removed after the effect";
    }
    // Waits once more after the stage and the wrapper have gone, so that no Java thread is left
    // running when the scope unregisters the class.
    helper->JoinJavaThreads();
}

TEST(DeviceVoiceTest, TheWrapperListsTheDevicesVoicesOnceReady) {
    VoiceStage stage;
    auto wrapper = ReadyDevice(stage);
    const auto voices = wrapper->ListVoices();
    ASSERT_GT(voices.size(), 10u);
    // Searches by id, so the order of the device's list does not matter.
    const auto us = std::find_if(voices.begin(), voices.end(), [](const VoiceInfo& v) { return v.voiceId() == "en-us"; });
    ASSERT_NE(us, voices.end());
    EXPECT_EQ(us->language(), "en-US");
    EXPECT_EQ(us->engineName(), "espeak-ng");
}

TEST(DeviceVoiceTest, ALineBecomesAClipWithLipSyncAndTheServicesFileIsRemoved) {
    VoiceStage stage;
    TwoPhonemeMicrophone microphone;
    auto voice = std::make_shared<NativeTTS>(DeviceMeta("en-us"), nullptr, ReadyDevice(stage));
    EXPECT_EQ(voice->EngineType(), TTSEngineType::NativeTTS);
    const JobResult result = stage.Speak(voice, "The device speaks this line.");
    ASSERT_EQ(result.calls, 1);
    ASSERT_NE(result.clip, nullptr);
    EXPECT_EQ(result.clip->Frequency(), 44100);
    EXPECT_GT(result.clip->Length(), 1.0f);
    EXPECT_GT(Rms(result.Samples()), 0.02);
    ASSERT_NE(result.channels, nullptr);
    EXPECT_EQ(result.channels->size(), 7u);
    EXPECT_GT(KeyCount(result.channels), 7u * 10u);
    EXPECT_EQ(voice->SampleFormat(), TTSSampleFormat::PCM16);
    // The voice goes on reporting the service's rate, although the clip made from the line has
    // 44100 Hz.
    EXPECT_EQ(voice->TTSVoiceSamplerate(), 22050);
    // The analysis ran on the effect output (44100 Hz), and the service's own file is gone too.
    ASSERT_EQ(microphone.analysed.size(), 1u);
    EXPECT_EQ(fs::path(microphone.analysed[0]).parent_path(), stage.dir.Cache());
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
    // The voice still holds the path after the job; it is the file behind it that has been
    // removed.
    EXPECT_FALSE(fs::exists(voice->GetSampleDataPath()));
}

TEST(DeviceVoiceTest, AFailedOrSilentLineNeverCarriesAnEarlierLinesResults) {
    VoiceStage stage;
    TwoPhonemeMicrophone microphone;
    auto device = ReadyDevice(stage);
    auto voice = std::make_shared<NativeTTS>(DeviceMeta("en-us"), nullptr, device);
    // This first line has to succeed with channels, or the later checks for null would prove
    // nothing about old results being cleared.
    ASSERT_NE(stage.Speak(voice, "First line.").channels, nullptr);

    // The analysis finds nothing: a clip without channels.
    microphone.findNothing = true;
    const JobResult silent = stage.Speak(voice, "Second line.");
    EXPECT_NE(silent.clip, nullptr);
    EXPECT_EQ(silent.channels, nullptr);
    // The voice's own animation data must be cleared too, not just left out of the result, as this
    // voice had channels from the first line.
    EXPECT_EQ(voice->GetAnimationData(), nullptr);

    // The service fails: no path, no clip.
    auto failing = std::make_shared<NativeTTS>(DeviceMeta("xx-nowhere"), nullptr, device);
    const JobResult failed = stage.Speak(failing, "Third line.");
    EXPECT_EQ(failed.clip, nullptr);
    EXPECT_EQ(failing->GetSampleDataPath(), "");
}

TEST(DeviceVoiceTest, TheReportedFormatAndAMissingAnswer) {
    VoiceStage stage;
    auto wrapper = std::make_shared<ScriptedWrapper>();
    NativeTTS voice(DeviceMeta("scripted"), nullptr, wrapper);
    const fs::path file = stage.dir.Cache() / "line.raw";
    // The content does not matter, because GenerateTTS only passes the path and the format on. The
    // file merely has to exist.
    WriteBytes(file, Bytes(64, 0));

    struct Case {
        std::optional<ScriptedWrapper::Answer> answer;
        std::optional<TTSGenerateStatus> status; // none: the routine gives up
        TTSSampleFormat format;
    };
    // The order counts: one voice goes through all the cases, so the two failures come after
    // successes and show that the earlier path is cleared.
    const std::vector<Case> cases = {
        {ScriptedWrapper::Answer{true, file.string(), 16000, 1, 2}, TTSGenerateStatus::Success, TTSSampleFormat::PCM32},
        {ScriptedWrapper::Answer{true, file.string(), 16000, 2, 1}, TTSGenerateStatus::Success, TTSSampleFormat::PCM16},
        {ScriptedWrapper::Answer{false, "", 0, 0, 0}, TTSGenerateStatus::Error, TTSSampleFormat::PCM16},
        {std::nullopt, TTSGenerateStatus::Error, TTSSampleFormat::PCM16},
    };
    const double saved = VoiceCallbackTimeout::Seconds;
    // Must stay below the 5 seconds that Run allows, so that the silent case ends through the
    // voice's own limit and not the stage's.
    VoiceCallbackTimeout::Seconds = 0.3;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        wrapper->answer = cases[i].answer;
        std::optional<TTSGenerateStatus> status;
        auto line = std::make_shared<TTSLine>();
        EXPECT_TRUE(stage.Run(voice.GenerateTTS("x", "", line, [&](TTSGenerateStatus s) { status = s; }), 5.0)) << i;
        EXPECT_EQ(status, cases[i].status) << i;
        if (cases[i].status == TTSGenerateStatus::Success) {
            EXPECT_EQ(voice.SampleFormat(), cases[i].format) << i;
            // The line receives the format as well as the voice, and both have to agree. A fresh
            // line is made for each case.
            EXPECT_EQ(line->sampleFormat, cases[i].format) << i;
            EXPECT_EQ(voice.GetSampleDataPath(), file.string()) << i;
        } else {
            EXPECT_EQ(voice.GetSampleDataPath(), "") << i;
            EXPECT_EQ(line->sampleDataPath, "") << i;
        }
    }
    // The loop only uses checks that carry on after a failure, so this line is reached even when a
    // case goes wrong.
    VoiceCallbackTimeout::Seconds = saved;
}

// Covers the whole job, where the case above stops at GenerateTTS: the limit must also end the
// job, with exactly one callback and neither clip nor channels.
TEST(DeviceVoiceTest, AServiceThatNeverAnswersEndsTheJobAsAnError) {
    VoiceStage stage;
    auto wrapper = std::make_shared<ScriptedWrapper>(); // no answer
    auto voice = std::make_shared<NativeTTS>(DeviceMeta("silent"), nullptr, wrapper);
    const double saved = VoiceCallbackTimeout::Seconds;
    VoiceCallbackTimeout::Seconds = 0.3;
    const JobResult result = stage.Speak(voice, "Is anyone there?");
    VoiceCallbackTimeout::Seconds = saved;
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.clip, nullptr);
    EXPECT_EQ(result.channels, nullptr);
}

} // namespace
} // namespace qv
