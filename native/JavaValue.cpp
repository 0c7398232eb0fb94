/*
 * Parses JNI-style signatures into types and holds the variant value that is checked against them.
 * JavaSignature::Parse walks the text with one shared position that ParseType advances past each
 * type. Fits then decides whether a value's stored alternative suits a parsed type, and DefaultFor
 * yields a value that Fits accepts for the same type. The typed accessors convert nothing: they
 * return the stored alternative or throw with the text from ToString.
 */
#include "native/JavaValue.h"

#include "native/JavaObject.h"

#include <sstream>

namespace native {

// The inverse of ParseType: a String array gives "[Ljava/lang/String;" and a plain int gives "I".
std::string JavaType::Descriptor() const {
    std::string text = array ? "[" : "";
    if (kind == 'L') {
        text += "L" + className + ";";
    } else {
        text += kind;
    }
    return text;
}

namespace {

// Reads one type at pos and leaves pos just past it. Text that stops after the bracket, as in
// "([", is reported as truncated instead of being read beyond its end.
JavaType ParseType(std::string_view signature, std::size_t& pos, bool allowVoid) {
    JavaType type;
    if (pos < signature.size() && signature[pos] == '[') {
        type.array = true;
        ++pos;
        if (pos < signature.size() && signature[pos] == '[') {
            throw JavaException("Unsupported nested array in signature: " + std::string(signature));
        }
    }
    if (pos >= signature.size()) throw JavaException("Truncated signature: " + std::string(signature));
    const char c = signature[pos++];
    switch (c) {
    case 'Z': case 'B': case 'C': case 'S': case 'I': case 'J': case 'F': case 'D':
        type.kind = c;
        return type;
    case 'V':
        // Void is valid only as a result, and "[V" is refused even there.
        if (!allowVoid || type.array) throw JavaException("Misplaced void in signature: " + std::string(signature));
        type.kind = 'V';
        return type;
    case 'L': {
        const std::size_t end = signature.find(';', pos);
        if (end == std::string_view::npos || end == pos) {
            throw JavaException("Bad class name in signature: " + std::string(signature));
        }
        type.kind = 'L';
        type.className = std::string(signature.substr(pos, end - pos));
        if (type.className.find('.') != std::string::npos) {
            throw JavaException("Class names in signatures use slashes: " + std::string(signature));
        }
        pos = end + 1;
        return type;
    }
    default:
        throw JavaException("Bad type '" + std::string(1, c) + "' in signature: " + std::string(signature));
    }
}

// A string value is not held as a JavaObjectRef, so the class names that may receive one are
// listed here.
bool AcceptsString(const std::string& className) {
    return className == "java/lang/String" || className == "java/lang/Object" ||
           className == "java/lang/CharSequence";
}

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

JavaSignature JavaSignature::Parse(std::string_view signature) {
    if (signature.empty() || signature[0] != '(') throw JavaException("Signature must start with '(': " + std::string(signature));
    JavaSignature parsed;
    std::size_t pos = 1;
    while (pos < signature.size() && signature[pos] != ')') parsed.arguments.push_back(ParseType(signature, pos, false));
    if (pos >= signature.size()) throw JavaException("Signature lacks ')': " + std::string(signature));
    ++pos;
    parsed.result = ParseType(signature, pos, true);
    // ParseType stops after one type, so "()II" would otherwise pass as "()I".
    if (pos != signature.size()) throw JavaException("Trailing text in signature: " + std::string(signature));
    return parsed;
}

// Constructing a std::string from a null pointer is undefined, so null leaves the monostate in
// place.
JavaValue::JavaValue(const char* v) {
    if (v) value_ = std::string(v);
}

JavaValue JavaValue::DefaultFor(const JavaType& type) {
    if (type.array) return {};
    switch (type.kind) {
    case 'Z': return JavaValue(false);
    case 'B': case 'C': case 'S': case 'I': return JavaValue(int32_t{0});
    case 'J': return JavaValue(int64_t{0});
    case 'F': return JavaValue(0.0f);
    case 'D': return JavaValue(0.0);
    default: return {};
    }
}

// Null has two stored forms, the monostate and an empty JavaObjectRef. operator== compares
// storage, so the two are unequal there although both are null here.
bool JavaValue::IsNull() const {
    if (std::holds_alternative<std::monostate>(value_)) return true;
    if (auto* object = std::get_if<JavaObjectRef>(&value_)) return *object == nullptr;
    return false;
}

namespace {
template <class T>
const T& Get(const JavaValue::Storage& value, const char* wanted, const JavaValue& self) {
    // The result is a reference into the variant, so it lasts only while the JavaValue lives and
    // is not reassigned.
    if (auto* v = std::get_if<T>(&value)) return *v;
    throw JavaException(std::string("Java value is not ") + wanted + ": " + self.ToString());
}
} // namespace

bool JavaValue::Bool() const { return Get<bool>(value_, "a boolean", *this); }
int32_t JavaValue::Int() const { return Get<int32_t>(value_, "an int", *this); }
int64_t JavaValue::Long() const { return Get<int64_t>(value_, "a long", *this); }
float JavaValue::Float() const { return Get<float>(value_, "a float", *this); }
double JavaValue::Double() const { return Get<double>(value_, "a double", *this); }
// A null string is stored as the monostate, so this throws for it; IsNull has to be asked first
// where null is possible.
const std::string& JavaValue::String() const { return Get<std::string>(value_, "a string", *this); }
JavaObjectRef JavaValue::Object() const {
    if (std::holds_alternative<std::monostate>(value_)) return nullptr;
    return Get<JavaObjectRef>(value_, "an object", *this);
}
const std::vector<uint8_t>& JavaValue::ByteArray() const { return Get<std::vector<uint8_t>>(value_, "a byte array", *this); }
const std::vector<int32_t>& JavaValue::IntArray() const { return Get<std::vector<int32_t>>(value_, "an int array", *this); }
const std::vector<float>& JavaValue::FloatArray() const { return Get<std::vector<float>>(value_, "a float array", *this); }
const std::vector<std::string>& JavaValue::StringArray() const {
    return Get<std::vector<std::string>>(value_, "a string array", *this);
}
const std::vector<JavaObjectRef>& JavaValue::ObjectArray() const {
    return Get<std::vector<JavaObjectRef>>(value_, "an object array", *this);
}

bool JavaValue::Fits(const JavaType& type) const {
    // Void takes the monostate alone; an empty JavaObjectRef does not fit.
    if (type.kind == 'V' && !type.array) return std::holds_alternative<std::monostate>(value_);
    // Any reference type takes null, while primitives fall through and reject it.
    if (type.IsReference() && IsNull()) return true;
    if (type.array) {
        switch (type.kind) {
        case 'B': return std::holds_alternative<std::vector<uint8_t>>(value_);
        case 'I': return std::holds_alternative<std::vector<int32_t>>(value_);
        case 'F': return std::holds_alternative<std::vector<float>>(value_);
        case 'L':
            // A string vector fits String[] but not Object[], although a single string fits
            // Object.
            return type.className == "java/lang/String" ? std::holds_alternative<std::vector<std::string>>(value_)
                                                         : std::holds_alternative<std::vector<JavaObjectRef>>(value_);
        default: return false;
        }
    }
    switch (type.kind) {
    case 'Z': return std::holds_alternative<bool>(value_);
    // Byte, char, short and int share the int32_t alternative; an int64_t does not fit, however
    // small its value.
    case 'B': case 'C': case 'S': case 'I': return std::holds_alternative<int32_t>(value_);
    case 'J': return std::holds_alternative<int64_t>(value_);
    case 'F': return std::holds_alternative<float>(value_);
    case 'D': return std::holds_alternative<double>(value_);
    case 'L':
        if (std::holds_alternative<std::string>(value_)) return AcceptsString(type.className);
        // The object's own class is not compared with the named one; only String is barred, since
        // strings have their own alternative.
        return std::holds_alternative<JavaObjectRef>(value_) && !type.IsString();
    default: return false;
    }
}

// Suffixes and quotes keep the kinds apart in messages: an int 5 prints as 5, a long as 5L and a
// float as 5f. Byte arrays show only their length.
std::string JavaValue::ToString() const {
    std::ostringstream out;
    auto list = [&out](const auto& items, auto write) {
        out << '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) out << ", ";
            write(items[i]);
        }
        out << ']';
    };
    std::visit(Overloaded{
                   [&](std::monostate) { out << "null"; },
                   [&](bool v) { out << (v ? "true" : "false"); },
                   [&](int32_t v) { out << v; },
                   [&](int64_t v) { out << v << 'L'; },
                   [&](float v) { out << v << 'f'; },
                   [&](double v) { out << v; },
                   [&](const std::string& v) { out << '"' << v << '"'; },
                   [&](const JavaObjectRef& v) { out << (v ? "<" + v->ClassName() + ">" : std::string("null")); },
                   [&](const std::vector<uint8_t>& v) { out << "byte[" << v.size() << "]"; },
                   [&](const std::vector<int32_t>& v) { list(v, [&](int32_t x) { out << x; }); },
                   [&](const std::vector<float>& v) { list(v, [&](float x) { out << x << 'f'; }); },
                   [&](const std::vector<std::string>& v) { list(v, [&](const std::string& x) { out << '"' << x << '"'; }); },
                   [&](const std::vector<JavaObjectRef>& v) {
                       list(v, [&](const JavaObjectRef& x) { out << (x ? "<" + x->ClassName() + ">" : std::string("null")); });
                   },
               },
               value_);
    return out.str();
}

} // namespace native
