// The JSON description that qcfwrite turns into a container.
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/QuorvaneAOTSerializer.h"
#include "tools/qcf/QcfBytes.h"
#include "tools/qcf/QcfWriter.h"

namespace qv::tools {
namespace {

// Being noreturn, it can close a function that returns a value, as in ResourceTypeOf and BytesOf.
[[noreturn]] void Fail(const std::string& where, const std::string& why) {
    throw std::runtime_error("qcf description: " + where + ": " + why);
}

// A number is taken without a check against the known types, so a description can use types that
// have no name. A negative number, a fraction, an unknown name or null ends in Fail.
QCFResourceType ResourceTypeOf(const engine::Json& j, const std::string& where) {
    if (j.is_number_unsigned()) return static_cast<QCFResourceType>(j.get<std::uint32_t>());
    if (j.is_string()) {
        if (auto t = ParseQCFResourceType(j.get<std::string>())) return *t;
    }
    Fail(where, "not a resource type name or number");
}

Bytes HexBytes(const std::string& hex, const std::string& where) {
    Bytes out;
    // Holds the first digit of a pair until the second arrives; -1 means none is waiting.
    // Whitespace leaves it alone, so "4 1" still gives the byte 0x41.
    int high = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t') continue;
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) Fail(where, "not hexadecimal");
        if (high < 0) {
            high = v;
        } else {
            // For "4f" this is 4 << 4 | 15, which is 79.
            out.push_back(std::uint8_t(high << 4 | v));
            high = -1;
        }
    }
    // A digit still waiting here has no partner: "abc" yields 0xab and then fails on the c.
    if (high >= 0) Fail(where, "odd number of hex digits");
    return out;
}

// Keeps an absent key apart from an empty string. A key that is present but holds no string, null
// included, throws a Json exception that WriterFromJson turns into a description error.
std::optional<std::string> OptionalText(const engine::Json& j, const char* key) {
    if (!j.contains(key)) return std::nullopt;
    return j[key].get<std::string>();
}

// {"type", "typeName", "assemblyType", "arrayItem", "fieldName"}: the field data message of data nodes.
Bytes FieldDataOf(const engine::Json& j) {
    SerializedFieldData d;
    d.type = j.value("type", 0);
    d.typeName = OptionalText(j, "typeName");
    d.assemblyType = j.value("assemblyType", 0);
    d.arrayItem = j.value("arrayItem", false);
    d.fieldName = OptionalText(j, "fieldName");
    return QuorvaneAOTSerializer::Serialize(d);
}

// {"type", "typeName", "assemblyType", "count", "itemIDs", "fieldName"}: the collection data message.
Bytes CollectionDataOf(const engine::Json& j) {
    SerializedCollectionData d;
    d.type = j.value("type", 0);
    d.typeName = OptionalText(j, "typeName");
    d.assemblyType = j.value("assemblyType", 0);
    // The count is taken as written and not derived from itemIDs, so a description has to keep the
    // two in step itself.
    d.count = j.value("count", 0);
    if (j.contains("itemIDs")) d.itemIDs = j["itemIDs"].get<std::vector<std::uint32_t>>();
    d.fieldName = OptionalText(j, "fieldName");
    return QuorvaneAOTSerializer::Serialize(d);
}

// A string is UTF-8 text; {"hex": "..."}, {"file": "path"}, {"json": value}, {"floats": [..]} (float32),
// {"u32": [..]}, {"fieldData": {..}}, {"collectionData": {..}} and {"weightTables": [{..}]} (length-prefixed)
// give other bytes.
Bytes BytesOf(const engine::Json& j, const std::filesystem::path& baseDir, const std::string& where) {
    // Callers pass null for an absent key, so leaving out "payload", "metaData" or "data" means no
    // bytes.
    if (j.is_null()) return {};
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        return Bytes(s.begin(), s.end());
    }
    // Exactly one key is required, so an object naming two sources, such as "hex" and "file", is
    // refused instead of one being picked.
    if (j.is_object() && j.size() == 1) {
        if (j.contains("hex") && j["hex"].is_string()) return HexBytes(j["hex"].get<std::string>(), where);
        if (j.contains("json")) {
            // dump() without arguments writes compact text, so the spacing used in the description
            // is not kept.
            const std::string s = j["json"].dump();
            return Bytes(s.begin(), s.end());
        }
        if (j.contains("floats")) {
            Bytes out;
            for (float f : j["floats"].get<std::vector<float>>()) {
                std::uint32_t bits;
                // Copies the bit pattern, not the value: 1.0 goes out as 0x3F800000.
                std::memcpy(&bits, &f, 4);
                PutU32(out, bits);
            }
            return out;
        }
        if (j.contains("u32")) {
            Bytes out;
            for (std::uint32_t v : j["u32"].get<std::vector<std::uint32_t>>()) PutU32(out, v);
            return out;
        }
        if (j.contains("fieldData")) return FieldDataOf(j["fieldData"]);
        if (j.contains("collectionData")) return CollectionDataOf(j["collectionData"]);
        if (j.contains("weightTables")) {
            Bytes out;
            for (const auto& t : j["weightTables"]) {
                WeightTable w;
                w.BoneName0 = OptionalText(t, "BoneName0");
                w.BoneName1 = OptionalText(t, "BoneName1");
                w.BoneName2 = OptionalText(t, "BoneName2");
                w.BoneName3 = OptionalText(t, "BoneName3");
                w.Weight0 = t.value("Weight0", 0.0f);
                w.Weight1 = t.value("Weight1", 0.0f);
                w.Weight2 = t.value("Weight2", 0.0f);
                w.Weight3 = t.value("Weight3", 0.0f);
                // Serialized before anything is appended, because the length has to stand in front
                // of the message.
                const Bytes message = ProtocolBufferSerializer::SerializeWeightTableData(w);
                PutU32(out, static_cast<std::uint32_t>(message.size()));
                out.insert(out.end(), message.begin(), message.end());
            }
            return out;
        }
        if (j.contains("file") && j["file"].is_string()) {
            // A relative path starts at baseDir; an absolute one replaces it, as the path operator
            // does.
            const auto path = baseDir / j["file"].get<std::string>();
            std::ifstream in(path, std::ios::binary);
            if (!in) Fail(where, "cannot read " + path.string());
            return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // Also reached when "hex" or "file" holds something other than a string.
    Fail(where, "expected a string or one of {\"hex\"}, {\"file\"}, {\"json\"}, {\"floats\"}, {\"u32\"}, "
                "{\"fieldData\"}, {\"collectionData\"}, {\"weightTables\"}");
}

QcfNodeRecord NodeOf(const engine::Json& j, const std::string& where, int depth) {
    // Parsing recurses once per level, so the limit turns an overly deep tree into an error before
    // the stack runs out. The root is depth 0.
    if (depth > 1000) Fail(where, "node tree too deep");
    if (!j.is_object()) Fail(where, "expected an object");
    QcfNodeRecord node;
    // "type" is the one required key: without it the default null fails here, while id falls back
    // to 0 and the name to empty text.
    node.resourceType = ResourceTypeOf(j.value("type", engine::Json()), where + ".type");
    node.referenceID = j.value("id", 0u);
    node.nodeName = j.value("name", std::string());
    if (j.contains("children")) {
        if (!j["children"].is_array()) Fail(where + ".children", "expected an array");
        std::size_t i = 0;
        for (const auto& c : j["children"]) {
            // The location grows with the recursion, so an error reads like
            // "blocks[0].nodes.children[2].type".
            node.children.push_back(NodeOf(c, where + ".children[" + std::to_string(i++) + "]", depth + 1));
        }
    }
    return node;
}

} // namespace

// Blocks are handed to the writer in the order of the description. Without "blocks" the result is
// a writer with only its file type and index setting.
QcfWriter WriterFromJson(const engine::Json& d, const std::filesystem::path& baseDir) {
    if (!d.is_object()) Fail("top level", "expected an object");
    try {
        QcfWriter writer(static_cast<QCFfileType>(d.value("fileType", 0)));
        writer.SetWriteIndex(d.value("index", true));
        if (d.contains("blocks")) {
            std::size_t bi = 0;
            for (const auto& b : d["blocks"]) {
                const std::string where = "blocks[" + std::to_string(bi++) + "]";
                // The keys decide the kind of block, tested in this order: "nodes", then
                // "rawBlockType", then a resource block. A block with both "nodes" and "records"
                // sets only the node tree.
                if (b.contains("nodes")) {
                    writer.SetNodeTree(NodeOf(b["nodes"], where + ".nodes", 0));
                } else if (b.contains("rawBlockType")) {
                    writer.AddRawChunk(b["rawBlockType"].get<std::int32_t>(),
                                       BytesOf(b.value("payload", engine::Json()), baseDir, where + ".payload"));
                } else {
                    const auto type = ResourceTypeOf(b.value("resourceType", engine::Json()), where + ".resourceType");
                    std::vector<QcfResourceRecord> records;
                    std::size_t ri = 0;
                    for (const auto& r : b.value("records", engine::Json::array())) {
                        const std::string rw = where + ".records[" + std::to_string(ri++) + "]";
                        QcfResourceRecord rec;
                        // Uses at() because a record must have an id; its absence throws and ends
                        // up in the handler below.
                        rec.resourceID = r.at("id").get<std::uint32_t>();
                        // Accepts a boolean or a number: true becomes 1, and 2 stays 2. The
                        // reference keeps the temporary returned by value() alive until the end of
                        // the loop body.
                        const auto& streamed = r.value("streamed", engine::Json(false));
                        rec.streamed = streamed.is_boolean() ? std::uint8_t(streamed.get<bool>())
                                                             : streamed.get<std::uint8_t>();
                        rec.metaDataType = static_cast<MetaDataType>(r.value("metaDataType", 0));
                        rec.metaData = BytesOf(r.value("metaData", engine::Json()), baseDir, rw + ".metaData");
                        rec.resourceData = BytesOf(r.value("data", engine::Json()), baseDir, rw + ".data");
                        records.push_back(std::move(rec));
                    }
                    writer.AddResourceBlock(type, std::move(records));
                }
            }
        }
        // Errors raised by Fail are not Json exceptions, so they pass the handler below with their
        // exact location. Json's own errors get the same exception type but only the general place
        // "description".
        return writer;
    } catch (const engine::Json::exception& e) {
        Fail("description", e.what());
    }
}

} // namespace qv::tools
