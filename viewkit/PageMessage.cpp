/*
 * Turns the text of a page message into a JSON tree and then judges whether that tree has the
 * shape its type needs. Parse runs the SAX parser into a builder that counts values and nesting as
 * they arrive, so a refused text ends early with a reason in the caller's error string. Check
 * reads the type from the finished tree and hands the longer cases to helpers, an empty string
 * meaning accepted. CallIdOfBroken uses the same builder differently: it keeps the partial tree of
 * a failed parse to recover a call's id.
 */
#include "viewkit/PageMessage.h"

#include "viewkit/JsonNumber.h"

#include <vector>

namespace viewkit {

namespace {

using engine::Json;

// Builds the document itself so that depth and count are checked before a value is stored;
// nlohmann's parser is iterative, so an aborted parse costs no stack either.
class LimitedBuilder : public nlohmann::json_sax<Json> {
public:
    // Stores references only, so root, limits and error must outlive the builder; both users keep
    // it as a local that ends with the call.
    LimitedBuilder(Json& root, const PageMessage::Limits& limits, std::string& error)
        : root_(root), limits_(limits), error_(error)
    {
    }

    bool null() override { return Put(nullptr); }
    bool boolean(bool v) override { return Put(v); }
    bool number_integer(number_integer_t v) override { return Put(v); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v); }
    bool number_float(number_float_t v, const string_t&) override
    {
        if (!std::isfinite(v)) return Fail("a number out of range");
        return Put(v);
    }
    bool string(string_t& v) override { return Put(std::move(v)); }
    bool binary(binary_t&) override { return Fail("binary data"); }
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool key(string_t& k) override
    {
        // The key is only remembered here. Place uses it for the value that follows, before a
        // nested object can overwrite it with keys of its own.
        key_ = std::move(k);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override
    {
        if (error_.empty()) error_ = "not JSON (at byte " + std::to_string(position) + ")";
        return false;
    }

private:
    // Returning false from a SAX callback makes the parser stop. The first reason recorded is
    // kept.
    bool Fail(const std::string& what)
    {
        if (error_.empty()) error_ = what;
        return false;
    }

    // Stores a value where the parse stands: as the root when nothing is open, at the end of an
    // open array, or under the last key of an open object. Returns its address in the tree, or
    // null once the count is exceeded. Containers count as values but keys do not, so {"a":[1,2]}
    // uses four.
    Json* Place(Json&& value)
    {
        if (++values_ > limits_.maxValues) {
            Fail("more than " + std::to_string(limits_.maxValues) + " values");
            return nullptr;
        }
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // A repeated key finds the existing slot and overwrites it, so the last value wins
        // although each one was counted.
        Json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }

    template <class V>
    bool Put(V&& v)
    {
        return Place(Json(std::forward<V>(v))) != nullptr;
    }

    bool Open(Json&& container)
    {
        // Tested before the push: with maxDepth 64 the 64th nested container still opens and the
        // 65th is refused.
        if (stack_.size() >= limits_.maxDepth) {
            return Fail("nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
        }
        Json* placed = Place(std::move(container));
        if (!placed) return false;
        // Only the innermost open container grows, so pointers to the outer ones stay valid.
        stack_.push_back(placed);
        return true;
    }

    bool Close()
    {
        stack_.pop_back();
        return true;
    }

    Json& root_;
    const PageMessage::Limits& limits_;
    std::string& error_;
    std::vector<Json*> stack_;
    std::string key_;
    std::size_t values_ = 0;
};

// contains() must come first, because operator[] on a const Json requires the key to exist.
bool IsText(const Json& m, const char* name) { return m.contains(name) && m[name].is_string(); }

bool IsArrayOrMissing(const Json& m, const char* name) { return !m.contains(name) || m[name].is_array(); }

// Ids go back to the page as they came; they must be integers a script number can hold exactly.
bool IsId(const Json& v)
{
    // 2^53 and 2^53 + 1 become the same double, so the range ends one below, at 9007199254740991.
    constexpr std::int64_t kSafe = (std::int64_t{1} << 53) - 1;
    const auto id = IntegerOf<std::int64_t>(v);
    return id && *id >= -kSafe && *id <= kSafe;
}

std::string CheckTouch(const Json& m)
{
    constexpr std::size_t kMaxTouches = 64;
    if (!m.contains("touches") || !m["touches"].is_array()) return "\"touches\" must be an array";
    const Json& touches = m["touches"];
    if (touches.size() > kMaxTouches) return "more than " + std::to_string(kMaxTouches) + " touches";
    for (const auto& t : touches) {
        if (!t.is_array() || t.size() != 4) return "a touch must be [id, phase, x, y]";
        for (const auto& v : t) {
            if (!IntegerOf<std::int32_t>(v)) return "touch fields must be 32-bit integers";
        }
        // Dereferenced without a test because the loop above has already converted all four
        // fields.
        const std::int32_t phase = *IntegerOf<std::int32_t>(t[1]);
        if (phase < 0 || phase > 4) return "a touch phase is 0 to 4";
    }
    return {};
}

std::string CheckKeyboard(const Json& m)
{
    if (!m.contains("visible") || !m["visible"].is_boolean()) return "\"visible\" must be a boolean";
    if (!m.contains("area")) return {};
    const Json& a = m["area"];
    if (!a.is_array() || a.size() != 4) return "\"area\" must be [x, y, width, height]";
    for (const auto& v : a) {
        const auto d = FloatOf<double>(v);
        // Fractions are accepted and the upper bound is excluded: 2147483647.5 passes, 2147483648
        // does not.
        if (!d || *d < -2147483648.0 || *d >= 2147483648.0) return "\"area\" values must be 32-bit numbers";
    }
    return {};
}

std::string CheckViewport(const Json& m)
{
    constexpr int kMaxSide = 16384;
    for (const char* side : {"width", "height"}) {
        // A missing side becomes an empty optional, so it gets the same refusal as one out of
        // range.
        const auto v = m.contains(side) ? IntegerOf<std::int32_t>(m[side]) : std::nullopt;
        if (!v || *v < 1 || *v > kMaxSide) return std::string("\"") + side + "\" must be an integer of 1 to 16384";
    }
    const auto ratio = m.contains("ratio") ? FloatOf<double>(m["ratio"]) : std::nullopt;
    if (!ratio || *ratio < 0.25 || *ratio > 8.0) return "\"ratio\" must be a number of 0.25 to 8";
    // Each side must also fit after scaling: 8192 at ratio 2 gives 16384 and passes, 8193 gives
    // 16386 and is refused. The product is a double, so it cannot overflow an int.
    if (*IntegerOf<std::int32_t>(m["width"]) * *ratio > kMaxSide || *IntegerOf<std::int32_t>(m["height"]) * *ratio > kMaxSide) {
        return "the viewport is over 16384 device pixels";
    }
    if (m.contains("orientation") && (!m["orientation"].is_string() || m["orientation"].get_ref<const std::string&>().size() > 64)) {
        return "\"orientation\" must be a short text";
    }
    return {};
}

} // namespace

std::optional<Json> PageMessage::Parse(std::string_view text, std::string& error, const Limits& limits)
{
    error.clear();
    if (text.size() > limits.maxBytes) {
        error = "larger than " + std::to_string(limits.maxBytes) + " bytes";
        return std::nullopt;
    }
    Json root;
    LimitedBuilder builder(root, limits, error);
    // The final true is strict mode: text after the first complete value is an error. The builder
    // relies on this, since a second top-level value would replace the root.
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    if (!ok) {
        if (error.empty()) error = "not JSON";
        return std::nullopt;
    }
    return root;
}

std::optional<std::int64_t> PageMessage::CallIdOfBroken(std::string_view text, const Limits& limits)
{
    if (text.size() > limits.maxBytes) return std::nullopt;
    Json root;
    std::string error;
    LimitedBuilder builder(root, limits, error);
    // The result is not needed, because a failed parse leaves root holding what was built so far.
    // From {"type":"call","id":7,"args":[ the id 7 is recovered; a text that breaks before its id
    // gives none.
    Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, false);
    return CallId(root);
}

// Each branch tests only the fields it names, so extra members are accepted.
std::string PageMessage::Check(const Json& m)
{
    if (!m.is_object()) return "a message must be a JSON object";
    if (!IsText(m, "type")) return "\"type\" must be a text";
    const std::string& type = m["type"].get_ref<const std::string&>();
    if (type == "call") {
        if (!m.contains("id") || !IsId(m["id"])) return "\"id\" must be an integer";
        if (!IsText(m, "name")) return "\"name\" must be a text";
        if (!IsArrayOrMissing(m, "args")) return "\"args\" must be an array";
        return {};
    }
    if (type == "event") {
        if (!IsText(m, "name")) return "\"name\" must be a text";
        if (!IsArrayOrMissing(m, "args")) return "\"args\" must be an array";
        return {};
    }
    if (type == "hello") {
        if (!IsText(m, "token")) return "\"token\" must be a text";
        if (m.contains("path") && !m["path"].is_string()) return "\"path\" must be a text";
        // Missing, null, any text or an unsigned 64-bit integer passes; what a text contains is
        // not examined here.
        if (m.contains("view") && !m["view"].is_null() && !m["view"].is_string() && !IntegerOf<std::uint64_t>(m["view"])) {
            return "\"view\" must be a view id";
        }
        return {};
    }
    if (type == "pong") return {};
    if (type == "touch") return CheckTouch(m);
    if (type == "keyboard") return CheckKeyboard(m);
    if (type == "viewport") return CheckViewport(m);
    if (type == "frameShown") return {};
    if (type == "navigate") {
        if (!m.contains("id") || !IsId(m["id"])) return "\"id\" must be an integer";
        if (!IsText(m, "url")) return "\"url\" must be a text";
        return {};
    }
    return "unknown message type";
}

std::optional<std::int64_t> PageMessage::CallId(const Json& m)
{
    // Order matters: members are read only after m is known to be an object that holds them. A
    // type that is not a text simply compares unequal to "call".
    if (!m.is_object() || !m.contains("type") || m["type"] != "call" || !m.contains("id") || !IsId(m["id"])) {
        return std::nullopt;
    }
    return IntegerOf<std::int64_t>(m["id"]);
}

} // namespace viewkit
