/*
 * Reads slash commands out of a dialogue line's text and records what they ask for in the same
 * entry's parameters. OnPreManuscriptUpdated gets the text through DialogueText, cuts it with
 * SplitWords and hands the words to GetFilters, GetTransitions and GetBehaviours, which look them
 * up in fixed tables. CleanTextFromCommands and TakeCommandWithValue build a text without commands
 * instead. Both directions ask ParseNumber whether the word after a command is its number, so a
 * change there affects what is stored and what is shown alike.
 */
#include "manuscript/ReplaceBlitShader.h"

#include "engine/Log.h"

#include <charconv>
#include <limits>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

// Compares whole words, so "/fadeinbl" does not match "/fadeinb". The pointer leads into the table
// passed in and is null when no entry matches.
const ReplaceBlitShader::Command* FindCommand(const std::vector<ReplaceBlitShader::Command>& table, std::string_view word) {
    for (const auto& c : table) {
        if (word == c.word) return &c;
    }
    return nullptr;
}

const ReplaceBlitShader::Behaviour* FindBehaviour(std::string_view word) {
    for (const auto& b : ReplaceBlitShader::BehaviourCommands()) {
        if (word == b.word) return &b;
    }
    return nullptr;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

// Table order decides which filter wins when a line names several: for "/bloom /vignette"
// GetFilters lists "/vignette" first, and OnPreManuscriptUpdated stores that one.
const std::vector<ReplaceBlitShader::Command>& ReplaceBlitShader::FilterCommands() {
    static const std::vector<Command> table = {{"/normal", 0}, {"/old", 2},   {"/retro", 3},    {"/vignette", 7},
                                               {"/bloom", 5},  {"/blur", 4}, {"/seventies", 6}};
    return table;
}

const std::vector<ReplaceBlitShader::Command>& ReplaceBlitShader::TransitionCommands() {
    // FadeInBlack 2, FadeInWhite 4, FadeOutBlack 1, FadeOutWhite 3, FadeOutPixel 5, FadeInPixel 6,
    // FadeInBlur 8, FadeOutBlur 7.
    static const std::vector<Command> table = {{"/fadeinb", 2},  {"/fadeinw", 4}, {"/fadeoutb", 1},  {"/fadeoutw", 3},
                                               {"/fadeoutp", 5}, {"/fadeinp", 6}, {"/fadeinbl", 8}, {"/fadeoutbl", 7}};
    return table;
}

const std::vector<ReplaceBlitShader::Behaviour>& ReplaceBlitShader::BehaviourCommands() {
    static const std::vector<Behaviour> table = {{"/setfov", "SetFov"}, {"/setstarttime", "SetStartTime"}};
    return table;
}

// Keeps what lies between two spaces when it is not empty. For "a  b" the ends found are 1, 2 and
// 4: "a" is kept, the empty piece at 2 is dropped, "b" is kept, and start becomes 5, past the
// size, which ends the loop.
std::vector<std::string> ReplaceBlitShader::SplitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::optional<double> ReplaceBlitShader::ParseNumber(std::string_view word) {
    std::string_view t = Trim(word);
    // std::from_chars does not accept a leading plus sign, so one is taken off here: "+2.5" gives
    // 2.5, while "++2.5" is refused by the next test.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.front() == '+') return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    // The whole word has to be used up, so "2.5x" is no number. "1e999" is out of range and sets
    // ec; "inf" and "nan", which from_chars does parse, fail the finite test.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<float> ReplaceBlitShader::ParseFloat(std::string_view word) {
    const std::optional<double> value = ParseNumber(word);
    // Tested while still a double, because converting a value beyond the float range is undefined
    // behaviour; "1e39" gives nullopt.
    if (!value || std::fabs(*value) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*value);
}

// Empties words in place and joins them afterwards. A filter takes no number, so "/old 5" keeps
// the 5, while "/fadeinb 2 Hi" loses two words and gives two spaces followed by "Hi ".
std::string ReplaceBlitShader::CleanTextFromCommands(std::string_view text) {
    std::vector<std::string> words = SplitWords(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.empty() || word.front() != '/') continue;
        if (FindCommand(FilterCommands(), word)) {
            words[i].clear();
        } else if (FindCommand(TransitionCommands(), word) || FindBehaviour(word)) {
            words[i].clear();
            if (i + 1 < words.size() && ParseNumber(words[i + 1])) {
                words[i + 1].clear();
                ++i;
            }
        }
    }
    std::string result;
    for (const std::string& word : words) {
        result += word;
        result += ' ';
    }
    return result;
}

std::vector<engine::Json> ReplaceBlitShader::GetFilters(const std::vector<std::string>& words) {
    std::vector<engine::Json> found;
    for (const Command& c : FilterCommands()) {
        for (const std::string& word : words) {
            if (word == c.word) found.push_back(engine::Json{{"name", c.word}, {"id", c.id}});
        }
    }
    return found;
}

std::vector<engine::Json> ReplaceBlitShader::GetTransitions(const std::vector<std::string>& words) {
    std::vector<engine::Json> found;
    for (const Command& c : TransitionCommands()) {
        // The direction is read from the command's spelling, so a word added to the table needs
        // "out" in it exactly when it is an outgoing transition.
        const bool out = std::strstr(c.word, "out") != nullptr;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i] != c.word) continue;
            double value = 1.0;
            if (i + 1 < words.size()) value = ParseNumber(words[i + 1]).value_or(1.0);
            found.push_back(engine::Json{{"name", c.word}, {"id", c.id}, {"value", value}, {"type", out ? "out" : "in"}});
        }
    }
    return found;
}

std::vector<engine::Json> ReplaceBlitShader::GetBehaviours(const std::vector<std::string>& words) {
    std::vector<engine::Json> found;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Behaviour* b = FindBehaviour(words[i]);
        if (!b) continue;
        std::string value = "1.0";
        // The value stays text. Words are split at spaces only, so a tab or line break can still
        // cling to the number; Trim takes it off.
        if (i + 1 < words.size() && ParseNumber(words[i + 1])) value = std::string(Trim(words[i + 1]));
        found.push_back(engine::Json{{"EffectName", b->name}, {"EffectValue", value}});
    }
    return found;
}

// Works on offsets into the text, so the spacing of what remains is kept. Unlike SplitWords it
// ends a word at tabs and line breaks too. "Hi /settime 2.5 you" gives the value 2.5 and a text of
// "Hi", three spaces and "you".
ReplaceBlitShader::TakenCommand ReplaceBlitShader::TakeCommandWithValue(std::string_view text, std::string_view command) {
    struct Word {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Word> words;
    for (std::size_t i = 0; i < text.size();) {
        if (IsWhite(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !IsWhite(text[j])) ++j;
        words.push_back({i, j});
        i = j;
    }
    TakenCommand taken;
    std::vector<bool> remove(words.size(), false);
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (text.substr(words[k].begin, words[k].end - words[k].begin) != command) continue;
        remove[k] = true;
        // A later occurrence is removed without its number: "/settime 1 /settime 2" gives the
        // value 1 and leaves the 2 in the text.
        if (taken.found) continue;
        taken.found = true;
        if (k + 1 < words.size()) {
            taken.hasNextWord = true;
            taken.value = ParseNumber(text.substr(words[k + 1].begin, words[k + 1].end - words[k + 1].begin));
            if (taken.value) remove[k + 1] = true;
        }
    }
    std::string result(text);
    // Runs from the last word to the first, so an erase does not shift the offsets of words still
    // to be handled.
    for (std::size_t k = words.size(); k-- > 0;) {
        if (remove[k]) result.erase(words[k].begin, words[k].end - words[k].begin);
    }
    taken.text = std::move(result);
    return taken;
}

// Tests presence and kind at each level before going deeper, so a malformed entry gives null. The
// pointer leads into the packet's JSON and is good only while that string stays unchanged.
const std::string* ReplaceBlitShader::DialogueText(const UpdatePacket& packet) {
    if (packet.PacketType != UpdatePacketType::Update || !packet.JSONToken) return nullptr;
    const engine::Json& entry = *packet.JSONToken;
    if (!entry.is_object()) return nullptr;
    auto type = entry.find("type");
    auto parameters = entry.find("parameters");
    if (type == entry.end() || !type->is_string() || *type != "dialogue") return nullptr;
    if (parameters == entry.end() || !parameters->is_object()) return nullptr;
    auto textObject = parameters->find("text");
    if (textObject == parameters->end() || !textObject->is_object()) return nullptr;
    auto text = textObject->find("text");
    if (text == textObject->end() || !text->is_string()) return nullptr;
    const std::string& value = text->get_ref<const std::string&>();
    return value.empty() ? nullptr : &value;
}

void ReplaceBlitShader::OnPreManuscriptUpdated(Manuscript* /*manuscript*/, const UpdatePacketPtr& packet) {
    if (!packet) return;
    const std::string* text = DialogueText(*packet);
    if (!text) return;
    const std::vector<std::string> words = SplitWords(*text);
    engine::Json& parameters = (*packet->JSONToken)["parameters"];

    const std::vector<engine::Json> filters = GetFilters(words);
    if (!filters.empty()) parameters["filter"] = filters.front();

    const std::vector<engine::Json> transitions = GetTransitions(words);
    bool hasIn = false;
    bool hasOut = false;
    // The first in table order wins for each direction: "/fadeinw 2 /fadeinb 3" stores "/fadeinb"
    // with the value 3 as inTransition.
    for (const engine::Json& t : transitions) {
        const bool out = t["type"] == "out";
        if (out && !hasOut) {
            parameters["outTransition"] = t;
            hasOut = true;
        } else if (!out && !hasIn) {
            parameters["inTransition"] = t;
            hasIn = true;
        }
    }

    // Behaviours follow the text: once their words are deleted they stop acting.
    const std::vector<engine::Json> behaviours = GetBehaviours(words);
    for (const engine::Json& b : behaviours) {
        engine::Log::Info("lookupName: " + b["EffectName"].get<std::string>());
        engine::Log::Info("value: " + b["EffectValue"].get<std::string>());
    }
    if (!behaviours.empty() || parameters.contains("effectsName")) {
        parameters["effectsName"] = engine::Json(behaviours);
    }
}

void ReplaceBlitShader::OnPostManuscriptUpdated(Manuscript* /*manuscript*/, const UpdatePacketPtr& /*packet*/) {}

} // namespace qv
