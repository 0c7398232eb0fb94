// Updates of the stored page script: only a complete, checked and trusted script replaces the
// live one, and every refusal says why and keeps the old page.
#include "platform/store/tests/StoreFixture.h"

#include "host/files/UIFileMarker.h"
#include "platform/download/RequestFactoryBase.h"

#include <cstdlib>

namespace qv::test {
namespace {

using engine::Json;

// Sets the digest setting in the process environment for as long as the object lives. The
// destructor removes the variable instead of restoring an earlier value, so two of these must not
// overlap: the end of the inner one would leave the outer scope with no digest.
class TrustedDigests {
public:
    explicit TrustedDigests(const std::string& value) { ::setenv(ProductsController::TRUSTED_UI_DIGESTS_SETTING, value.c_str(), 1); }
    ~TrustedDigests() { ::unsetenv(ProductsController::TRUSTED_UI_DIGESTS_SETTING); }
};

std::string Text(const fs::path& path) {
    const auto bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Fixture with a stored page of two files: the script, and a marker holding that script's CRC.
// StorePage is a separate step because one refusal needs the store running with no page at all.
class InstallUI : public StoreFixture {
protected:
    // Clears the variable after the base set-up, so a value inherited from the shell cannot change
    // which refusal a test gets.
    void SetUp() override {
        StoreFixture::SetUp();
        ::unsetenv(ProductsController::TRUSTED_UI_DIGESTS_SETTING);
    }
    void StorePage() {
        fs::create_directories(pageFolder() / "build");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the marker is written or the store reads the script.
        std::ofstream(script(), std::ios::binary) << oldPage;
        UIFileMarker{"1.3.0", Crc(Bytes(oldPage))}.Write(pageFolder() / UIFileMarker::FILE_NAME);
    }
    fs::path pageFolder() const { return save / "UserInterface"; }
    fs::path script() const { return pageFolder() / "build" / "app.js"; }
    // The checksum travels as decimal text, so a CRC of 5 is sent as "5".
    Json Element(const std::string& id, const std::string& path, std::uint32_t crc) const {
        return {{"id", id}, {"downloadUrl", server.Url(path)}, {"checksum", std::to_string(crc)}};
    }
    std::pair<std::string, Json> Install(const Json& list) { return Promise("InstallUI", Json::array({list.dump()})); }
    // Compares script, marker, staging folder and the full file list, so a leftover partial file
    // fails the test even when the script itself is untouched.
    void ExpectOldPageKept(const char* what) {
        EXPECT_EQ(Text(script()), oldPage) << what;
        const auto marker = UIFileMarker::Read(pageFolder() / UIFileMarker::FILE_NAME);
        // ASSERT leaves only this helper, not the calling test; it guards the dereference below.
        ASSERT_TRUE(marker) << what;
        EXPECT_EQ(marker->checksum, Crc(Bytes(oldPage))) << what;
        // The existence test must come first, since is_empty throws for a path that is not there.
        EXPECT_FALSE(fs::exists(RequestFactoryBase::StagedUIFolder()) && !fs::is_empty(RequestFactoryBase::StagedUIFolder())) << what;
        EXPECT_EQ(FilesUnder(pageFolder()), (std::vector<std::string>{"build/app.js", "marker.json"})) << what;
    }

    const std::string oldPage = "console.log('old page');\n";
    const std::string newPage = "console.log('new page');\n";
};

TEST_F(InstallUI, RefusalsSayWhyAndKeepTheOldPage) {
    StartStore();
    server.Serve("new.js", newPage);
    const Json update = Json::array({Element("page.main", "/files/new.js", Crc(Bytes(newPage)))});

    auto got = Install(update);
    EXPECT_EQ(got.first, "_promiseRejected");
    EXPECT_EQ(got.second["message"], "There is no stored page to update.");

    StorePage();
    // The listed checksum equals the marker's, so the refusal carries an empty object and no
    // message.
    got = Install(Json::array({Element("page.main", "/files/new.js", Crc(Bytes(oldPage)))}));
    EXPECT_EQ(got.first, "_promiseRejected");
    EXPECT_EQ(got.second, Json::object()) << "up to date";

    got = Install(update);
    EXPECT_EQ(got.first, "_promiseRejected");
    EXPECT_NE(got.second.value("message", std::string()).find("no trusted page digest"), std::string::npos) << got.second.dump();
    EXPECT_EQ(server.Requests("/files/new.js"), 0) << "nothing is fetched without a trusted digest";
    ExpectOldPageKept("no trusted digest");
}

TEST_F(InstallUI, OnlyACompleteCheckedAndTrustedScriptReplacesTheLiveOne) {
    StartStore();
    StorePage();
    const std::string otherPage = "console.log('someone else');\n";
    server.Serve("new.js", newPage);
    server.Serve("other.js", otherPage);
    fs::create_directories(folder.path / "d");
    std::ofstream(folder.path / "d" / "new.js", std::ios::binary) << newPage;
    const std::string digest = ProductsController::Sha256OfFile((folder.path / "d" / "new.js").string());
    ASSERT_EQ(digest.size(), 64u);
    // The digest that matters stands second, behind a comma and a blank, so the setting has to be
    // split and searched past its first entry.
    TrustedDigests trusted("0000000000000000000000000000000000000000000000000000000000000000, " + digest);
    const std::uint32_t crc = Crc(Bytes(newPage));

    struct Case {
        const char* what;
        Json list;
    };
    // The first three cases isolate one check each: other.js has a correct checksum but an
    // unlisted digest, while crc + 1 goes with a trusted script. The two-element lists start with
    // a valid element, so they show that one bad element refuses the whole list.
    const std::vector<Case> refused = {
        {"a digest that is not trusted", Json::array({Element("page.main", "/files/other.js", Crc(Bytes(otherPage)))})},
        {"a truncated element", Json::array({Element("page.main", "/truncated/new.js", crc)})},
        {"a checksum that does not match", Json::array({Element("page.main", "/files/new.js", crc + 1)})},
        {"a missing element", Json::array({Element("page.main", "/files/new.js", crc), Element("page.extra", "/status/404", 5)})},
        {"a later element that is not trusted",
         Json::array({Element("page.main", "/files/new.js", crc), Element("page.extra", "/files/other.js", Crc(Bytes(otherPage)))})},
        {"the same element twice", Json::array({Element("page.main", "/files/new.js", crc), Element("page.main", "/files/new.js", crc)})},
        {"a hostile element id", Json::array({Element("../page", "/files/new.js", crc)})},
        {"a local file", Json::array({Json{{"id", "page.main"}, {"downloadUrl", "file:///etc/hostname"}, {"checksum", "5"}}})},
    };
    // The page is not stored again between rounds; each case relies on the one before having
    // changed nothing.
    for (const Case& c : refused) {
        const auto got = Install(c.list);
        EXPECT_EQ(got.first, "_promiseRejected") << c.what;
        EXPECT_FALSE(got.second.value("message", std::string()).empty()) << c.what << ": " << got.second.dump();
        ExpectOldPageKept(c.what);
    }
    EXPECT_TRUE(page->EventsNamed("bundleStatusChanged").empty()) << "page updates report nothing else";

    // The same element that opened several refused lists now succeeds alone, so the earlier
    // refusals left nothing behind that blocks an update.
    const auto got = Install(Json::array({Element("page.main", "/files/new.js", crc)}));
    EXPECT_EQ(got.first, "_promiseResolved");
    EXPECT_EQ(got.second, Json::object());
    EXPECT_EQ(Text(script()), newPage);
    const auto marker = UIFileMarker::Read(pageFolder() / UIFileMarker::FILE_NAME);
    ASSERT_TRUE(marker);
    // The marker has to follow the script, because the up-to-date refusal depends on its checksum.
    EXPECT_EQ(marker->checksum, crc);
    EXPECT_EQ(marker->version, "1.3.0") << "the marker's other keys stay";
    EXPECT_EQ(FilesUnder(pageFolder()), (std::vector<std::string>{"build/app.js", "marker.json"}));
}

} // namespace
} // namespace qv::test
