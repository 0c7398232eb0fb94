// Numbers read from record metadata: whatever the file says, the reader gives a value in range.
#include "content/MetaJson.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

using engine::Json;

// Values out of range become 0 and are not clamped: one past the largest int would turn into the
// smallest in a plain narrowing. Doubles lose their fraction towards zero, so -3.5 gives -3. Text
// is read up to the first character that does not belong to an integer, so "1e300" gives 1.
TEST(MetaJsonNumbers, IntegersOutOfRangeReadAsZero) {
    struct Case {
        const char* what;
        Json value;
        int expected;
    };
    const Case cases[] = {
        {"plain", 42, 42},
        {"negative", -7, -7},
        {"largest", std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
        {"smallest", std::numeric_limits<int>::min(), std::numeric_limits<int>::min()},
        {"one past the largest", static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1, 0},
        {"unsigned huge", std::numeric_limits<std::uint64_t>::max(), 0},
        {"double in range", 12.75, 12},
        {"double negative", -3.5, -3},
        {"double 1e300", 1e300, 0},
        {"double -1e300", -1e300, 0},
        {"double 3e9", 3e9, 0},
        {"text", "17", 17},
        {"text 1e300", "1e300", 1},
        {"text beyond long long", "99999999999999999999999", 0},
        {"text beyond int", "4294967296", 0},
        {"text not a number", "fast", 0},
        {"boolean", true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(meta_json::Int(Json{{"n", c.value}}, "n"), c.expected) << c.what;
    }
    // A missing key reads as 0 too, so callers cannot tell it from a stored zero.
    EXPECT_EQ(meta_json::Int(Json::object(), "n"), 0);
}

// 1e300 fits a double but not a float, and gives 0 rather than infinity. Unlike the integer
// reader, this one understands the exponent in text, so "1e300" is out of range here too.
TEST(MetaJsonNumbers, FloatsBeyondFloatReadAsZero) {
    EXPECT_FLOAT_EQ(meta_json::Float(Json{{"f", 0.25}}, "f"), 0.25f);
    EXPECT_FLOAT_EQ(meta_json::Float(Json{{"f", 1e300}}, "f"), 0.0f);
    EXPECT_FLOAT_EQ(meta_json::Float(Json{{"f", -1e300}}, "f"), 0.0f);
    EXPECT_FLOAT_EQ(meta_json::Float(Json{{"f", "1e300"}}, "f"), 0.0f);
    EXPECT_FLOAT_EQ(meta_json::Float(Json{{"f", "2.5"}}, "f"), 2.5f);
}

} // namespace
} // namespace qv
