/*
 * Feeds dialogue text with slash commands to the handler that runs before a manuscript update, and
 * checks the parameters it writes into the packet. Most tests call it directly with a packet and
 * no manuscript; the text helpers it offers are tested on their own with tables of input and
 * expected result. The last test subscribes it to the events of an open manuscript, queues an edit
 * and reads the saved document, so it covers the whole path from packet to file.
 */
#include "manuscript/ReplaceBlitShader.h"

#include "TimelineTestKit.h"
#include "manuscript/ManuscriptEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::test {
namespace {

// Takes the parameters by value because the text is written into them, replacing any text the
// caller passed. The caller's own object stays as it was.
UpdatePacketPtr DialogueUpdate(const std::string& text, engine::Json parameters = engine::Json::object()) {
    parameters["text"] = {{"text", text}};
    auto entry = std::make_shared<engine::Json>(engine::Json{{"type", "dialogue"}, {"parameters", parameters}});
    return std::make_shared<UpdatePacket>(entry, 1, false, UpdatePacketType::Update, std::nullopt, nullptr);
}

engine::Json AfterPre(const std::string& text, engine::Json parameters = engine::Json::object()) {
    UpdatePacketPtr packet = DialogueUpdate(text, std::move(parameters));
    // The handler edits the packet's JSON in place, so the result is read from the same token that
    // went in.
    ReplaceBlitShader().OnPreManuscriptUpdated(nullptr, packet);
    return (*packet->JSONToken)["parameters"];
}

// Words are split at spaces only, and each one is followed by a single space. A command, and the
// number after it if it takes one, becomes an empty word that keeps its space: "Hello /setfov 40"
// gives "Hello " and two more spaces. Runs of spaces in the input shrink to one. Names must match
// exactly and in lower case, so "/OLD" and "/old," stay, as does "/old" joined to a word by a tab.
TEST(SlashCommandTest, StrippedTextKeepsOneSpacePerWord) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Hi /old there", "Hi  there "},
        {"Hi   there", "Hi there "},
        {"/fadeinw 2.5 Hello", "  Hello "},
        {"Hello /fadeinb soon", "Hello  soon "},
        {"Hello /setfov 40", "Hello   "},
        {"Hello /setstarttime", "Hello  "},
        {"/OLD /old, /unknown", "/OLD /old, /unknown "},
        {"tab\t/old stays", "tab\t/old stays "},
        {"/blur /fadeoutbl -1e1 x", "   x "},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ReplaceBlitShader::CleanTextFromCommands(text), expected) << text;
}

// The word has to be a number from end to end: "4B" gives nothing rather than 4. Spaces around it
// and one leading sign are accepted.
TEST(SlashCommandTest, NumbersParseOnlyWhole) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"2.5", 2.5}, {" 4 ", 4.0}, {"+3", 3.0}, {"-0.5", -0.5}, {"1e2", 100.0},
        {"4B", std::nullopt}, {"", std::nullopt}, {"soon", std::nullopt}, {"++1", std::nullopt}};
    for (const auto& [word, expected] : cases) EXPECT_EQ(ReplaceBlitShader::ParseNumber(word), expected) << word;
}

// A line gets at most one filter, one transition in and one out. The order of the handler's table
// decides between several, not the order in the text, so "/old" wins over "/retro" on either side
// of it. A transition without a number behind it gets the value 1.0, as "/fadeinb soon" shows.
TEST(SlashCommandTest, FiltersAndTransitionsGoIntoTheUpdatedLine) {
    struct Case {
        std::string text;
        engine::Json filter;        // null: no member
        engine::Json inTransition;  // null: no member
        engine::Json outTransition; // null: no member
    };
    const engine::Json none;
    const std::vector<Case> cases = {
        {"Hello /old then /retro", {{"name", "/old"}, {"id", 2}}, none, none},
        {"Hello /retro then /old", {{"name", "/old"}, {"id", 2}}, none, none},
        {"Bye /fadeoutb", none, none, {{"name", "/fadeoutb"}, {"id", 1}, {"value", 1.0}, {"type", "out"}}},
        {"/fadeinw 2.5 Hi", none, {{"name", "/fadeinw"}, {"id", 4}, {"value", 2.5}, {"type", "in"}}, none},
        {"/fadeinb soon", none, {{"name", "/fadeinb"}, {"id", 2}, {"value", 1.0}, {"type", "in"}}, none},
        // Table order: "/fadeinb" is searched before "/fadeinbl", "/fadeoutp" before "/fadeoutbl".
        {"/fadeinbl 3 /fadeinb 2 /fadeoutbl /fadeoutp 0.5", none,
         {{"name", "/fadeinb"}, {"id", 2}, {"value", 2.0}, {"type", "in"}},
         {{"name", "/fadeoutp"}, {"id", 5}, {"value", 0.5}, {"type", "out"}}},
        {"/seventies /vignette", {{"name", "/vignette"}, {"id", 7}}, none, none},
        {"/Old plain", none, none, none},
    };
    for (const Case& c : cases) {
        const engine::Json p = AfterPre(c.text);
        // An absent member is read as null, so one comparison covers both the absent and the
        // present case.
        EXPECT_EQ(p.contains("filter") ? p["filter"] : none, c.filter) << c.text;
        EXPECT_EQ(p.contains("inTransition") ? p["inTransition"] : none, c.inTransition) << c.text;
        EXPECT_EQ(p.contains("outTransition") ? p["outTransition"] : none, c.outTransition) << c.text;
        // None of these lines has a behaviour command, and the member must not be added just to
        // hold an empty list.
        EXPECT_FALSE(p.contains("effectsName")) << c.text;
    }
}

// A filter set earlier outlives an edit whose text names none; only a new command replaces it.
TEST(SlashCommandTest, MembersWithoutACommandStay) {
    const engine::Json kept = {{"name", "/retro"}, {"id", 3}};
    const engine::Json p = AfterPre("no commands now", {{"filter", kept}});
    EXPECT_EQ(p["filter"], kept);
    // Serialised member order is what the page and the document see.
    const engine::Json q = AfterPre("/fadeoutw 2");
    // Comparing the written text also fixes the order of the members and the form 2.0, which
    // comparing objects might let pass.
    EXPECT_EQ(q["outTransition"].dump(), R"({"name":"/fadeoutw","id":3,"value":2.0,"type":"out"})");
}

TEST(SlashCommandTest, OnlyUpdatesOfDialogueLinesWithTextAreTouched) {
    auto check = [](engine::Json entry, UpdatePacketType type) {
        // The token is a copy, so the untouched entry remains to compare with after the handler
        // has run.
        auto token = std::make_shared<engine::Json>(entry);
        auto packet = std::make_shared<UpdatePacket>(token, 0, false, type, std::nullopt, nullptr);
        ReplaceBlitShader().OnPreManuscriptUpdated(nullptr, packet);
        EXPECT_EQ(*token, entry) << entry.dump();
    };
    const engine::Json line = {{"type", "dialogue"}, {"parameters", {{"text", {{"text", "/old"}}}}}};
    // The same line would get a filter as an update; as an added entry it is left alone.
    check(line, UpdatePacketType::Add);
    check({{"type", "sound"}, {"parameters", {{"text", {{"text", "/old"}}}}}}, UpdatePacketType::Update);
    // Here the text is a plain string where the handler expects an object with a text member. The
    // cases below go on with an empty text, a number, no parameters and an entry that is not an
    // object.
    check({{"type", "dialogue"}, {"parameters", {{"text", "/old"}}}}, UpdatePacketType::Update);
    check({{"type", "dialogue"}, {"parameters", {{"text", {{"text", ""}}}}}}, UpdatePacketType::Update);
    check({{"type", "dialogue"}, {"parameters", {{"text", {{"text", 5}}}}}}, UpdatePacketType::Update);
    check({{"type", "dialogue"}}, UpdatePacketType::Update);
    check(engine::Json::array(), UpdatePacketType::Update);
    // A null packet, and below it a packet without JSON, must be passed over without being
    // dereferenced.
    ReplaceBlitShader().OnPreManuscriptUpdated(nullptr, nullptr);
    ReplaceBlitShader().OnPreManuscriptUpdated(
        nullptr, std::make_shared<UpdatePacket>(nullptr, 0, false, UpdatePacketType::Update, std::nullopt, nullptr));
}

// The value is carried as the text that was typed, "40" and not 40. If no number follows the
// command, "1.0" is used, as for "/setfov x".
TEST(SlashCommandTest, BehavioursFollowTheText) {
    const std::vector<std::pair<std::string, engine::Json>> cases = {
        {"Look /setfov 40", {{{"EffectName", "SetFov"}, {"EffectValue", "40"}}}},
        {"Wait /setstarttime", {{{"EffectName", "SetStartTime"}, {"EffectValue", "1.0"}}}},
        {"/setstarttime 0.3 and /setfov x", {{{"EffectName", "SetStartTime"}, {"EffectValue", "0.3"}},
                                             {{"EffectName", "SetFov"}, {"EffectValue", "1.0"}}}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(AfterPre(text)["effectsName"], expected) << text;
    // Deleting the words stops the behaviour.
    const engine::Json p = AfterPre("plain again", {{"effectsName", cases[0].second}});
    EXPECT_EQ(p["effectsName"], engine::Json::array());
}

// The number is taken only from directly behind the command, so the 4 in "Room 4B" and the 50
// before "/transparent" stay. Spaces on both sides are left in place, which explains the double
// ones. With "4 /settime 4 /settime 9" the first command gives the value; the second is removed
// too, but its 9 stays in the text. A word that merely begins with the command, such as
// "/settimer", does not count.
TEST(SlashCommandTest, ACommandWithAValueIsTakenAtItsPosition) {
    struct Case {
        std::string text, command, rest;
        bool found;
        std::optional<double> value;
    };
    const std::vector<Case> cases = {
        {"Room 4B /settime 4", "/settime", "Room 4B  ", true, 4.0},
        {"Hello /settime 2.5", "/settime", "Hello  ", true, 2.5},
        {"Hello /settime soon", "/settime", "Hello  soon", true, std::nullopt},
        {"4 /settime 4 /settime 9", "/settime", "4    9", true, 4.0},
        {"Hello /settime", "/settime", "Hello ", true, std::nullopt},
        {"/settimer 3", "/settime", "/settimer 3", false, std::nullopt},
        {"50 /transparent 50", "/transparent", "50  ", true, 50.0},
    };
    for (const Case& c : cases) {
        const auto taken = ReplaceBlitShader::TakeCommandWithValue(c.text, c.command);
        EXPECT_EQ(taken.text, c.rest) << c.text;
        EXPECT_EQ(taken.found, c.found) << c.text;
        EXPECT_EQ(taken.value, c.value) << c.text;
    }
}

// Adds nothing to the timeline fixture; it gives the queue test a suite name of its own beside the
// plain tests.
class SlashCommandQueueTest : public TimelineWorld {};

// A behaviour command once replaced the line by an effect instruction; the line now stays whole.
TEST_F(SlashCommandQueueTest, AnUpdatedLineKeepsEveryMemberAndCarriesItsBehaviour) {
    ManuscriptEvents* events = scene.CreateObject("events")->AddComponent<ManuscriptEvents>();
    events->Initialize();
    ReplaceBlitShader commands;
    // The events object is handed the address of a local, which ends before the fixture's scene
    // does; hence the Unsubscribe at the end.
    events->Subscribe(&commands);

    engine::Json line = Entry("dialogue", "L", 100, "11111111-2222-3333-4444-555555555555");
    line["parameters"]["text"] = {{"text", "Hi"}};
    line["parameters"]["isRecorded"] = true;
    line["parameters"]["playRecording"] = true;
    // The line is the second entry, so the packet below addresses it with index 1.
    Manuscript* m = Open({Entry("scene", "S", 100), line}, 0, events);

    engine::Json edited = line;
    edited["parameters"]["text"]["text"] = "Look here /setfov 40 /old";
    bool completed = false;
    // The callback stores the result itself, so a refused edit leaves completed false and fails
    // the assertion after the loop.
    m->AddPacketToQueue(std::make_shared<UpdatePacket>(std::make_shared<engine::Json>(edited), 1, false,
                                                       UpdatePacketType::Update, PacketArgs{{"forceUpdate", false}},
                                                       [&](bool ok, const engine::Json&, Manuscript*) { completed = ok; }));
    for (int i = 0; i < 30 && !completed; ++i) stepper.Step(1);
    ASSERT_TRUE(completed);
    // Gives the manuscript further frames after the answer before its saved document and queue are
    // read.
    for (int i = 0; i < 10; ++i) stepper.Step(1);

    const engine::Json saved = SavedDocument()["contents"]["instructions"];
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1]["type"], "dialogue");
    const engine::Json& p = saved[1]["parameters"];
    // The saved text keeps its commands; what they mean is stored beside it in filter and
    // effectsName, so a later edit can find them again.
    EXPECT_EQ(p["text"]["text"], "Look here /setfov 40 /old");
    EXPECT_EQ(p["isRecorded"], true);
    EXPECT_EQ(p["playRecording"], true);
    EXPECT_EQ(p["GUID"], "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(p["filter"], (engine::Json{{"name", "/old"}, {"id", 2}}));
    EXPECT_EQ(p["effectsName"], (engine::Json{{{"EffectName", "SetFov"}, {"EffectValue", "40"}}}));
    EXPECT_EQ(m->QueuedPacketCount(), 0u);
    EXPECT_EQ(TreeNames(*m), (std::vector<std::string>{"S", "L"}));
    events->Unsubscribe(&commands);
}

} // namespace
} // namespace qv::test
