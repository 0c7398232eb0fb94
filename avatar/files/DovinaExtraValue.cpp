/*
 * Packs number lists, vectors and a text into a .NET binary-formatter stream, carries such bytes
 * in the pixels of a texture, and reads them back. Serialize writes a fixed header, a class record
 * whose members refer to arrays by id, then the arrays and an end mark. Parse gathers the arrays
 * by id and joins them to the members afterwards. EncodeToSprite puts a 4-byte length in front and
 * SpriteToBytes removes it; Parse expects those 4 bytes, so it takes a texture's raw bytes, not
 * the output of Serialize or SpriteToBytes.
 */
#include "avatar/files/DovinaExtraValue.h"

#include "engine/Log.h"
#include "engine/Texture.h"

#include <cmath>
#include <cstring>
#include <map>
#include <variant>

namespace qv {

namespace {

using Error = DovinaExtraValue::FormatError;
using Bytes = std::vector<std::uint8_t>;

// These numbers are part of the stream format and cannot be reassigned. RecordName names further
// record types that appear here only in log messages.
enum Record : std::uint8_t {
    ClassWithId = 1, ClassWithMembersAndTypes = 5, BinaryObjectString = 6, BinaryArray = 7, MemberReference = 9,
    ObjectNull = 10, MessageEnd = 11, BinaryLibrary = 12, ArraySinglePrimitive = 15,
};
// The declared type of a member; it decides which extra bytes follow the type list, and both
// Serialize and Parse depend on that.
enum BinaryType : std::uint8_t { Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4, ObjectArray = 5, StringArray = 6, PrimitiveArray = 7 };
enum PrimitiveType : std::uint8_t { Int32 = 8, Single = 11 };

// The order has to match the type bytes and the member calls in Serialize. Parse goes by name, so
// these spellings are what links stored data to its fields.
const char* const kMembers[] = {"IntValues", "SecondIntValues", "FloatValues", "SecondFloatValues", "Vector3Values", "SecondVector3Values",
                                "StringValue"};

class Writer {
public:
    Bytes out;
    void Byte(std::uint8_t b) { out.push_back(b); }
    void Int(std::int32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    }
    void Float(float f) {
        std::int32_t v;
        std::memcpy(&v, &f, 4);
        Int(v);
    }
    // The length goes first in groups of seven bits, lowest first, with the high bit set while
    // more follow. 200 becomes C8 01. The loop runs at least once, so an empty text still writes a
    // zero byte.
    void Text(const std::string& s) {
        auto n = static_cast<std::uint32_t>(s.size());
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            out.push_back(b);
        } while (n);
        out.insert(out.end(), s.begin(), s.end());
    }
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Cannot wrap, because offset_ only moves after Need has confirmed the bytes.
    std::size_t Left() const { return bytes_.size() - offset_; }
    void Need(std::size_t n) const {
        if (n > Left()) throw Error("the extra values end early");
    }
    std::uint8_t Byte() {
        Need(1);
        return bytes_[offset_++];
    }
    std::uint8_t Peek() const {
        Need(1);
        return bytes_[offset_];
    }
    std::int32_t Int() {
        Need(4);
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(bytes_[offset_ + static_cast<std::size_t>(i)]) << (8 * i);
        offset_ += 4;
        return static_cast<std::int32_t>(u);
    }
    float Float() {
        const std::int32_t v = Int();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    void Skip(std::size_t n) {
        Need(n);
        offset_ += n;
    }
    std::string Text() {
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            // A 32-bit length takes at most five groups, with shifts 0 to 28; a sixth is refused,
            // which also keeps the shift below the width of the type.
            if (shift > 28) throw Error("a text length of the extra values is malformed");
            const std::uint8_t b = Byte();
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        Need(length);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + offset_), length);
        offset_ += length;
        return s;
    }
    // A count of elements of the given size that must fit in the bytes left.
    std::size_t Count(std::size_t elementSize) {
        const std::int32_t n = Int();
        // Dividing the bytes left avoids a product that could overflow, and bounds what callers
        // allocate by the size of the input.
        if (n < 0 || static_cast<std::size_t>(n) > Left() / elementSize) throw Error("the extra values claim " + std::to_string(n) + " elements");
        return static_cast<std::size_t>(n);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

using Stored = std::variant<std::vector<std::int32_t>, std::vector<float>, std::vector<engine::Vector3>>;

std::vector<engine::Vector3> ReadVectors(Reader& r, std::size_t n) {
    std::vector<engine::Vector3> out(n);
    for (auto& v : out) {
        // A full class record is skipped as a fixed 45 bytes: 26 for mark, ids, counts, member
        // names and types, plus a type name of 19 characters. The short form is a mark and two
        // ids, 1 + 4 + 4 = 9. Either way the three floats come next, so a change to the record
        // Serialize writes must change these numbers.
        if (r.Peek() == ClassWithMembersAndTypes) {
            r.Skip(45);
        } else {
            r.Skip(9);
        }
        v.x = r.Float();
        v.y = r.Float();
        v.z = r.Float();
    }
    return out;
}

const char* RecordName(std::uint8_t type) {
    switch (type) {
    case 0: return "SerializedStreamHeader";
    case ClassWithId: return "ClassWithId";
    case 2: return "SystemClassWithMembers";
    case 3: return "ClassWithMembers";
    case 4: return "SystemClassWithMembersAndTypes";
    case ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case BinaryObjectString: return "BinaryObjectString";
    case BinaryArray: return "BinaryArray";
    case 8: return "MemberPrimitiveTyped";
    case MemberReference: return "MemberReference";
    case ObjectNull: return "ObjectNull";
    case MessageEnd: return "MessageEnd";
    case BinaryLibrary: return "BinaryLibrary";
    case 13: return "ObjectNullMultiple256";
    case 14: return "ObjectNullMultiple";
    case ArraySinglePrimitive: return "ArraySinglePrimitive";
    case 16: return "ArraySingleObject";
    case 17: return "ArraySingleString";
    default: return "Unknown";
    }
}

} // namespace

// The array size follows from the texts: one byte and four ints make 17, the first library record
// 1 + 4 + 1 + 6 = 12, which leaves 28 for the second. kCoreModuleName may therefore have at most
// 22 characters, since the copy does not check the size.
const std::array<std::uint8_t, 57>& DovinaExtraValue::LEGACY_HEADER() {
    static const auto header = [] {
        Writer w;
        w.Byte(0);
        w.Int(1);
        w.Int(-1);
        w.Int(1);
        w.Int(0);
        w.Byte(BinaryLibrary);
        w.Int(2);
        w.Text("DOVINA");
        w.Byte(BinaryLibrary);
        w.Int(3);
        w.Text(kCoreModuleName);
        std::array<std::uint8_t, 57> out{};
        std::copy(w.out.begin(), w.out.end(), out.begin());
        return out;
    }();
    return header;
}

std::vector<std::uint8_t> DovinaExtraValue::Serialize(const SerializedValue& value) {
    Writer w;
    w.out.assign(LEGACY_HEADER().begin(), LEGACY_HEADER().end());
    w.Byte(ClassWithMembersAndTypes);
    // The root object takes id 1, which is why the ids below start from 2.
    w.Int(1);
    w.Text("DovinaExtraValue+SerializedValue");
    w.Int(7);
    for (const char* name : kMembers) w.Text(name);
    // One byte per member in kMembers order. The details follow in the same order: a number type
    // for each of the four primitive arrays, then class name and library id for the two vector
    // arrays, and nothing for the text.
    const std::uint8_t types[] = {PrimitiveArray, PrimitiveArray, PrimitiveArray, PrimitiveArray, Class, Class, String};
    for (auto t : types) w.Byte(t);
    w.Byte(Int32);
    w.Byte(Int32);
    w.Byte(Single);
    w.Byte(Single);
    for (int i = 0; i < 2; ++i) {
        w.Text(std::string(kVector3TypeName) + "[]");
        w.Int(3);
    }
    w.Int(2);
    // Member values: references to the arrays that follow (ids from 2), the text inline.
    std::int32_t nextId = 2;
    // An id of 0 marks an absent list. With just IntValues and FloatValues set, they get ids 2 and
    // 3, the other lists are written as null, and a text would get 4.
    std::vector<std::int32_t> ids(6, 0);
    auto member = [&](bool present, int index) {
        if (!present) {
            w.Byte(ObjectNull);
            return;
        }
        ids[static_cast<std::size_t>(index)] = nextId++;
        w.Byte(MemberReference);
        w.Int(ids[static_cast<std::size_t>(index)]);
    };
    member(value.IntValues.has_value(), 0);
    member(value.SecondIntValues.has_value(), 1);
    member(value.FloatValues.has_value(), 2);
    member(value.SecondFloatValues.has_value(), 3);
    member(value.Vector3Values.has_value(), 4);
    member(value.SecondVector3Values.has_value(), 5);
    if (value.StringValue) {
        w.Byte(BinaryObjectString);
        w.Int(nextId++);
        w.Text(*value.StringValue);
    } else {
        w.Byte(ObjectNull);
    }
    auto ints = [&](const std::optional<std::vector<std::int32_t>>& list, std::int32_t id) {
        // An absent list writes nothing here because its member is already null. An empty list
        // does write an array of length 0, so the two stay distinct after reading.
        if (!list) return;
        w.Byte(ArraySinglePrimitive);
        w.Int(id);
        w.Int(static_cast<std::int32_t>(list->size()));
        w.Byte(Int32);
        for (auto v : *list) w.Int(v);
    };
    auto floats = [&](const std::optional<std::vector<float>>& list, std::int32_t id) {
        if (!list) return;
        w.Byte(ArraySinglePrimitive);
        w.Int(id);
        w.Int(static_cast<std::int32_t>(list->size()));
        w.Byte(Single);
        for (auto v : *list) w.Float(v);
    };
    // Shared by both vector lists: the first vector of the whole stream carries the full class
    // record and later ones a short record. ReadVectors looks at each mark and so copes with
    // either.
    bool vectorClassWritten = false;
    auto vectors = [&](const std::optional<std::vector<engine::Vector3>>& list, std::int32_t id) {
        if (!list) return;
        w.Byte(BinaryArray);
        w.Int(id);
        w.Byte(0); // a single-dimension array
        w.Int(1);
        w.Int(static_cast<std::int32_t>(list->size()));
        w.Byte(Class);
        w.Text(kVector3TypeName);
        w.Int(3);
        for (const auto& v : *list) {
            // Element ids continue after those of the lists and the text, which were all given out
            // above, so no id occurs twice.
            const std::int32_t element = nextId++;
            if (!vectorClassWritten) {
                vectorClassWritten = true;
                w.Byte(ClassWithMembersAndTypes);
                w.Int(element);
                w.Text(kVector3TypeName);
                w.Int(3);
                w.Text("x");
                w.Text("y");
                w.Text("z");
                for (int i = 0; i < 3; ++i) w.Byte(Primitive);
                for (int i = 0; i < 3; ++i) w.Byte(Single);
                w.Int(3);
            } else {
                w.Byte(ClassWithId);
                w.Int(element);
                w.Int(ids[4] ? ids[4] + 100000 : 1); // the metadata id of the class record, unread
            }
            w.Float(v.x);
            w.Float(v.y);
            w.Float(v.z);
        }
    };
    ints(value.IntValues, ids[0]);
    ints(value.SecondIntValues, ids[1]);
    floats(value.FloatValues, ids[2]);
    floats(value.SecondFloatValues, ids[3]);
    vectors(value.Vector3Values, ids[4]);
    vectors(value.SecondVector3Values, ids[5]);
    w.Byte(MessageEnd);
    return w.out;
}

DovinaExtraValue::SerializedValue DovinaExtraValue::Parse(std::span<const std::uint8_t> textureBytes) {
    Reader r(textureBytes);
    // Passes over the length that EncodeToSprite puts in front; the 17 + 40 bytes after it are the
    // 57 of LEGACY_HEADER and are not compared.
    r.Int();
    r.Skip(17 + 40);
    if (r.Byte() != ClassWithMembersAndTypes) engine::Log::Error("ClassWithMembersAndTypes error");
    r.Int();
    r.Text();
    // A member takes at least two bytes, one for the length of its name and one for its type.
    const std::size_t memberCount = r.Count(2);
    struct Member {
        std::string name;
        std::uint8_t binaryType = 0;
        std::optional<std::string> text;
        std::optional<std::int32_t> reference;
    };
    std::vector<Member> members(memberCount);
    // The stream stores all names, then all types, then the type details, so each needs a pass of
    // its own.
    for (auto& m : members) m.name = r.Text();
    for (auto& m : members) m.binaryType = r.Byte();
    for (auto& m : members) {
        if (m.binaryType == Primitive || m.binaryType == PrimitiveArray) {
            r.Byte();
        } else if (m.binaryType == Class) {
            r.Text();
            r.Int();
        }
    }
    r.Skip(4);
    for (auto& m : members) {
        // A primitive member would have its value inline, without a record mark, and this reader
        // has no path for that.
        if (m.binaryType == Primitive) throw Error("Primitive property");
        const std::uint8_t type = r.Byte();
        if (type == BinaryObjectString) {
            r.Int();
            m.text = r.Text();
        } else if (type == ObjectNull) {
        } else if (type == MemberReference) {
            // The array comes later in the stream, so only its id is kept until the store is
            // filled.
            m.reference = r.Int();
        } else {
            engine::Log::Warning(std::string("ReadValue : ") + RecordName(type));
        }
    }
    std::map<std::int32_t, Stored> store;
    // Only the end mark finishes the loop; data that stops earlier makes Byte throw.
    while (true) {
        const std::uint8_t type = r.Byte();
        if (type == MessageEnd) break;
        if (type == ArraySinglePrimitive) {
            const std::int32_t id = r.Int();
            const std::int32_t length = r.Int();
            const std::uint8_t primitive = r.Byte();
            if (length < 0 || static_cast<std::size_t>(length) > r.Left() / 4) {
                if (primitive == Single || primitive == Int32) throw Error("an array of the extra values is longer than its data");
                continue;
            }
            if (primitive == Single) {
                std::vector<float> values(static_cast<std::size_t>(length));
                for (auto& v : values) v = r.Float();
                store[id] = std::move(values);
            } else if (primitive == Int32) {
                std::vector<std::int32_t> values(static_cast<std::size_t>(length));
                for (auto& v : values) v = r.Int();
                store[id] = std::move(values);
            }
        } else if (type == BinaryArray) {
            const std::int32_t id = r.Int();
            const std::uint8_t kind = r.Byte();
            const std::int32_t rank = r.Int();
            const std::int32_t length = r.Int();
            // These array kinds carry one lower bound per dimension, which is skipped. Serialize
            // writes kind 0, which has none.
            if (kind >= 3 && kind <= 5) {
                if (rank < 0 || static_cast<std::size_t>(rank) > r.Left() / 4) throw Error("an array rank of the extra values is out of range");
                r.Skip(static_cast<std::size_t>(rank) * 4);
            }
            r.Byte();
            const std::string className = r.Text();
            r.Int();
            if (className != kVector3TypeName) throw Error("the extra values hold an array of " + className);
            // A vector takes at least a 9-byte record start and 12 bytes of floats, so 3 vectors
            // need 63 bytes. The check comes before the list is allocated.
            if (length < 0 || static_cast<std::size_t>(length) > r.Left() / 21) throw Error("a vector array of the extra values is longer than its data");
            store[id] = ReadVectors(r, static_cast<std::size_t>(length));
        } else {
            engine::Log::Warning(std::string("ReadValues : ") + RecordName(type));
        }
    }
    SerializedValue result;
    for (const auto& m : members) {
        // Stays null when the member was null or its id has no array. The helpers below also give
        // no value when the array is of another kind, so a mismatch leaves the field unset instead
        // of throwing.
        const Stored* stored = nullptr;
        if (m.reference) {
            auto it = store.find(*m.reference);
            if (it != store.end()) stored = &it->second;
        }
        auto ints = [&]() -> std::optional<std::vector<std::int32_t>> {
            if (const auto* v = stored ? std::get_if<std::vector<std::int32_t>>(stored) : nullptr) return *v;
            return std::nullopt;
        };
        auto floats = [&]() -> std::optional<std::vector<float>> {
            if (const auto* v = stored ? std::get_if<std::vector<float>>(stored) : nullptr) return *v;
            return std::nullopt;
        };
        auto vectors = [&]() -> std::optional<std::vector<engine::Vector3>> {
            if (const auto* v = stored ? std::get_if<std::vector<engine::Vector3>>(stored) : nullptr) return *v;
            return std::nullopt;
        };
        // Members with other names are ignored, and fields without a member stay unset.
        if (m.name == "IntValues") result.IntValues = ints();
        else if (m.name == "SecondIntValues") result.SecondIntValues = ints();
        else if (m.name == "FloatValues") result.FloatValues = floats();
        else if (m.name == "SecondFloatValues") result.SecondFloatValues = floats();
        else if (m.name == "Vector3Values") result.Vector3Values = vectors();
        else if (m.name == "SecondVector3Values") result.SecondVector3Values = vectors();
        else if (m.name == "StringValue") result.StringValue = m.text;
    }
    return result;
}

// Rounds up to a power of two, the divisor being the natural logarithm of 2: 5 gives 2.32, rounded
// up to 3, and so 8. The argument has to be above 0.
float DovinaExtraValue::getSize(float size) { return std::pow(2.0f, std::ceil(std::log(size) / 0.6931472f)); }

std::unique_ptr<engine::Texture2D> DovinaExtraValue::EncodeToSprite(std::span<const std::uint8_t> data) {
    // Counts 4-byte pixels for data and length, rounded up. 100 bytes give 26 pixels, a root of
    // 5.1, a width of 8 and a height of 4, so 128 bytes hold the 104 needed. Empty data still
    // gives one pixel, which keeps the logarithm defined.
    const std::size_t pixels = (data.size() + 4 + 3) / 4;
    const int width = std::max(1, static_cast<int>(std::ceil(getSize(std::sqrt(static_cast<float>(pixels))))));
    const int height = static_cast<int>((pixels + static_cast<std::size_t>(width) - 1) / static_cast<std::size_t>(width));
    // Zero filled, so the unused bytes after the data have a fixed value.
    Bytes raw(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) raw[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(data.begin(), data.end(), raw.begin() + 4);
    auto texture = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::ARGB32, false);
    texture->SetName(kSpriteName);
    if (!texture->LoadRawTextureData(raw)) throw Error("the extra values do not fit their texture");
    return texture;
}

std::optional<std::vector<std::uint8_t>> DovinaExtraValue::SpriteToBytes(const engine::Texture2D& texture) {
    const auto& raw = texture.GetRawTextureData();
    if (raw.size() < 4) return std::nullopt;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(raw[static_cast<std::size_t>(i)]) << (8 * i);
    // The stored length separates the data from the padding and is checked before use. For 100
    // bytes in a raw size of 128, bytes 4 to 103 are returned. A length of 0 gives an empty list,
    // not an absent one.
    if (length > raw.size() - 4) return std::nullopt;
    return Bytes(raw.begin() + 4, raw.begin() + 4 + static_cast<std::ptrdiff_t>(length));
}

} // namespace qv
