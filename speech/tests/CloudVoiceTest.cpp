/*
 * Runs the cloud client over real HTTP against a CloudPeer on this machine. PeerSettings points
 * the shared MerlaTTS configuration at the peer, a voice then requests its line, and the tests
 * compare what the peer saw with the file, clip or status that came out. GenerateTTS alone leaves
 * the downloaded file to be inspected, whereas Speak takes the line through to a clip and removes
 * the download. Since the configuration is static, each test that sets it also clears it.
 */
#include "speech/CloudTTS.h"

#include "CloudPeer.h"
#include "VoiceTestSupport.h"
#include "speech/MACManager.h"
#include "speech/MerlaTTS.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace qv::testing;

// Shared by the peer and, by default, the client, so signatures agree unless a case passes another
// key.
const std::string kKey = "k3yOfTheLoopbackPeer0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";

// Points the service at the peer over plain HTTP for the test's lifetime.
struct PeerSettings {
    explicit PeerSettings(const CloudPeer& peer, std::string key = kKey, double timeout = 10.0) {
        MerlaTTS::Configure({peer.Host(), peer.Host(), false, std::move(key), timeout});
    }
    // Declare this after the peer, so that the settings are cleared before the peer's port closes.
    ~PeerSettings() { MerlaTTS::Configure({}); }
};

// The id is what the service receives as the speaker, and it also goes into the cache key.
std::shared_ptr<CloudTTS> CloudVoice(const std::string& id = "speaker-7") {
    engine::Json meta = {{"id", id}, {"gender", "male"}, {"language", "en-GB"}, {"name", "Leo(Merla)"},
                         {"checksum", 0}, {"variations", engine::Json::array()}, {"icon", "cloud.png"}};
    return CloudTTS::Create(CloudTTSProvider::Merla, meta, nullptr);
}

TEST(CloudVoiceTest, SignaturesFollowTheServicesRule) {
    // RFC 2202, case 2.
    EXPECT_EQ(MACManager::HMACSha1("Jefe", "what do ya want for nothing?"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    // Two bytes need one padding character and four bytes need two, so both padding lengths are
    // covered.
    EXPECT_EQ(MACManager::Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(MACManager::Base64Encode("foob"), "Zm9vYg==");
    // The escapes use lower-case hex digits, and the exact comparison here pins that down.
    EXPECT_EQ(MACManager::UrlEscape("a+b/c=9"), "a%2bb%2fc%3d9");
    EXPECT_EQ(MACManager::appendUrl("http://h/p", "1", "x"), "http://h/p?msgpad=1&md=x");
    EXPECT_EQ(MACManager::appendUrl("http://h/p?a=b", "1", "x"), "http://h/p?a=b&msgpad=1&md=x");

    // Only the first 255 characters of a long address enter the digest; all of it is sent.
    const std::string longUrl = "http://h/" + std::string(300, 'p');
    // The address has 9 + 300 = 309 characters, so its last 54 stay out of the digest. The time is
    // passed in, which makes the result repeatable.
    const std::string signedUrl = MACManager::getEncryptUrl(longUrl, "key", 1700000000123);
    EXPECT_EQ(signedUrl, longUrl + "?msgpad=1700000000123&md=" +
                             MACManager::UrlEscape(CloudPeer::Digest("key", longUrl.substr(0, 255) + "1700000000123")));
    // Guards the unit: a clock in seconds would give a value about a thousand times too small.
    const std::int64_t now = MACManager::CurrentTimeMillis();
    EXPECT_GT(now, 1700000000000);
}

TEST(CloudVoiceTest, TheClientAgainstTheLoopbackPeer) {
    struct Case {
        const char* what;
        CloudPeer::Mode mode;
        std::string key;
        double timeout;
        bool speaks;
    };
    const std::vector<Case> cases = {
        {"signature accepted", CloudPeer::Mode::Normal, kKey, 10.0, true},
        {"wrong key refused", CloudPeer::Mode::Normal, "AnotherKeyThatThePeerDoesNotKnow0123456789abcdefghijklmnopqrstuv", 10.0, false},
        {"slow peer times out", CloudPeer::Mode::Slow, kKey, 0.5, false},
        {"malformed answer", CloudPeer::Mode::Malformed, kKey, 10.0, false},
        {"error answer", CloudPeer::Mode::Failing, kKey, 10.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceStage stage;
        TwoPhonemeMicrophone microphone;
        CloudPeer peer(kKey);
        peer.mode = c.mode;
        // Built anew for each case, after the peer whose port it needs and before the voice makes
        // its request.
        PeerSettings settings(peer, c.key, c.timeout);
        auto voice = CloudVoice();
        std::optional<TTSGenerateStatus> status;
        auto line = std::make_shared<TTSLine>();
        ASSERT_TRUE(stage.Run(voice->GenerateTTS("Hello from the cloud.", "", line, [&](TTSGenerateStatus s) { status = s; })));
        // One request even in the failing cases: the client does not retry. The slow peer counts
        // before it sleeps, so its request is seen although the client has given up after 0.5
        // seconds.
        EXPECT_EQ(peer.synthesisRequests, 1);
        EXPECT_EQ(peer.refused, c.key == kKey ? 0 : 1);
        ASSERT_TRUE(status.has_value());
        if (!c.speaks) {
            EXPECT_EQ(*status, TTSGenerateStatus::Error);
            // A failed line must leave an empty path, so that nobody goes on to open a file that
            // isn't there.
            EXPECT_EQ(voice->GetSampleDataPath(), "");
            // Nothing of a failed answer stays in the temporary folder.
            EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
            continue;
        }
        EXPECT_EQ(*status, TTSGenerateStatus::Success);
        // The body is compared as sent: the spaces are %20, not a plus sign, and the full stop
        // stays as it is.
        EXPECT_EQ(peer.LastBody(), "speaker=speaker-7&text=Hello%20from%20the%20cloud.&format=wav&sampling-rate=22000");
        EXPECT_EQ(voice->SampleFormat(), TTSSampleFormat::PCM16);
        EXPECT_EQ(voice->TTSVoiceSamplerate(), 22000);
        EXPECT_EQ(voice->TTSVoiceChannels(), 1);
        // Measures the download itself, before any effect, hence the peer's 22000 Hz here and
        // 44100 Hz for the clip in the next test.
        const WavStats stats = StatsOf(voice->GetSampleDataPath());
        EXPECT_EQ(fs::path(voice->GetSampleDataPath()).parent_path(), stage.dir.Cache());
        EXPECT_EQ(stats.rate, 22000);
        EXPECT_EQ(stats.bits, 16);
        EXPECT_GT(stats.seconds, 0.8);
        EXPECT_GT(stats.rms, 0.02);
    }
}

TEST(CloudVoiceTest, ALineBecomesAClipWithLipSyncAndTheDownloadGoes) {
    VoiceStage stage;
    TwoPhonemeMicrophone microphone;
    CloudPeer peer(kKey);
    PeerSettings settings(peer);
    auto voice = CloudVoice();
    EXPECT_EQ(voice->EngineType(), TTSEngineType::CloudTTS);
    const JobResult result = stage.Speak(voice, "A line from far away.");
    ASSERT_NE(result.clip, nullptr);
    EXPECT_EQ(result.clip->Frequency(), 44100);
    EXPECT_GT(Rms(result.Samples()), 0.02);
    ASSERT_NE(result.channels, nullptr);
    EXPECT_EQ(result.channels->size(), 7u);
    EXPECT_GT(KeyCount(result.channels), 7u * 10u);
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
}

TEST(CloudVoiceTest, ALinesCacheFolderServesTheSameTextAgain) {
    VoiceStage stage;
    TwoPhonemeMicrophone microphone;
    CloudPeer peer(kKey);
    PeerSettings settings(peer);
    auto voice = CloudVoice();
    const fs::path cache = stage.dir.Root() / "line-cache";
    // Names both files of an entry, the .wav and the .json beside it, and is made from the text
    // and the voice id.
    const std::string key = CloudTTS::CacheKey("Cached words.", "speaker-7");

    ASSERT_NE(stage.Speak(voice, "Cached words.", cache.string()).clip, nullptr);
    EXPECT_EQ(peer.synthesisRequests, 1);
    // The counter has to stay at 1 while a clip still comes out, which shows that the folder
    // supplied the audio.
    ASSERT_NE(stage.Speak(voice, "Cached words.", cache.string()).clip, nullptr);
    EXPECT_EQ(peer.synthesisRequests, 1); // served from the folder
    EXPECT_TRUE(fs::exists(cache / (key + ".wav")));
    EXPECT_EQ(engine::Json::parse(ReadBytes(cache / (key + ".json"))),
              engine::Json::parse(R"({"audioFormat":2,"channels":1,"sampleRate":22000})"));

    // A changed line replaces the entry.
    ASSERT_NE(stage.Speak(voice, "Other words.", cache.string()).clip, nullptr);
    EXPECT_EQ(peer.synthesisRequests, 2);
    const std::string otherKey = CloudTTS::CacheKey("Other words.", "speaker-7");
    auto files = SpeechTempDir::FilesIn(cache);
    // A directory lists its files in no particular order; sorted, .json comes before .wav.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<fs::path>{cache / (otherKey + ".json"), cache / (otherKey + ".wav")}));

    // Without a folder: a request every time and nothing left behind.
    ASSERT_NE(stage.Speak(voice, "Other words.").clip, nullptr);
    ASSERT_NE(stage.Speak(voice, "Other words.").clip, nullptr);
    // One request for each of the two texts with the folder, plus two without it. The folder still
    // holds "Other words.", but a line spoken without a folder does not look there.
    EXPECT_EQ(peer.synthesisRequests, 4);
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
}

TEST(CloudVoiceTest, TheVoiceListAndItsGenders) {
    VoiceStage stage;
    CloudPeer peer(kKey);
    peer.listBody = R"({"fonts":[
        {"id":"a","name":"Ann","gender":"F","lang":"en-GB"},
        {"id":"b","name":"Bob","gender":"M","lang":"en-US"},
        {"id":"c","name":"Cy","gender":"m","lang":"fr-FR"},
        {"id":"d","name":"","gender":"f","lang":"de"},
        {"id":"e","name":"Eve","lang":"sv"}]})";
    PeerSettings settings(peer);
    std::vector<VoiceInfo> voices;
    // ListVoices only prepares a routine; the callback gets its list once the stage has run it.
    auto listing = CloudTTS::ListVoices(CloudTTSProvider::Merla, [&](std::vector<VoiceInfo> v) { voices = std::move(v); });
    ASSERT_TRUE(listing.has_value());
    ASSERT_TRUE(stage.Run(std::move(*listing)));
    EXPECT_EQ(peer.refused, 0);
    ASSERT_EQ(voices.size(), 5u);
    // Only a capital "M" gives male. The small "m" and the missing gender both come out as female.
    const std::vector<std::string> genders = {"female", "male", "female", "female", "female"};
    for (std::size_t i = 0; i < voices.size(); ++i) EXPECT_EQ(voices[i].gender(), genders[i]) << i;
    EXPECT_EQ(voices[1].voiceId(), "b");
    EXPECT_EQ(voices[1].niceName(), "Bob");
    EXPECT_EQ(voices[1].language(), "en-US");

    // In turn: no JSON at all, no "fonts" member, "fonts" as an object, and an array at the top.
    // Each gives an empty list and no exception.
    for (const char* body : {"not json", R"({"voices":[]})", R"({"fonts":{}})", "[1,2]"}) {
        EXPECT_TRUE(MerlaTTS::ParseVoiceList(body).empty()) << body;
    }
}

TEST(CloudVoiceTest, UnsetSettingsAndProviderNoneGiveNothing) {
    VoiceStage stage;
    MerlaTTS::Configure({});
    EXPECT_EQ(MerlaTTS::MERLA_API_URL(), "");
    // The optional tells a callback that received an empty list from a callback that was never
    // called.
    std::optional<std::vector<VoiceInfo>> voices;
    auto listing = CloudTTS::ListVoices(CloudTTSProvider::Merla, [&](std::vector<VoiceInfo> v) { voices = std::move(v); });
    ASSERT_TRUE(listing.has_value());
    ASSERT_TRUE(stage.Run(std::move(*listing)));
    ASSERT_TRUE(voices.has_value());
    EXPECT_TRUE(voices->empty());
    std::optional<TTSGenerateStatus> status;
    // Without settings the line still ends through its callback, with Error, so a waiting caller
    // is released.
    ASSERT_TRUE(stage.Run(CloudVoice()->GenerateTTS("x", "", std::make_shared<TTSLine>(), [&](auto s) { status = s; })));
    EXPECT_EQ(status, TTSGenerateStatus::Error);

    EXPECT_EQ(CloudTTS::Create(CloudTTSProvider::None, engine::Json::object(), nullptr), nullptr);
    EXPECT_FALSE(CloudTTS::ListVoices(CloudTTSProvider::None, nullptr).has_value());

    // A host setting that would change the address's path is refused.
    MerlaTTS::Configure({"evil.example/x?", "h", true, "k", 1.0});
    EXPECT_EQ(MerlaTTS::MERLA_API_URL(), "");
    // The two hosts are judged separately, so the list address remains usable. With the third
    // setting true it starts with https.
    EXPECT_EQ(MerlaTTS::MERLA_API_LIST_URL(), "https://h/quorvane/merla-voice-quorvane/fonts");
    MerlaTTS::Configure({});
}

} // namespace
} // namespace qv
