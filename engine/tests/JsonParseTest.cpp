// Outside JSON under the nesting bound: a document nested deeper than the bound is refused like a
// malformed one, without a crash, and brackets inside strings do not count.
#include "engine/JsonParse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Nested(int depth, char open = '[', char close = ']') {
    return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
}

TEST(JsonParse, DepthUpToTheBoundParsesAndDeeperIsRefused) {
    const std::string atBound = Nested(engine::MAX_JSON_DEPTH);
    EXPECT_FALSE(engine::JsonTooDeep(atBound.begin(), atBound.end()));
    const engine::Json parsed = engine::ParseJson(atBound);
    const engine::Json copy = parsed; // a copy recurses once per level
    EXPECT_EQ(copy, parsed);

    const std::string hostile = Nested(100000);
    EXPECT_TRUE(engine::ParseJson(hostile, false).is_discarded());
    EXPECT_THROW(engine::ParseJson(hostile), engine::Json::parse_error);
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    objects += "1" + std::string(100000, '}');
    EXPECT_TRUE(engine::ParseJson(objects.begin(), objects.end(), false).is_discarded());
}

TEST(JsonParse, BracketsInStringsDoNotCount) {
    const std::string text = "{\"text\": \"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"}";
    const engine::Json parsed = engine::ParseJson(text);
    EXPECT_EQ(parsed["text"].get<std::string>().size(), 4001u);
    EXPECT_TRUE(engine::ParseJson(std::string("{\"a\": [1, 2"), false).is_discarded()) << "still malformed is malformed";
}

} // namespace
