#pragma once
// The slash commands a user types into a dialogue line: filter words ("/old" ...), transition
// words ("/fadeinb" ...) with an optional number, and behaviour words ("/setfov", "/setstarttime")
// with a number. As an edit-queue subscriber it writes what an updated line's text asks for into
// that line's own parameters before the update is applied; the line itself always stays. The
// static helpers strip the commands from a text that is shown or spoken.
//
// Words are split at spaces only; commands match whole words, letter case included.
#include "manuscript/IManuscriptSubscriber.h"

#include "engine/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class ReplaceBlitShader : public IManuscriptSubscriber {
public:
    struct Command {
        const char* word;
        int id;
    };
    struct Behaviour {
        const char* word;
        const char* name;
    };
    // In search order; ids are the filter and transition type ids.
    static const std::vector<Command>& FilterCommands();
    static const std::vector<Command>& TransitionCommands();
    static const std::vector<Behaviour>& BehaviourCommands();

    // Commands and the numbers that belong to them become empty words; every word, emptied or
    // not, is followed by one space ("Hi /old there" gives "Hi  there ").
    static std::string CleanTextFromCommands(std::string_view text);

    // Runs of spaces count as one separator.
    static std::vector<std::string> SplitWords(std::string_view text);
    // A finite decimal floating-point number once trimmed of white space.
    static std::optional<double> ParseNumber(std::string_view word);
    // The same, and within the range of a float.
    static std::optional<float> ParseFloat(std::string_view word);

    // {"name", "id"}, in table order, not text order.
    static std::vector<engine::Json> GetFilters(const std::vector<std::string>& words);
    // {"name", "id", "value", "type"}: value is the next word's number, else 1.0.
    static std::vector<engine::Json> GetTransitions(const std::vector<std::string>& words);
    // {"EffectName", "EffectValue"}, in text order: value is the next word trimmed when it is a
    // number, else "1.0".
    static std::vector<engine::Json> GetBehaviours(const std::vector<std::string>& words);

    // A command with a number after it ("/settime 2.5"), taken out at its own position: the first
    // occurrence gives the value when the word after it is a number (then removed too), and every
    // word equal to the command is removed. The rest of the text is left as it was.
    struct TakenCommand {
        std::string text;
        bool found = false;
        // Set when the first occurrence has a following word; nullopt when that word is no number.
        bool hasNextWord = false;
        std::optional<double> value;
    };
    static TakenCommand TakeCommandWithValue(std::string_view text, std::string_view command);

    // Only Update packets of a "dialogue" whose "parameters"."text"."text" is a non-empty string:
    // the first filter becomes "filter", the first in and out transitions "inTransition" and
    // "outTransition" (members without a command stay as they are), and the behaviour words
    // become "effectsName" (set when there are any, or emptied when the line had some before).
    void OnPreManuscriptUpdated(Manuscript* manuscript, const UpdatePacketPtr& packet) override;
    // Nothing: the line keeps its text, recording and members; its behaviours travel on it.
    void OnPostManuscriptUpdated(Manuscript* manuscript, const UpdatePacketPtr& packet) override;

    // The text of an updated dialogue line, or none when the packet is not one.
    static const std::string* DialogueText(const UpdatePacket& packet);
};

} // namespace qv
