#pragma once
// A makeup set: a zip archive of images, one per makeup property, named after the property
// ("EyeShadow_01.png", "lips.png"). Each image becomes a texture-with-chunk asset result, so its
// "rect" and "mode" chunks place it. Outside data: an archive with a name that leaves its folder
// ("..", absolute, backslashes), too many entries, or an entry larger than its bound is refused
// whole. Owns one reference to each result.
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "avatarclient/requests/IDovinaDisposableAsset.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace qv {

class DovinaMakeupSet final : public IDovinaDisposableAsset {
public:
    static constexpr std::size_t kMaxEntries = 256;
    static constexpr std::uint64_t kMaxEntryBytes = 16u << 20;
    static constexpr std::uint64_t kMaxTotalBytes = 64u << 20;
    static constexpr std::size_t kMaxNameLength = 255;

    // None for no bytes, bytes that are no zip archive, or an archive refused as above.
    static std::shared_ptr<DovinaMakeupSet> Create(std::span<const std::uint8_t> zipBytes);
    // The property an entry name gives: the file name without folder and extension, up to the first
    // underscore, as a flag name in any case; none for another name.
    static std::optional<DovinaPropertyFlag> FlagOfEntryName(std::string_view name);

    ~DovinaMakeupSet() override;
    DovinaAssetRequest::Result GetRequestResult(DovinaPropertyFlag flag) const;
    std::size_t Count() const { return results_.size(); }
    // Releases and forgets the makeup properties' results (the eyelash's stays).
    void ReleaseMakeupDependencies();
    void Dispose() override;

private:
    std::map<DovinaPropertyFlag, DovinaAssetRequest::Result> results_;
};

} // namespace qv
