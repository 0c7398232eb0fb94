// Asset paths as a platform description or a stored template gives them. A text parses or is
// refused with a malformed query, nothing else; what CreateFromOutside accepts names no local
// file, climbs out of no folder, addresses only the allowed hosts and never the kit's own
// archives, and is the path the plain parse gives.
#include "fuzz/FuzzSupport.h"

#include "avatarclient/metadata/DovinaAssetPath.h"
#include "avatarclient/requests/DovinaStreamingAssets.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using qv::DovinaAssetPath;
using Kind = qv::DovinaAssetPathType;

// Parses the input twice, once plainly and once through CreateFromOutside, and holds an accepted
// result against the plain one. The helpers then judge that result on their own: Segments splits
// paths for the folder checks, and OnAllowedHost compares addresses with the same Hosts list that
// CreateFromOutside was given. The entries must stay lower case and end without a slash, because
// they are matched against lowered text and the character after the match is examined.
const std::vector<std::string>& Hosts() {
    static const std::vector<std::string> hosts{"http://127.0.0.1:8123", "https://cdn.platform.test"};
    return hosts;
}

// The lambda takes unsigned char because tolower is undefined for negative values other than EOF,
// which bytes above 127 can become in a plain char.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::vector<std::string_view> Segments(std::string_view text) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    // With <= an empty text or a trailing separator still gives an empty segment: "a/" gives "a"
    // and "", then start becomes 3 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = text.size();
        segments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

bool OnAllowedHost(std::string_view address) {
    const std::string lower = Lower(address);
    return std::any_of(Hosts().begin(), Hosts().end(), [&](const std::string& host) {
        if (!lower.starts_with(host)) return false;
        // A prefix alone is not enough: port 8123 is also how port 81234 begins, but there the
        // next character is 4 and not one of / ? #. The length test comes first to keep the index
        // in range.
        return lower.size() == host.size() || std::string_view("/?#").find(lower[host.size()]) != std::string_view::npos;
    });
}

bool NamesKitFolder(std::string_view text) {
    for (std::string_view segment : Segments(text)) {
        // Empty and dot segments are skipped, so "/./a/b" is judged by "a" alone.
        if (segment.empty() || segment == ".") continue;
        return Lower(segment) == qv::DovinaStreamingAssets::DOVINA_STREAMING_ASSET_DIRECTORY;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<DovinaAssetPath> plain;
    try {
        plain = DovinaAssetPath(text);
    } catch (const DovinaAssetPath::ParseError&) {
    }
    if (plain) {
        qvfuzz::Check(plain->Equals(DovinaAssetPath(text)), "a path does not equal itself parsed again");
        qvfuzz::Check(qv::DovinaAssetPathHash()(*plain) == qv::DovinaAssetPathHash()(DovinaAssetPath(text)), "equal paths hash apart");
        (void)plain->ToString();
        (void)plain->GetURL();
    }
    std::string error;
    const auto outside = DovinaAssetPath::CreateFromOutside(text, Hosts(), error);
    if (!outside) {
        qvfuzz::Check(!error.empty(), "a path from outside was refused without a reason");
        return 0;
    }
    // plain is empty when the simple parse threw, so accepting such a text fails here too.
    qvfuzz::Check(plain && outside->Equals(*plain), "an accepted path is not the one the plain parse gives");
    qvfuzz::Check(text.find('\0') == std::string_view::npos && text.find('\\') == std::string_view::npos,
                  "an accepted path holds a NUL or a backslash");
    qvfuzz::Check(outside->Type() != Kind::Local && outside->Type() != Kind::LocalAssetBundleAsset, "an accepted path names a local file");
    for (const auto* part : {&outside->Path(), &outside->AssetBundle()}) {
        // Segments look into the text: it must outlive the loop.
        const std::string whole = part->value_or("");
        for (std::string_view segment : Segments(whole)) qvfuzz::Check(segment != "..", "an accepted path climbs out of its folder");
    }
    if (outside->Type() == Kind::Remote) {
        // The bundle address is the one tested when there is one; the path stands in only without
        // it.
        qvfuzz::Check(OnAllowedHost(outside->AssetBundle() ? *outside->AssetBundle() : outside->Path().value_or("")),
                      "an accepted address is on no allowed host");
    }
    if (outside->Type() == Kind::RemoteAssetBundleAsset) {
        qvfuzz::Check(OnAllowedHost(outside->AssetBundle().value_or("")), "an accepted bundle address is on no allowed host");
    }
    // The temporary string lives to the end of the statement, which covers the views Segments
    // takes into it.
    if (outside->Type() == Kind::StreamingAsset) qvfuzz::Check(!NamesKitFolder(outside->Path().value_or("")), "an accepted path names the kit's archives");
    if (outside->Type() == Kind::StreamingAssetBundleAsset) {
        qvfuzz::Check(!NamesKitFolder(outside->AssetBundle().value_or("")), "an accepted bundle names the kit's archives");
    }
    return 0;
}
