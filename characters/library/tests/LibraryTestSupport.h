/*
 * Runs the library component against real files and breaks chosen file operations on demand. The
 * fixture builds the store over a fresh folder and shares one Faults object with it. The store
 * wraps the handles it lists, finds or creates, and a handle consults the switches when it is
 * opened or deleted, so a test can flip a switch after the handle was given out. Test files are
 * planted and inspected directly on disk, past the store, so the switches do not disturb setup or
 * checks. Listing answers arrive through a callback, which is why frames are stepped until one
 * comes.
 */
#pragma once
// A character store in a temporary folder whose writes and deletes can be made to fail, the
// library component over it, and readers of what is on disk.
#include "characters/data/QCDFileFormat.h"
#include "characters/data/QCDdataParts.h"
#include "characters/data/QCDdataType.h"
#include "characters/library/CharacterObjectManager.h"
#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/JsonParse.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "host/files/NormalFileHandle.h"
#include "host/files/NormalFileWrapper.h"
#include "tools/qcd/CustomCharacterWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

namespace fs = std::filesystem;

struct Faults {
    bool writes = false;   // every replacing write fails before it is committed
    bool deletes = false;  // every delete fails
    std::string only;      // when set, only files whose name contains it fail
    // Counted when a write stream is requested, not per Write call, so one attempt adds one
    // however many blocks it would have written.
    int failedWrites = 0;
    // Plain case-sensitive substring match: with only set to "_a1", "Eva_a1.qcd" fails and
    // "Eva_b2.qcd" goes through.
    bool Applies(const std::string& name) const { return only.empty() || name.find(only) != std::string::npos; }
};

// Stands in for a file opened for writing. Opening succeeds and Write throws, so the caller meets
// the failure in the middle of its save, and nothing reaches the disk.
class FailingStream : public Stream {
public:
    bool CanRead() const override { return false; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override { return true; }
    std::int64_t Length() override { return 0; }
    std::int64_t Position() override { return 0; }
    void SetPosition(std::int64_t) override {}
    std::size_t Read(std::span<std::uint8_t>, std::size_t, std::size_t) override { return 0; }
    void Write(std::span<const std::uint8_t>, std::size_t, std::size_t) override { throw IOException("injected write failure"); }
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
    void SetLength(std::int64_t) override {}
    // Flush and Close stay silent so that cleaning up after the injected exception does not raise
    // a second one.
    void Flush() override {}
    void Close() override {}
};

class FailingHandle : public IFileHandle {
public:
    FailingHandle(fs::path path, std::shared_ptr<Faults> faults) : inner_(std::move(path)), faults_(std::move(faults)) {}
    FileTime CreationTime() const override { return inner_.CreationTime(); }
    std::string Extension() const override { return inner_.Extension(); }
    std::string Name() const override { return inner_.Name(); }
    std::string NameWithoutExtension() const override { return inner_.NameWithoutExtension(); }
    std::string FullName() const override { return inner_.FullName(); }
    std::string InternalPath() const override { return inner_.InternalPath(); }
    FileTime LastWriteTime() const override { return inner_.LastWriteTime(); }
    std::int64_t Length() const override { return inner_.Length(); }
    bool Exists() const override { return inner_.Exists(); }
    bool Internal() const override { return false; }
    bool PreInstalled() const override { return false; }
    void SetPreInstalled(bool) override {}
    void Delete() override {
        // Thrown before inner_ is touched, so the file is still there with its contents after a
        // failed delete.
        if (faults_->deletes && faults_->Applies(Name())) throw IOException("injected delete failure");
        inner_.Delete();
    }
    // Passes this wrapper rather than inner_, so the copy helper works with the overrides here.
    void CopyFile(IFileHandle& destination) override { CopyContents(*this, destination); }
    std::unique_ptr<Stream> GetFileStream(FileMode mode) override {
        // FileMode::Open still works while writes fail. Any other mode counts as a write, and the
        // real file is not opened for it, so its old bytes survive.
        if (mode != FileMode::Open && faults_->writes && faults_->Applies(Name())) {
            ++faults_->failedWrites;
            return std::make_unique<FailingStream>();
        }
        return inner_.GetFileStream(mode);
    }
    std::optional<std::string> GetText() override { return inner_.GetText(); }

private:
    NormalFileHandle inner_;
    std::shared_ptr<Faults> faults_;
};

class FailingStore : public IFileWrapper {
public:
    // inner_ is built from root_, not from the moved-from parameter. This relies on root_ being
    // declared before inner_, since members are initialised in declaration order.
    FailingStore(fs::path root, std::shared_ptr<Faults> faults) : root_(std::move(root)), inner_(root_.string()), faults_(std::move(faults)) {}
    bool IsRemote() const override { return false; }
    void RequestFiles(const std::string& folder, const std::string& filter, float timeout, FileListCallback done) override {
        inner_.RequestFiles(folder, filter, timeout, std::move(done));
    }
    void DownloadFiles(const std::vector<std::string>& list, float timeout, FileListCallback done) override {
        inner_.DownloadFiles(list, timeout, std::move(done));
    }
    void DeleteFile(const std::string& path) override { inner_.DeleteFile(path); }
    void Sync(const std::string&) override {}
    std::vector<FileHandlePtr> ListFiles(const std::string& folder, const std::string& filter) override {
        std::vector<FileHandlePtr> out;
        for (const FileHandlePtr& f : inner_.ListFiles(folder, filter)) out.push_back(Wrap(f));
        return out;
    }
    FileHandlePtr FindFile(const std::string& folder, const std::string& name) override { return Wrap(inner_.FindFile(folder, name)); }
    FileHandlePtr CreateFile(const std::string& name) override { return Wrap(inner_.CreateFile(name)); }
    std::optional<std::string> CreateDirectory(const std::string& name) override { return inner_.CreateDirectory(name); }
    std::optional<std::string> DeleteDirectory(const std::string& name) override { return inner_.DeleteDirectory(name); }
    void AttachState() override {}
    void DetachState() override {}

private:
    // Makes a new handle on the same path that shares faults_. Null stays null, so a lookup that
    // found nothing still says so.
    FileHandlePtr Wrap(const FileHandlePtr& f) const {
        return f ? std::make_shared<FailingHandle>(f->FullName(), faults_) : nullptr;
    }
    fs::path root_;
    NormalFileWrapper inner_;
    std::shared_ptr<Faults> faults_;
};

// A missing file gives an empty vector, just like an empty file.
inline std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What a character data file on disk says: its save setting and template; none when unreadable.
struct OnDisk {
    // Check this first: when the file cannot be read the other fields keep their defaults, and
    // setting shows IntermediateSave without having been read.
    bool valid = false;
    QCDSaveSettings setting = QCDSaveSettings::IntermediateSave;
    engine::Json templateJson;
    bool hasBakedChunks = false;
};

inline OnDisk ReadCharacterFile(const fs::path& path) {
    OnDisk out;
    auto handle = std::make_shared<NormalFileHandle>(path);
    QCDFileFormat file(handle);
    if (!file.IsValid() || !file.GetFileHeader()) return out;
    out.valid = true;
    out.setting = file.GetFileHeader()->GetSaveSetting();
    // The header alone gives the save setting; the chunks are loaded before the template and
    // geometry are looked up.
    file.LoadAllChunks();
    if (auto e = file.GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0)) out.templateJson = engine::ParseJson(file.TextOf(e->Data), false);
    // An item without elements counts as not baked. HasItem comes first so that GetItem is asked
    // only for geometry that is present.
    out.hasBakedChunks = file.HasItem(QCDdataParts::CombinedGeo) && !file.GetItem(QCDdataParts::CombinedGeo).GetDataBlock()->Elements.empty();
    return out;
}

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A new GUID per test keeps tests that run at the same time out of each other's files.
        root = fs::temp_directory_path() / ("qv_library_" + engine::Guid::NewGuid().ToString('N'));
        folder = root / "characters";
        fs::create_directories(folder);
        faults = std::make_shared<Faults>();
        store = std::make_shared<FailingStore>(folder, faults);
        loop = std::make_unique<engine::Loop>(scene);
        stepper = std::make_unique<engine::FrameStepper>(*loop);
        library = scene.CreateObject("CharacterLibrary")->AddComponent<CharacterObjectManager>();
    }
    void TearDown() override {
        // Objects go first, while the loop and store still exist, then the stepper before the loop
        // it was built on. The library pointer must not be used after this.
        scene.DestroyAll();
        stepper.reset();
        loop.reset();
        std::error_code ec;
        // The error_code overload keeps a folder that cannot be removed from throwing out of the
        // teardown.
        fs::remove_all(root, ec);
    }

    // A character file written by the tools, under the name the convention gives (or the one given).
    fs::path WriteCharacter(const tools::CustomCharacterSpec& spec, std::string name = "") {
        // Name "Eva" with id "a1" gives "Eva_a1.qcd".
        if (name.empty()) name = spec.name + "_" + spec.id + ".qcd";
        const fs::path path = folder / name;
        WriteFileBytes(path, tools::CustomCharacterFile(spec));
        return path;
    }
    fs::path WriteThumbnail(const std::string& baseName, const std::string& bytes = "\x89PNG thumbnail") {
        const fs::path path = folder / (baseName + ".png");
        WriteFileBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return path;
    }
    // Lists the store and steps frames until the listing answers.
    engine::Json List(IContentManager<ContentBase>* content = nullptr, ICreatorStage* stage = nullptr) {
        engine::Json answer;
        // Kept apart from answer so that any JSON value, even a default one, counts as a reply.
        bool answered = false;
        library->ListCharacters(store, content, stage, [&](const engine::Json& a) {
            answer = a;
            answered = true;
        });
        // The store is read on a worker, which looks every 100 ms.
        RunUntil([&] { return answered; });
        // A timeout is recorded as a failure and a default answer is returned; the ASSERT macros
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(answered) << "the listing answered";
        EXPECT_FALSE(library->IsListingCharacters());
        return answer;
    }
    // Steps without pausing, so results that depend on a worker thread need RunUntil instead.
    void Frames(int n = 1) { stepper->Step(n); }
    template <class F>
    bool RunUntil(F done, double seconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            stepper->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more after the loop, so done must bear repeated calls. A condition met in the
        // last frame counts even if the time has run out.
        return done();
    }
    std::vector<std::string> FilesOnDisk() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // Directory iteration has no specified order; sorting lets tests compare against a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root, folder;
    std::shared_ptr<Faults> faults;
    std::shared_ptr<FailingStore> store;
    engine::Scene scene;
    std::unique_ptr<engine::Loop> loop;
    std::unique_ptr<engine::FrameStepper> stepper;
    // Owned by the scene, not by the fixture.
    CharacterObjectManager* library = nullptr;
};

} // namespace qv::test
