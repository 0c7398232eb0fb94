#pragma once
// The stored form of the facial records in a content archive: one JSON asset holding the five
// lists by name, each an array of records:
//   {"ID": "talk", "Type": 1, "Stance": 1, "Length": 90, "DialogType": 0, "InteractionType": 0,
//    "RotationChannels": [{"ChannelName": "Mid_Head_Jnt_03", "CanMirror": false, "CanLoop": false,
//                          "Keys": [[x, y, z], ...]}],
//    "MorphChannels": [{"ChannelName": "Corner_In", "CanMirror": false, "CanLoop": false,
//                       "Keys": [w, ...]}]}
// Missing members take their defaults; anything of the wrong kind refuses the whole asset.
#include "animation/actors/IFacialAnimationDataSource.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class FacialAnimationJson : public IFacialAnimationDataSource {
public:
    static constexpr const char* LIST_NAMES[] = {"dialogueDatabase", "idleDatabase", "ccDatabase", "actionDatabase",
                                                 "extraDatabase"};
    // Bounds of content that comes from download servers.
    static constexpr std::size_t MAX_RECORDS_PER_LIST = 100000;
    static constexpr std::size_t MAX_CHANNELS_PER_RECORD = 256;
    // An hour of keys at 30 frames per second.
    static constexpr std::size_t MAX_KEYS_PER_CHANNEL = 108000;

    // Null, with the reason in *error, when the text is not such an asset.
    static std::shared_ptr<FacialAnimationJson> Parse(std::string_view text, std::string* error = nullptr);

    RecordList ReadList(std::string_view listName) const override;

private:
    std::map<std::string, RecordList, std::less<>> lists;
};

} // namespace qv
