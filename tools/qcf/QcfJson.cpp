// The JSON description that qcfwrite turns into a container.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/qcf/QcfWriter.h"

namespace qv::tools {
namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& why) {
    throw std::runtime_error("qcf description: " + where + ": " + why);
}

QCFResourceType ResourceTypeOf(const engine::Json& j, const std::string& where) {
    if (j.is_number_unsigned()) return static_cast<QCFResourceType>(j.get<std::uint32_t>());
    if (j.is_string()) {
        if (auto t = ParseQCFResourceType(j.get<std::string>())) return *t;
    }
    Fail(where, "not a resource type name or number");
}

Bytes HexBytes(const std::string& hex, const std::string& where) {
    Bytes out;
    int high = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t') continue;
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) Fail(where, "not hexadecimal");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(std::uint8_t(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) Fail(where, "odd number of hex digits");
    return out;
}

// A string is UTF-8 text; {"hex": "..."}, {"file": "path"} or {"json": value} give other bytes.
Bytes BytesOf(const engine::Json& j, const std::filesystem::path& baseDir, const std::string& where) {
    if (j.is_null()) return {};
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        return Bytes(s.begin(), s.end());
    }
    if (j.is_object() && j.size() == 1) {
        if (j.contains("hex") && j["hex"].is_string()) return HexBytes(j["hex"].get<std::string>(), where);
        if (j.contains("json")) {
            const std::string s = j["json"].dump();
            return Bytes(s.begin(), s.end());
        }
        if (j.contains("file") && j["file"].is_string()) {
            const auto path = baseDir / j["file"].get<std::string>();
            std::ifstream in(path, std::ios::binary);
            if (!in) Fail(where, "cannot read " + path.string());
            return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    Fail(where, "expected a string or one of {\"hex\"}, {\"file\"}, {\"json\"}");
}

QcfNodeRecord NodeOf(const engine::Json& j, const std::string& where, int depth) {
    if (depth > 1000) Fail(where, "node tree too deep");
    if (!j.is_object()) Fail(where, "expected an object");
    QcfNodeRecord node;
    node.resourceType = ResourceTypeOf(j.value("type", engine::Json()), where + ".type");
    node.referenceID = j.value("id", 0u);
    node.nodeName = j.value("name", std::string());
    if (j.contains("children")) {
        if (!j["children"].is_array()) Fail(where + ".children", "expected an array");
        std::size_t i = 0;
        for (const auto& c : j["children"]) {
            node.children.push_back(NodeOf(c, where + ".children[" + std::to_string(i++) + "]", depth + 1));
        }
    }
    return node;
}

} // namespace

QcfWriter WriterFromJson(const engine::Json& d, const std::filesystem::path& baseDir) {
    if (!d.is_object()) Fail("top level", "expected an object");
    try {
        QcfWriter writer(static_cast<QCFfileType>(d.value("fileType", 0)));
        writer.SetWriteIndex(d.value("index", true));
        if (d.contains("blocks")) {
            std::size_t bi = 0;
            for (const auto& b : d["blocks"]) {
                const std::string where = "blocks[" + std::to_string(bi++) + "]";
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
                        rec.resourceID = r.at("id").get<std::uint32_t>();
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
        return writer;
    } catch (const engine::Json::exception& e) {
        Fail("description", e.what());
    }
}

} // namespace qv::tools
