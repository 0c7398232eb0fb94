/*
 * Stamps objects with the engine version and build time, and gives a finished content file a name
 * that carries its checksum. The checksum step waits for the file, reads it whole, writes a copy
 * under the new name and only then removes the old files. Its failures are logged and turned into
 * an empty result, so a worker thread is not ended by an exception.
 */
#include "host/platform/BundleVersionHandling.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/platform/BundleVersion.h"
#include "host/helpers/CRC32.h"
#include "host/platform/EngineVersionParser.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace qv {

namespace {

// <base>.<one or more digits><ext>
bool IsChecksumVariant(const std::string& name, const std::string& base, const std::string& ext) {
    std::string prefix = base + ".";
    // Ensures at least one character between prefix and extension, and keeps the suffix position
    // below from going negative. For base "hero" and ext ".bin", "hero.7.bin" passes while
    // "hero.bin" is too short.
    if (name.size() <= prefix.size() + ext.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
    for (size_t i = prefix.size(); i < name.size() - ext.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

} // namespace

EngineVersion BundleVersionHandling::ParseEngineVersion(std::string_view text) {
    return EngineVersionParser::Parse(text);
}

void BundleVersionHandling::AddVersionInfo(engine::Object& object) {
    // Old stamps go at once, before the new one is added, so the object ends up with a single one.
    for (BundleVersion* old : object.GetComponents<BundleVersion>()) object.GetScene().DestroyImmediate(old);
    auto* stamp = object.AddComponent<BundleVersion>();
    if (!stamp) return;
    stamp->Version = ParseEngineVersion(ENGINE_VERSION_TEXT);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0: tm_year 130 and tm_mon 0 become 2030
    // and 1.
    stamp->Date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::optional<fs::path> BundleVersionHandling::AddChecksum(const fs::path& path) {
    try {
        std::error_code ec;
        // With an error code, a failed query counts as "not there yet" instead of throwing. Six
        // sleeps of 50 ms make about 300 ms before the seventh miss gives up.
        for (int attempt = 0; !fs::exists(path, ec); ++attempt) {
            if (attempt >= WAIT_ATTEMPTS) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_MILLISECONDS));
        }

        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            if (!in) throw std::runtime_error("cannot open " + path.string());
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad()) throw std::runtime_error("cannot read " + path.string());
        }
        uint32_t crc = CRC32::CalculateCRC32(bytes);

        fs::path folder = path.parent_path();
        std::string base = path.stem().string();
        std::string ext = path.extension().string();
        // "hero.bin" with checksum 123 becomes "hero.123.bin".
        fs::path target = folder / (base + "." + std::to_string(crc) + ext);

        // Written in full before anything is deleted, so a failed write loses nothing.
        fs::path temp = target;
        // In the same folder as the target, so the rename stays within one file system.
        temp += ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Closed before the test, because buffered bytes may fail to reach the disk only at
            // this point.
            out.close();
            if (!out) {
                // Uses the error code form so that a failed clean-up does not hide the write
                // error.
                fs::remove(temp, ec);
                throw std::runtime_error("cannot write " + temp.string());
            }
        }
        fs::rename(temp, target);

        // Collected first and deleted afterwards, so the folder does not change while it is being
        // listed.
        std::vector<fs::path> stale;
        // A bare file name has an empty parent path, which cannot be listed; "." stands for the
        // current folder.
        for (auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder)) {
            if (!entry.is_regular_file()) continue;
            std::string name = entry.path().filename().string();
            // The new file also fits the variant pattern and would otherwise be deleted.
            if (name == target.filename().string()) continue;
            if (name == path.filename().string() || IsChecksumVariant(name, base, ext)) stale.push_back(entry.path());
        }
        // A failed delete throws, so the caller gets nullopt although the new file is already in
        // place.
        for (auto& p : stale) fs::remove(p);

        engine::Log::Info("Bundle Generated with checksum: " + std::to_string(crc));
        return target;
    } catch (const std::exception& e) {
        engine::Log::Error("Aborting current checksum thread operation");
        engine::Log::Debug(e.what());
        return std::nullopt;
    }
}

} // namespace qv
