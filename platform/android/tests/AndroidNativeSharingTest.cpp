/*
 * Checks how sharing calls go out to Java and how their answers find the way back. Each call
 * passes a request id as its last Java argument and waits; the answer comes as JSON through the
 * hub's OnResolved and completes the call whose id it names. The tests play the Java side by
 * reading the id from the fake's recorded calls and answering through the hub. They also cover
 * unreadable answers, a missing class, a missing hub and a stop while calls wait.
 */
#include "platform/android/AndroidNativeSharing.h"

#include "engine/Json.h"
#include "host/events/ApplicationEventHandler.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "native/FakeJavaClass.h"
#include "native/Jni.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using native::FakeJavaClass;
using native::JavaValue;

// The JSON is kept parsed, so the tests compare fields and not the formatting of the text.
struct Outcome {
    FileHandlerStatus status;
    engine::Json json;
    bool operator==(const Outcome&) const = default;
};

// Gives each test a published hub and a registered fake bridge. The fake methods have no
// behaviour: they record their calls and answer nothing, so a call stays pending until the test
// ends it.
class SharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationEventServiceProvider::ProvideApplicationEventService(&hub);
        bridge = std::make_shared<FakeJavaClass>(AndroidNativeSharing::MEDIA_CLASS);
        // The two image methods take four arguments: the activity is the third and the request id
        // the last.
        for (const char* method : {"SaveImageAsset", "ShareImageAsset"}) {
            bridge->StaticMethod(method, "(Ljava/lang/String;Ljava/lang/String;Landroid/app/Activity;Ljava/lang/String;)V");
        }
        bridge->StaticMethod("ShareVideoAsset", "(Ljava/lang/String;Ljava/lang/String;Landroid/app/Activity;Ljava/lang/String;)V");
        // The two methods that save a video or a text take one string more, which moves the
        // activity to index 3 and the request id to index 4.
        bridge->StaticMethod("SaveVideoAsset", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Landroid/app/Activity;Ljava/lang/String;)V");
        bridge->StaticMethod("SaveTextAsset", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Landroid/app/Activity;Ljava/lang/String;)V");
        native::Jni::RegisterClass(bridge);
    }
    void TearDown() override {
        // The waiting calls are static state, so one left over here would be counted in the next
        // test.
        EXPECT_EQ(AndroidNativeSharing::Pending(), 0u);
        native::Jni::UnregisterClass(AndroidNativeSharing::MEDIA_CLASS);
        // The hub is a member and dies with the fixture, so its pointer must not stay published.
        ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
    }
    // The completion writes through a reference, so the vector must outlive the pending call.
    AndroidNativeSharing::Completion Into(std::vector<Outcome>& outcomes) {
        return [&outcomes](FileHandlerStatus status, const std::string& json) { outcomes.push_back({status, engine::Json::parse(json)}); };
    }
    ApplicationEventHandler hub;
    std::shared_ptr<FakeJavaClass> bridge;
};

// All three calls stay pending because nobody answers them, which also lets the end of the test
// see how a stop treats waiting calls.
TEST_F(SharingTest, EachCallReachesItsJavaMethodWithItsArgumentsInOrder) {
    std::vector<Outcome> outcomes;
    AndroidNativeSharing::ShareText("Come and see", "Quorvane Invitation", Into(outcomes));
    AndroidNativeSharing::SaveVideo("/films/a.mp4", "video/mp4", "A film", Into(outcomes));
    AndroidNativeSharing::ShareImage("/caps/b.png", "image/png", Into(outcomes));
    const auto text = bridge->CallsOf("SaveTextAsset");
    ASSERT_EQ(text.size(), 1u);
    ASSERT_EQ(text[0].args.size(), 5u);
    EXPECT_EQ(text[0].args[0].String(), "Come and see");
    EXPECT_EQ(text[0].args[1].String(), "Quorvane Invitation");
    EXPECT_EQ(text[0].args[2].String(), "text/plain");
    EXPECT_TRUE(text[0].args[3].IsNull()) << "no activity off the phone";
    const std::string textId = text[0].args[4].String();
    const auto video = bridge->CallsOf("SaveVideoAsset");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].args[2].String(), "A film");
    EXPECT_NE(video[0].args[4].String(), textId) << "every call has its own request id";
    EXPECT_EQ(AndroidNativeSharing::Pending(), 3u);
    EXPECT_TRUE(outcomes.empty());
    // The program stops: what still waits fails.
    AndroidNativeSharing::FailPending("stopping");
    // All three completions run before FailPending returns, each with the given text as its
    // message.
    ASSERT_EQ(outcomes.size(), 3u);
    for (const Outcome& o : outcomes) EXPECT_EQ(o.json["message"], "stopping");
}

// The request id the Java layer was given with the last call of a method.
std::string RequestId(const FakeJavaClass& bridge, const std::string& method) {
    const auto calls = bridge.CallsOf(method);
    // The id is the last argument in every signature here, so back() finds it whether a method
    // takes four or five. Without a call the result is empty.
    return calls.empty() ? std::string() : calls.back().args.back().String();
}

// Puts the id that ties an answer to its call into the JSON. The answer is taken by value, so
// adding the id leaves the caller's object alone.
std::string Answer(engine::Json answer, const std::string& requestId) {
    answer["requestId"] = requestId;
    return answer.dump();
}

// The calls are made in the order a, b, c and answered in the order b, c, a, so matching by age
// would complete the wrong one.
TEST_F(SharingTest, EachAnswerCompletesTheCallItNamesWhateverTheOrder) {
    std::vector<Outcome> first, second, third;
    AndroidNativeSharing::ShareVideo("/a.mp4", "video/mp4", Into(first));
    AndroidNativeSharing::SaveImage("/b.png", "image/png", Into(second));
    AndroidNativeSharing::ShareImage("/c.png", "image/png", Into(third));
    const std::string a = RequestId(*bridge, "ShareVideoAsset"), b = RequestId(*bridge, "SaveImageAsset"),
                      c = RequestId(*bridge, "ShareImageAsset");
    hub.OnResolved(Answer({{"status", "success"}, {"extra", 7}}, b));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(first.empty()) << "the answer names the second call, not the oldest";
    EXPECT_TRUE(third.empty());
    // What Java sent is kept, the unknown field extra included; message and activityType are added
    // to it.
    EXPECT_EQ(second[0], (Outcome{FileHandlerStatus::Success, {{"status", "success"}, {"extra", 7}, {"requestId", b},
                                                               {"message", "Image successfully saved"}, {"activityType", "SaveImage"}}}));
    hub.OnResolved(Answer({{"reason", "user"}}, c));
    ASSERT_EQ(third.size(), 1u);
    // An answer without a status counts as a failure: status "error" and the message "Cancelled"
    // are added beside the reason Java gave.
    EXPECT_EQ(third[0], (Outcome{FileHandlerStatus::Failure,
                                 {{"reason", "user"}, {"requestId", c}, {"status", "error"}, {"message", "Cancelled"}}}));
    // Only the first call still waits here, so a repeated id that fell through to another call
    // would show in first.
    hub.OnResolved(Answer({{"status", "success"}}, b));
    EXPECT_TRUE(first.empty()) << "an answer for a call already completed completes no other";
    // A readable object without an id is ignored, unlike unreadable text, which ends the oldest
    // wait.
    hub.OnResolved(R"({"status":"success"})");
    EXPECT_TRUE(first.empty()) << "an answer naming no call completes none";
    hub.OnResolved(Answer({{"status", "success"}}, a));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].json["activityType"], "ShareVideo");
    EXPECT_EQ(AndroidNativeSharing::Pending(), 0u);
    // Five answers were sent, yet each of the three calls was completed once.
    EXPECT_EQ(first.size() + second.size() + third.size(), 3u);
}

// Such text can name no call, so it is charged to the oldest one waiting. "not json" ends the
// ShareText call; "[1,2]" is valid JSON but an array, not an object, and ends the SaveImage call.
TEST_F(SharingTest, ANonObjectAnswerEndsTheWaitWithAFailure) {
    std::vector<Outcome> outcomes;
    AndroidNativeSharing::ShareText("hi", "s", Into(outcomes));
    std::vector<Outcome> later;
    AndroidNativeSharing::SaveImage("/a.png", "image/png", Into(later));
    for (const char* unreadable : {"not json", "[1,2]"}) hub.OnResolved(unreadable);
    ASSERT_EQ(outcomes.size(), 1u) << "it ends the oldest wait";
    ASSERT_EQ(later.size(), 1u) << "and the next unreadable answer the next one";
    EXPECT_EQ(later[0].status, FileHandlerStatus::Failure);
    EXPECT_EQ(outcomes[0].status, FileHandlerStatus::Failure);
    EXPECT_EQ(outcomes[0].json["status"], "error");
    EXPECT_EQ(AndroidNativeSharing::Pending(), 0u);
}

// Removes one need at a time: first the Java class is gone while the hub is there, then the class
// is back and the hub is withdrawn.
TEST_F(SharingTest, WithoutTheJavaLayerOrTheHubEveryCallFailsAtOnce) {
    std::vector<Outcome> outcomes;
    native::Jni::UnregisterClass(AndroidNativeSharing::MEDIA_CLASS);
    AndroidNativeSharing::ShareText("hi", "s", Into(outcomes));
    native::Jni::RegisterClass(bridge);
    ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
    AndroidNativeSharing::SaveImage("/a.png", "image/png", Into(outcomes));
    ASSERT_EQ(outcomes.size(), 2u);
    for (const Outcome& o : outcomes) EXPECT_EQ(o.status, FileHandlerStatus::Failure);
    EXPECT_EQ(AndroidNativeSharing::Pending(), 0u);
    // Without a hub no answer could come back, and the empty list shows that Java was not even
    // asked.
    EXPECT_TRUE(bridge->CallsOf("SaveImageAsset").empty());
}

TEST_F(SharingTest, ACallThatFailsAtOnceLeavesNoSubscriptionBehind) {
    std::vector<Outcome> outcomes;
    native::Jni::UnregisterClass(AndroidNativeSharing::MEDIA_CLASS);
    // The count is taken beforehand and not assumed to be 0, so the check holds whatever else has
    // subscribed.
    const std::size_t before = hub.RecievedOnResolved().HandlerCount();
    AndroidNativeSharing::ShareText("hi", "s", Into(outcomes));
    // Makes sure that the call has already failed, as the handler count means nothing while a call
    // still waits.
    ASSERT_EQ(outcomes.size(), 1u);
    // A subscription left on this hub would be taken for one on the next hub that comes at its address.
    EXPECT_EQ(hub.RecievedOnResolved().HandlerCount(), before);
}

} // namespace
} // namespace qv
