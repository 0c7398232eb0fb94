#pragma once
// Values and signatures crossing the seam to the phone's Java layer, in the shapes JNI uses:
// primitives, strings (nullable), objects, and one-dimensional arrays.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace native {

class JavaObject;
using JavaObjectRef = std::shared_ptr<JavaObject>;

// A failure raised on the Java side or by a misuse of the seam (bad id, wrong argument types);
// it reaches the caller like a pending Java exception would.
class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One type of a JNI signature: 'V' 'Z' 'B' 'C' 'S' 'I' 'J' 'F' 'D' or 'L' (class in className),
// with array set for a one-dimensional array of it.
struct JavaType {
    char kind = 'V';
    bool array = false;
    std::string className;  // slash form, for 'L'

    bool IsReference() const { return array || kind == 'L'; }
    bool IsString() const { return !array && kind == 'L' && className == "java/lang/String"; }
    std::string Descriptor() const;
    bool operator==(const JavaType&) const = default;
};

struct JavaSignature {
    std::vector<JavaType> arguments;
    JavaType result;

    // Throws JavaException for a malformed signature.
    static JavaSignature Parse(std::string_view signature);
};

class JavaValue {
public:
    using Storage = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, JavaObjectRef,
                                 std::vector<uint8_t>, std::vector<int32_t>, std::vector<float>,
                                 std::vector<std::string>, std::vector<JavaObjectRef>>;

    JavaValue() = default;  // null (also the result of a void method)
    JavaValue(bool v) : value_(v) {}
    JavaValue(int32_t v) : value_(v) {}
    JavaValue(int64_t v) : value_(v) {}
    JavaValue(float v) : value_(v) {}
    JavaValue(double v) : value_(v) {}
    JavaValue(const char* v);  // null pointer gives a null string
    JavaValue(std::string v) : value_(std::move(v)) {}
    JavaValue(std::string_view v) : value_(std::string(v)) {}
    template <class T>
        requires std::is_base_of_v<JavaObject, T>
    JavaValue(std::shared_ptr<T> v) : value_(JavaObjectRef(std::move(v))) {}
    JavaValue(std::vector<uint8_t> v) : value_(std::move(v)) {}
    JavaValue(std::vector<int32_t> v) : value_(std::move(v)) {}
    JavaValue(std::vector<float> v) : value_(std::move(v)) {}
    JavaValue(std::vector<std::string> v) : value_(std::move(v)) {}
    JavaValue(std::vector<JavaObjectRef> v) : value_(std::move(v)) {}

    static JavaValue Null() { return {}; }
    // The value a method of this result type gives when nothing else is said: zero, false or null.
    static JavaValue DefaultFor(const JavaType& type);

    bool IsNull() const;  // a null reference (a null object pointer counts)
    // Accessors throw JavaException when the value holds another kind.
    bool Bool() const;
    int32_t Int() const;
    int64_t Long() const;
    float Float() const;
    double Double() const;
    const std::string& String() const;
    JavaObjectRef Object() const;  // nullptr for null
    const std::vector<uint8_t>& ByteArray() const;
    const std::vector<int32_t>& IntArray() const;
    const std::vector<float>& FloatArray() const;
    const std::vector<std::string>& StringArray() const;
    const std::vector<JavaObjectRef>& ObjectArray() const;

    // Whether the value may be passed or returned where the signature names this type.
    bool Fits(const JavaType& type) const;
    std::string ToString() const;  // for logs and test messages

    const Storage& Raw() const { return value_; }
    bool operator==(const JavaValue& other) const { return value_ == other.value_; }

private:
    Storage value_;
};

} // namespace native
