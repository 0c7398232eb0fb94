#pragma once
// A loader whose metadata is the platform's answer for a hash: the "character" member of the
// user endpoint's JSON document.
#include "avatar/loaders/DovinaCharacterLoaderBase.h"

#include <string_view>

namespace qv {

class DovinaCharacterHashLoader : public DovinaCharacterLoaderBase {
public:
    // Answers of the user endpoint are a few kilobytes: a larger one is refused unread.
    static constexpr std::size_t kMaxAnswerBytes = 4u << 20;

    std::string HashKey;

    // The metadata of the answer's first "character" member, at any depth (an object, or a text
    // holding one); none for an answer that is not JSON, lacks the member or holds an empty one.
    static std::unique_ptr<DovinaMetadata> MetadataFromAnswer(std::string_view answer);

protected:
    engine::Routine LoadMetadata(MetadataCallback callback) override;
};

} // namespace qv
