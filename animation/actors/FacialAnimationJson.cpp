/*
 * Reads facial animation data from JSON text into records, checking types, ranges and list sizes
 * on the way. Parse walks the named lists and ReadRecord, ReadRotation and ReadMorph descend from
 * there, each passing on a path that says where in the data it stands. A value that does not fit
 * throws Refused with that path, and Parse turns the exception into nullptr and a message. What
 * was parsed is then served list by list through ReadList.
 */
#include "animation/actors/FacialAnimationJson.h"

#include "engine/Json.h"
#include "engine/JsonParse.h"

#include <stdexcept>

namespace qv {

namespace {

// Derives from std::runtime_error so that the one handler in Parse catches it together with other
// standard exceptions.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A member set to null counts as missing, so the readers below give both the same default. The
// pointer leads into the parsed document and is valid only as long as that is.
const engine::Json* Member(const engine::Json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string Text(const engine::Json& object, const char* name, const std::string& where) {
    const engine::Json* value = Member(object, name);
    if (value == nullptr) return {};
    if (!value->is_string()) throw Refused(where + "." + name + " is not a text");
    return value->get<std::string>();
}

bool Flag(const engine::Json& object, const char* name, const std::string& where) {
    const engine::Json* value = Member(object, name);
    if (value == nullptr) return false;
    if (!value->is_boolean()) throw Refused(where + "." + name + " is not true or false");
    return value->get<bool>();
}

int Integer(const engine::Json& object, const char* name, const std::string& where, int low, int high) {
    const engine::Json* value = Member(object, name);
    // A missing number gives 0 without the range check, which fits the callers here because their
    // ranges all start at 0.
    if (value == nullptr) return 0;
    if (!value->is_number_integer()) throw Refused(where + "." + name + " is not a whole number");
    // Read as long long so that the range is checked before narrowing: 4294967297 is refused,
    // where a 32-bit int could have turned it into 1.
    const auto number = value->get<long long>();
    if (number < low || number > high) throw Refused(where + "." + name + " is out of range");
    return static_cast<int>(number);
}

// Whole numbers are accepted as well as fractions. Here the path already names the value itself,
// so no member name is added.
float Number(const engine::Json& value, const std::string& where) {
    if (!value.is_number()) throw Refused(where + " is not a number");
    return value.get<float>();
}

const engine::Json& Array(const engine::Json& object, const char* name, const std::string& where, std::size_t limit) {
    // Static because a reference is returned: a missing list has to refer to something that
    // outlives the call.
    static const engine::Json empty = engine::Json::array();
    const engine::Json* value = Member(object, name);
    if (value == nullptr) return empty;
    if (!value->is_array()) throw Refused(where + "." + name + " is not a list");
    // Checked before the caller reserves memory or reads an entry, so the limit also bounds what
    // is allocated for the list.
    if (value->size() > limit) throw Refused(where + "." + name + " has more than " + std::to_string(limit) + " entries");
    return *value;
}

// A template, so that rotation and morph channels fill their like-named fields through the same
// checks. A missing name is accepted and stays empty.
template <class Channel>
void ReadChannelHeader(const engine::Json& json, const std::string& where, Channel& channel) {
    if (!json.is_object()) throw Refused(where + " is not an object");
    channel.ChannelName = Text(json, "ChannelName", where);
    channel.CanMirror = Flag(json, "CanMirror", where);
    channel.CanLoop = Flag(json, "CanLoop", where);
}

RotationFacialAnimationChannel ReadRotation(const engine::Json& json, const std::string& where) {
    RotationFacialAnimationChannel channel;
    ReadChannelHeader(json, where, channel);
    const engine::Json& keys = Array(json, "Keys", where, FacialAnimationJson::MAX_KEYS_PER_CHANNEL);
    channel.Keys->reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string at = where + ".Keys[" + std::to_string(i) + "]";
        // The size is tested before the three entries are indexed; a key with a fourth number is
        // refused, not cut short. The path reads like
        // "actionDatabase[0].RotationChannels[2].Keys[5]".
        if (!keys[i].is_array() || keys[i].size() != 3) throw Refused(at + " is not three numbers");
        channel.Keys->emplace_back(Number(keys[i][0], at), Number(keys[i][1], at), Number(keys[i][2], at));
    }
    return channel;
}

MorphFacialAnimationChannel ReadMorph(const engine::Json& json, const std::string& where) {
    MorphFacialAnimationChannel channel;
    ReadChannelHeader(json, where, channel);
    const engine::Json& keys = Array(json, "Keys", where, FacialAnimationJson::MAX_KEYS_PER_CHANNEL);
    channel.Keys->reserve(keys.size());
    // A morph key is a single number, not a list of three, and its place in the list is its index
    // in the channel.
    for (std::size_t i = 0; i < keys.size(); ++i) channel.Keys->push_back(Number(keys[i], where + ".Keys[" + std::to_string(i) + "]"));
    return channel;
}

std::shared_ptr<const FacialAnimationData> ReadRecord(const engine::Json& json, const std::string& where) {
    if (!json.is_object()) throw Refused(where + " is not an object");
    auto record = std::make_shared<FacialAnimationData>();
    record->ID = Text(json, "ID", where);
    // The range is checked before the cast, so a number outside 0 to 9 is refused instead of
    // becoming an enum value.
    record->Type = static_cast<AnimationType>(Integer(json, "Type", where, 0, 9));
    // Combined flags such as 3 pass this check, but a lookup finds the record only under exactly
    // that value.
    record->Stance = Integer(json, "Stance", where, 0, 511);
    record->Length = Integer(json, "Length", where, 0, 1 << 30);
    record->DialogType = static_cast<DialogueAnimationType>(Integer(json, "DialogType", where, 0, 2));
    record->InteractionType = static_cast<InteractionAnimationType>(Integer(json, "InteractionType", where, 0, 3));
    // The limit applies to rotation and morph channels separately, so a record may hold up to
    // twice that number in all.
    const engine::Json& rotations = Array(json, "RotationChannels", where, FacialAnimationJson::MAX_CHANNELS_PER_RECORD);
    for (std::size_t i = 0; i < rotations.size(); ++i) {
        record->RotationChannels.push_back(ReadRotation(rotations[i], where + ".RotationChannels[" + std::to_string(i) + "]"));
    }
    const engine::Json& morphs = Array(json, "MorphChannels", where, FacialAnimationJson::MAX_CHANNELS_PER_RECORD);
    for (std::size_t i = 0; i < morphs.size(); ++i) {
        record->MorphChannels.push_back(ReadMorph(morphs[i], where + ".MorphChannels[" + std::to_string(i) + "]"));
    }
    return record;
}

} // namespace

// All or nothing: one bad key anywhere discards the records read so far. The error text is written
// only on failure and may be left out by passing nullptr.
std::shared_ptr<FacialAnimationJson> FacialAnimationJson::Parse(std::string_view text, std::string* error) {
    try {
        const engine::Json json = engine::ParseJson(text);
        if (!json.is_object()) throw Refused("the facial animation data is not an object");
        auto parsed = std::make_shared<FacialAnimationJson>();
        for (const char* name : LIST_NAMES) {
            const engine::Json& list = Array(json, name, "facial animation data", MAX_RECORDS_PER_LIST);
            // The entry is made even when the data lacks the list, so a missing list is read as an
            // empty one.
            RecordList& records = parsed->lists[name];
            records.reserve(list.size());
            for (std::size_t i = 0; i < list.size(); ++i) {
                records.push_back(ReadRecord(list[i], std::string(name) + "[" + std::to_string(i) + "]"));
            }
        }
        return parsed;
    } catch (const std::exception& e) {
        if (error != nullptr) *error = e.what();
        return nullptr;
    }
}

IFacialAnimationDataSource::RecordList FacialAnimationJson::ReadList(std::string_view listName) const {
    auto it = lists.find(listName);
    // The returned list is a copy, but its records are shared, so clearing the copy leaves this
    // object's list whole. An unknown name gives an empty list, not an error.
    return it == lists.end() ? RecordList{} : it->second;
}

} // namespace qv
