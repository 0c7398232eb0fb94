/*
 * SetUp gives each test its own randomly named directory, with the fixture library copied into
 * "store" and an empty "cache" beside it, so a test may write and delete freely. A test then
 * drives the manager in two ways: List starts a listing and steps frames until the answer arrives,
 * while Run sends a packet and reads its completion straight after the call. The package service
 * and the character library belong to the fixture and are lent to the manager as plain pointers.
 * TearDown clears the cache path and deletes the directory.
 */
#pragma once
// The library over a copy of the fixture store, a package service that writes and unpacks real
// archives at fixed paths, and a character library that records what it is given.
#include "manuscript/IExternalCharacterLibrary.h"
#include "manuscript/IManuscriptPackage.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptPackageArchive.h"

#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileWrapper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace qv::test {

namespace fs = std::filesystem;

// Binary mode keeps line endings and archive bytes as stored. A file that cannot be opened reads
// as an empty string, so a missing file and an empty one look alike here.
inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller reads it back. Earlier content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// Every file under a folder with its bytes, by relative path.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Only files are recorded, so comparing two snapshots does not notice an empty folder left
        // behind.
        if (item.is_regular_file()) files[fs::relative(item.path(), root).generic_string()] = ReadText(item.path());
    }
    return files;
}

class FilePackage : public IManuscriptPackage {
public:
    std::string exportPath;
    std::string importPath;
    // Given instead of unpacking, when set.
    std::function<std::vector<FileHandlePtr>(const std::string& baseDirectory)> unpacked;
    std::string lastBase;

    void ExportManuscript(Manuscript& manuscript, IFileWrapper& store, ResultCallback onResult) override {
        ManuscriptPackageArchive::Write(exportPath, ManuscriptPackageArchive::ManuscriptEntries(manuscript, store));
        onResult(true, "exported");
    }
    void ExportManuscriptAsPDF(Manuscript&, ResultCallback onResult) override { onResult(false, "no printer"); }
    // The answer is given before the call returns, which Run needs. The unpacked hook bypasses the
    // archive reader, so a test can hand over files that Unpack would not produce.
    void ImportManuscript(Manuscript*, const std::string& baseDirectory, ImportCallback onResult) override {
        lastBase = baseDirectory;
        if (unpacked) {
            onResult(true, "unpacked", unpacked(baseDirectory));
            return;
        }
        ManuscriptPackageArchive::UnpackResult result = ManuscriptPackageArchive::Unpack(importPath, baseDirectory);
        onResult(result.success, result.success ? "imported" : result.message, result.files);
    }
};

class RecordingCharacters : public IExternalCharacterLibrary {
public:
    std::set<std::string> existing;
    std::vector<std::pair<std::string, std::string>> added;  // (file, thumbnail or "")
    bool HasCharacterFile(const std::string& fileName) override { return existing.count(fileName) > 0; }
    void AddCharacterFileExternal(const FileHandlePtr& file, const FileHandlePtr& thumbnail) override {
        added.emplace_back(file->Name(), thumbnail ? thumbnail->Name() : "");
    }
};

class LibraryWorld : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("library-" + engine::Guid::NewGuid().ToString('N'));
        root = base / "store";
        cache = base / "cache";
        fs::create_directories(root);
        fs::create_directories(cache);
        fs::copy(fs::path(QV_TEST_FIXTURES) / "library", root, fs::copy_options::recursive);
        // The cache path is static state shared by the whole process, so TearDown has to reset it
        // or the next user would get a deleted folder.
        FilePaths::SetTemporaryCachePath(cache.string());
        store = std::make_unique<NormalFileWrapper>(root.string());
        package.exportPath = (base / "out.quor").string();
        package.importPath = package.exportPath;
        manager = scene.CreateObject("Library")->AddComponent<ManuscriptManager>();
        manager->ConnectChangeHandlers();
        manager->SetPackageService(&package);
        manager->SetCharacterLibrary(&characters);
        stepper.Step(1);
    }
    void TearDown() override {
        FilePaths::SetTemporaryCachePath("");
        fs::remove_all(base);
    }

    engine::Json List() {
        std::optional<engine::Json> headers;
        manager->ListManuscripts(store.get(), nullptr, nullptr, [&](const engine::Json& h) { headers = h; });
        Frames([&] { return headers.has_value(); });
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // timeout the test goes on with an empty value.
        EXPECT_TRUE(headers.has_value()) << "the listing never finished";
        return headers.value_or(engine::Json());
    }
    static std::vector<std::string> Names(const engine::Json& headers) {
        std::vector<std::string> names;
        for (const auto& h : headers) names.push_back(h["name"].get<std::string>());
        return names;
    }
    // Reads from disk rather than from the manager, so a check on the result proves that the
    // change was saved.
    engine::Json Document(const std::string& id) { return engine::Json::parse(ReadText(root / (id + ".quordoc"))); }

    // Frames until done, for at most half a minute: the listing's worker runs in real time and a
    // busy machine makes it slow.
    template <class F>
    void Frames(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before the first step, so no frame runs when it already holds.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            stepper.Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Runs the packet through the library and answers its completion.
    struct Completion {
        bool called = false;
        bool success = false;
        engine::Json result;
        Manuscript* manuscript = nullptr;
    };
    // The completion writes into the local c, so it has to arrive before AddManuscriptAction
    // returns. If called is still false afterwards, the packet was not answered in time.
    Completion Run(UpdatePacketType type, engine::Json token = engine::Json::object()) {
        Completion c;
        auto packet = std::make_shared<UpdatePacket>(std::make_shared<engine::Json>(std::move(token)), 0, true, type, std::nullopt,
                                                     [&c](bool s, const engine::Json& r, Manuscript* m) {
                                                         c.called = true;
                                                         c.success = s;
                                                         c.result = r;
                                                         c.manuscript = m;
                                                     });
        manager->AddManuscriptAction(packet);
        return c;
    }

    fs::path base, root, cache;
    // Members are destroyed in reverse order, so the scene with its manager goes while the store,
    // package and characters that the manager was given still exist.
    std::unique_ptr<NormalFileWrapper> store;
    FilePackage package;
    RecordingCharacters characters;
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    ManuscriptManager* manager = nullptr;
};

inline const std::string HARBOUR = "11111111-1111-4111-8111-111111111111";
inline const std::string NO_LENGTH = "22222222-2222-4222-8222-222222222222";

} // namespace qv::test
