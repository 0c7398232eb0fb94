/*
 * Checks how an asset path string is split into a kind, a path, a bundle and a cache key, and what
 * is then built from those parts. A table of strings drives the parse test; the other tests cover
 * the query part, the address of hosted assets and the filter for paths given from outside. The
 * address test goes through the static settings of DovinaService, so it resets them both before
 * and after its own values.
 */
#include "avatarclient/metadata/DovinaAssetPath.h"
#include "avatarclient/web/DovinaService.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using K = DovinaAssetPathType;
using Opt = std::optional<std::string>;

// nullopt and an empty string are different answers here: "@LIP_00" has no bundle at all, while
// "#a#" has the bundle "a" and an empty path.
struct Example {
    const char* text;
    K kind;
    Opt path;
    Opt bundle;
    Opt cacheKey;
};

const Example kExamples[] = {
    {"", K::Unknown, std::nullopt, std::nullopt, std::nullopt},
    {"@LIP_00", K::Content, "LIP_00", std::nullopt, std::nullopt},
    {"@a#b", K::Content, "a#b", std::nullopt, std::nullopt},
    {"#textures/skin.png", K::StreamingAsset, "textures/skin.png", std::nullopt, std::nullopt},
    {"#items/hat#hat_01", K::StreamingAssetBundleAsset, "hat_01", "items/hat", "items_hat"},
    {"#a#", K::StreamingAssetBundleAsset, "", "a", "a"},
    {"scheme://H/b/x.bundle?v=3#model", K::RemoteAssetBundleAsset, "model", "scheme://H/b/x.bundle", "scheme:__H_b_x.bundle"},
    {"scheme://x/y#", K::Remote, "", "scheme://x/y", "scheme:__x_y"},
    {"https://h/tex.png", K::Remote, "https://h/tex.png", std::nullopt, std::nullopt},
    {"/a/b#", K::Local, "", "/a/b", "_a_b"},
    {"/a/b.bundle#mesh", K::LocalAssetBundleAsset, "mesh", "/a/b.bundle", "_a_b.bundle"},
    {"D:\\data\\x.png", K::Local, "D:\\data\\x.png", std::nullopt, std::nullopt},
    {"D:/data/x.png", K::Resource, "D:/data/x.png", std::nullopt, std::nullopt},
    {"dovina/TOP_00", K::Resource, "dovina/TOP_00", std::nullopt, std::nullopt},
    {"a#b", K::HostedAssetBundleAsset, "b", "a", "a"},
    {"ABC123#", K::HostedAsset, "", "ABC123", "ABC123"},
    {"$skin01", K::Cache, "skin01", std::nullopt, std::nullopt},
    {"$", K::Cache, "", std::nullopt, std::nullopt},
};

TEST(DovinaAssetPath, ExamplesParseIntoTheirKinds) {
    for (const auto& e : kExamples) {
        SCOPED_TRACE(e.text);
        const DovinaAssetPath path(e.text);
        EXPECT_EQ(path.Type(), e.kind);
        EXPECT_EQ(path.Path(), e.path);
        EXPECT_EQ(path.AssetBundle(), e.bundle);
        EXPECT_EQ(path.CacheKey(), e.cacheKey);
    }
    EXPECT_EQ(DovinaAssetPath(std::nullopt).Type(), K::Unknown);
}

TEST(DovinaAssetPath, QueriesOfTheBundlePart) {
    // The value of x ends at its second equals sign, and the query behind the hash stays part of
    // the path instead of joining the parameters.
    const DovinaAssetPath path("scheme://H/b/x.bundle?v=3&Name=a%20b&x=1=2#model?q=1");
    ASSERT_TRUE(path.Parameters());
    EXPECT_EQ(path.Parameters()->at("V"), "3") << "keys ignore case";
    EXPECT_EQ(path.Parameters()->at("name"), "a b");
    EXPECT_EQ(path.Parameters()->at("x"), "1");
    EXPECT_EQ(path.Path(), "model?q=1");
    EXPECT_FALSE(DovinaAssetPath("a#b").Parameters());

    // Equality ignores the bundle's query but GetHashCode does not, so hashed containers need
    // DovinaAssetPathHash, which agrees with Equals.
    const DovinaAssetPath other("scheme://H/b/x.bundle?v=4#model?q=1");
    EXPECT_TRUE(path.Equals(other));
    EXPECT_NE(path.GetHashCode(), other.GetHashCode());
    EXPECT_EQ(DovinaAssetPathHash()(path), DovinaAssetPathHash()(other));
    EXPECT_FALSE(path.Equals(DovinaAssetPath("scheme://H/b/x.bundle#other")));

    // In turn: an empty query, a key without an equals sign, a key repeated in another case, and a
    // bare key after a valid one.
    for (const char* bad : {"h://x/y?#a", "h://x/y?v#a", "h://x/y?v=1&V=2#a", "id?a=1&b#"}) {
        EXPECT_THROW(DovinaAssetPath{bad}, DovinaAssetPath::ParseError) << bad;
    }
    EXPECT_EQ(DovinaAssetPath("ABC123#").ToString(), "[HostedAsset] ABC123#");
}

TEST(DovinaAssetPath, HostedAssetsAddressTheAssetServer) {
    DovinaService::ResetSettings();
    DovinaService::SetAssetHost("http://assets.test");
    DovinaService::SetLanguage("English");
    EXPECT_EQ(DovinaAssetPath("ABC 1#").GetURL(), "http://assets.test/assets/ABC%201?language=English");
    EXPECT_EQ(DovinaAssetPath("@LIP_00").GetURL(), "LIP_00");
    DovinaService::ResetSettings();
}

TEST(DovinaAssetPath, PathsFromOutsideStayInsideTheKitsStores) {
    const std::vector<std::string> hosts{"http://127.0.0.1:8123", "https://cdn.platform.test"};
    for (const char* good : {"@LIP_00", "ABC123#", "ABC123#mesh", "$skin01", "dovina/TOP_00", "#items/hat#hat_01", "",
                             "https://cdn.platform.test/b/x.bundle?v=3#model", "http://127.0.0.1:8123/assets/x"}) {
        std::string error;
        EXPECT_TRUE(DovinaAssetPath::CreateFromOutside(good, hosts, error)) << good << ": " << error;
    }
    for (const char* bad : {"/etc/passwd", "/home/u/x.bundle#mesh", "D:\\data\\x.png", "https://evil.test/x.bundle#m",
                            "http://127.0.0.1:9999/x", "https://cdn.platform.test.evil/x", "#../../secret", "dovina/../../x",
                            "..#mesh", "@../x", "file:///etc/passwd", "h://x/y?v#a",
                            // The kit's own archives, however the folder is written.
                            "#dovina_streamingassets/DOVINA-INTERNAL#nothing", "#./dovina_streamingassets/DOVINA-INTERNAL#",
                            "#/Dovina_StreamingAssets/DOVINA-INTERNAL?v=1#x", "#dovina_streamingassets//DOVINA-INTERNAL"}) {
        std::string error;
        EXPECT_FALSE(DovinaAssetPath::CreateFromOutside(bad, hosts, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

} // namespace
} // namespace qv
