/*
 * Builds the surroundings for a resource server test out of real files in a temporary folder and
 * fake sources held in memory. ServerData writes the files, maps ids to them in its fakes, and
 * hands out settings and source callbacks that point back into itself, so it has to outlive
 * whatever is built from them. A lookup records the requested id before it searches, which lets a
 * test see misses as well as hits. The outcome of a request is read from FakeResponse, whose two
 * signal counters may be polled from another thread.
 */
#pragma once
// Shared by the resource server tests: a recording request, fake data sources, temporary folders
// and a copy of the page fixture.
#include "host/resources/FileProcessor.h"
#include "host/resources/ICaptureFileSource.h"
#include "host/resources/ICharacterThumbnailLibrary.h"
#include "host/resources/ICreatorIconSource.h"
#include "host/resources/IManuscriptThumbnailLibrary.h"
#include "host/files/NormalFileHandle.h"
#include "host/resources/ResourceProcessorBase.h"
#include "host/resources/StaticUIAssetsProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace qv::testing {

// The three constants build on each other in this order. As inline variables they exist once for
// the whole program, however many tests include the header.
inline const std::filesystem::path kUIFixtures = std::filesystem::path(QV_TEST_FIXTURES) / "ui";
inline const std::filesystem::path kPageFixture = kUIFixtures / "page";
inline const std::filesystem::path kPackedFixture = kUIFixtures / "packed";

// A file that cannot be opened reads as an empty string, just like a file with no bytes, so check
// existence separately where the difference matters.
inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates missing parent folders and replaces earlier content. The stream closes on return, so the
// next reader finds the bytes on disk.
inline void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Owns one folder for its lifetime. The process id keeps parallel test programs apart and the
// counter keeps instances within one program apart: process 4242 gets qv-uiserver-4242-0, then
// qv-uiserver-4242-1.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("qv-uiserver-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder left by a killed run may already have this name.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // With an error code the removal does not throw; an exception leaving a destructor would
        // end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would be a second owner that deletes the same folder. Declaring these also rules out
    // moving.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Copies the contents of the source folder into the target, not the folder itself. The target may
// exist, but a file already present there makes the copy throw, because no overwrite option is
// given.
inline void CopyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

// A request that records what the server did with it.
class FakeResponse : public IWrappedResourceResponse {
public:
    explicit FakeResponse(std::string url) : url_(std::move(url)) {}

    std::string SourceURL() const override { return url_; }
    void Dispose() override { ++disposes; }
    // Copies the bytes, so the caller may release its buffer afterwards. A second call replaces
    // the body instead of extending it.
    int GetBuffer(const void* data, std::size_t size) override {
        body.assign(static_cast<const char*>(data), size);
        return 0;
    }
    void SignalFailure() override { ++failures; }
    void SignalSuccess() override { ++successes; }
    void SetResponseID(const std::string& id) override { responseId = id; }
    void SetMimeType(const std::string& type) override { mimeType = type; }
    void SetCacheTime(int seconds) override { cacheTime = seconds; }

    // Counts signals of either kind; Dispose alone does not make a request answered.
    bool Answered() const { return successes + failures > 0; }

    std::string body;
    std::string mimeType;
    std::string responseId;
    // Stays at -1 until SetCacheTime is called, which tells "not set" from a cache time of 0.
    int cacheTime = -1;
    // Atomic so that a test can wait on Answered() while another thread signals. The plain fields
    // may be read once the signal is seen, provided they were written before it.
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    int disposes = 0;

private:
    std::string url_;
};

// Sources that keep every id they were asked for.
class FakeManuscripts : public IManuscriptThumbnailLibrary {
public:
    bool IsListingManuscripts() const override { return listing; }
    FileHandlePtr GetManuscriptThumbnail(const std::string& id) override {
        // Recorded before the throw and the lookup, so failing and unknown ids show up too.
        asked.push_back(id);
        if (throwFor == id) throw std::runtime_error("library broke");
        auto it = thumbnails.find(id);
        // An unknown id gives null; a hit gives a new handle on each call, even when two ids share
        // one path.
        return it == thumbnails.end() ? nullptr : std::make_shared<NormalFileHandle>(it->second);
    }
    bool listing = false;
    std::string throwFor;
    std::map<std::string, std::filesystem::path> thumbnails;
    std::vector<std::string> asked;
};

class FakeCharacters : public ICharacterThumbnailLibrary {
public:
    bool IsListingCharacters() const override { return listing; }
    FileHandlePtr GetCharacterThumbnail(const std::string& id) override {
        asked.push_back(id);
        auto it = thumbnails.find(id);
        return it == thumbnails.end() ? nullptr : std::make_shared<NormalFileHandle>(it->second);
    }
    bool listing = false;
    std::map<std::string, std::filesystem::path> thumbnails;
    std::vector<std::string> asked;
};

class FakeCaptures : public ICaptureFileSource {
public:
    std::optional<std::string> StashedCaptureFile(const std::string& id) override {
        asked.push_back(id);
        auto it = files.find(id);
        // An unknown id is nullopt. A hit leaves the entry in place, so the same capture can be
        // asked for again.
        if (it == files.end()) return std::nullopt;
        return it->second.string();
    }
    // Just notes the id; the file and its entry stay, so a test can check how often delivery was
    // reported.
    void CaptureDelivered(const std::string& id) override { delivered.push_back(id); }
    std::map<std::string, std::filesystem::path> files;
    std::vector<std::string> asked;
    std::vector<std::string> delivered;
};

class FakeIcons : public ICreatorIconSource {
public:
    std::optional<std::string> LoadSVG(const std::string& item, const std::string& layer, bool variation) override {
        // Guards both logs and the lookup against calls from several threads. A test that reads
        // them while calls may still be running has to take this mutex as well.
        std::lock_guard lock(mutex);
        asked.emplace_back(item, layer, variation);
        threads.push_back(std::this_thread::get_id());
        // The variation flag is part of the key: hat01/red with true and with false are two
        // separate pictures.
        auto it = icons.find({item, layer, variation});
        if (it == icons.end()) return std::nullopt;
        return it->second;
    }
    std::mutex mutex;
    std::map<std::tuple<std::string, std::string, bool>, std::string> icons;
    std::vector<std::tuple<std::string, std::string, bool>> asked;
    std::vector<std::thread::id> threads;
};

// Everything a resource server needs, in a temporary folder: the persistent data folder, thumbnail
// and capture files, and the fake sources pointing at them.
struct ServerData {
    ServerData() {
        WriteAll(dir / "store/abc.png", "\x89PNG manuscript abc");
        // A thumbnail that exists but has no bytes, a different case from an id with no thumbnail.
        WriteAll(dir / "store/empty.png", "");
        WriteAll(dir / "characters/v7_abc.png", "\x89PNG character abc");
        WriteAll(dir / "captures/frame.png", "\x89PNG captured frame");
        manuscripts.thumbnails["abc"] = dir / "store/abc.png";
        // Two ids share one file.
        manuscripts.thumbnails["template.welcome"] = dir / "store/abc.png";
        manuscripts.thumbnails["emptythumb"] = dir / "store/empty.png";
        characters.thumbnails["abc"] = dir / "characters/v7_abc.png";
        captures.files[kCaptureId] = dir / "captures/frame.png";
        WriteAll(dir / "captures/film.mp4", "....ftypisom film");
        captures.files[kFilmId] = dir / "captures/film.mp4";
        icons.icons[{"hat01", "red", true}] = "<svg id=\"hat01-red-variation\"/>";
        icons.icons[{"hat01", "red", false}] = "<svg id=\"hat01-red-main\"/>";
        icons.icons[{"voice02", "base", false}] = "<svg id=\"voice02-main\"/>";
        // The length is 8 bytes of PNG signature plus 14 of text, 22 in all. This entry and the
        // next return picture bytes where the others return SVG text.
        icons.icons[{"voice03", "base", false}] = std::string("\x89PNG\r\n\x1a\n voice picture", 22);
        icons.icons[{"voice04", "base", false}] = "\xff\xd8\xff\xe0 voice photo";
    }

    // The packaged folder is the fixture itself, not a copy, so tests must not write to it. The
    // data folder is just named here, not created.
    StaticUIAssetsProcessor::Settings PageSettings() const {
        StaticUIAssetsProcessor::Settings s;
        s.platform = RuntimePlatform::LinuxPlayer;
        s.buildSetting = BuildSetting{};
        s.cachedPaths = std::make_shared<const CachedAssetsPath>("", true);
        s.persistentDataPath = (dir / "data").string();
        s.packagedFolder = kPageFixture.string();
        return s;
    }

    UIResourceSources Sources() {
        UIResourceSources s;
        // The callbacks hold this object's address and return pointers to its members, so they are
        // valid only while it lives.
        s.manuscripts = [this] { return &manuscripts; };
        s.characters = [this] { return &characters; };
        s.captures = [this] { return &captures; };
        s.creatorIcons = [this] { return &icons; };
        return s;
    }

    std::filesystem::path PersistentCopy() const { return dir / "data" / "UserInterface"; }

    inline static const std::string kCaptureId = "0b3e5a52-2c1d-4f7e-9a51-6d2f0c8e7b19";
    inline static const std::string kFilmId = "7a0c6e1f-5d2b-4c8a-b3e9-1f4d6a2c8e05";

    // Declared first, so it exists before the constructor body writes files and is destroyed after
    // the fakes that refer to them.
    TempDir dir;
    FakeManuscripts manuscripts;
    FakeCharacters characters;
    FakeCaptures captures;
    FakeIcons icons;
};

} // namespace qv::testing
