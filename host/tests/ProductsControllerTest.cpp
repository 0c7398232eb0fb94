// The page's content listing: answered once the catalogue is ready, with the creator items added.
#include "UIHostTestSupport.h"

#include "host/startup/ContentServiceProvider.h"

namespace qv {
namespace {

using engine::Json;

// A catalogue that is still loading until told otherwise and answers its listing a frame late.
class SlowCatalogue : public EmptyCatalogue<ContentBase> {
public:
    SlowCatalogue() : EmptyCatalogue("SlowCatalogue") {}
    static inline bool ready = false;
    bool IsLoadingContent() const override { return !ready; }
    void GetContentAsJSON(const std::string&, std::function<void(const Json&)> callback) override {
        pending_ = std::move(callback);
    }
    void Update() override {
        if (!pending_) return;
        auto callback = std::move(pending_);
        pending_ = nullptr;
        callback(Json{{"scenes", Json::array({Json{{"id", "scene.a"}, {"name", "A"}}})}, {"voices", Json::array()}});
    }

private:
    std::function<void(const Json&)> pending_;
};

class ProductsCalls : public testing::StartedHost {
protected:
    void SetUp() override {
        StartedHost::SetUp();
        SlowCatalogue::ready = true;
        UserInterface::CreateContentDatabase.create = [](engine::Object& object, std::shared_ptr<const CachedAssetsPath>) {
            return static_cast<IContentManager<ContentBase>*>(object.AddComponent<SlowCatalogue>());
        };
        StartUntilView();
        page = OpenPage();
        ASSERT_TRUE(page->IsReady());
    }
    // The completion of promise id among the page's events: name and data, or empty.
    std::pair<std::string, Json> Completion(std::int64_t id) {
        for (const auto& e : page->Events()) {
            if (e.name != "_promiseResolved" && e.name != "_promiseRejected") continue;
            const Json payload = Json::parse(e.args.at(0).get<std::string>());
            if (payload.at("id") == id) return {e.name, payload.at("data")};
        }
        return {};
    }
    std::unique_ptr<viewkit::FakePage> page;
};

TEST_F(ProductsCalls, GetContentWaitsForTheCatalogueAndAddsTheCreatorItems) {
    SlowCatalogue::ready = false; // an update after a download is loading
    auto result = page->Call("GetContent", Json::array());
    ASSERT_TRUE(result.error.empty()) << result.error;
    const std::int64_t id = Json::parse(result.value.get<std::string>()).at("jsPromiseId").get<std::int64_t>();
    Frames(5);
    EXPECT_TRUE(Completion(id).first.empty()) << "pending while the catalogue loads";

    SlowCatalogue::ready = true;
    std::pair<std::string, Json> done;
    for (int i = 0; i < 20 && done.first.empty(); ++i) {
        Frames(1);
        done = Completion(id);
    }
    ASSERT_EQ(done.first, "_promiseResolved");
    EXPECT_EQ(done.second.at("scenes").at(0).at("id"), "scene.a");
    EXPECT_EQ(done.second.at("items"), Json::array()) << "the creator catalogue's listing";
}

} // namespace
} // namespace qv
