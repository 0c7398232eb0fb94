// Live instances: reference counts, the instance table, and the audio sources built from content files.
#include "content/ContentInstance.h"
#include "content/ContentInstanceTable.h"
#include "content/MusicContent.h"
#include "content/tests/ContentTestUtil.h"
#include "contentfile/EngineAudioNode.h"
#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Checks how live instances are counted, shared and torn down, and how music and sound records
// turn a content file into audio sources. CountingInstance reports Destroy calls through a pointer
// to a local of the test, so the number can still be read when the table has dropped the instance.
// The audio tests write a file, put a record over it and let Instantiate step the record's routine
// until the callback hands the instance over; from then on the test owns it. Destroy detaches the
// audio sources at once, but the engine objects go only when the scene ends its frame.
class CountingInstance : public ContentInstance {
public:
    CountingInstance(int* destroyed) : ContentInstance(ResourceType::Actor), destroyed_(destroyed) {}
    // Does not call the base version; these instances are built without a tree, so counting is all
    // there is to do.
    void Destroy() override { ++*destroyed_; }

private:
    // Not owned; the int has to outlive the instance.
    int* destroyed_;
};

TEST(ContentInstanceBase, DefaultsWithoutATree) {
    ContentInstance instance(ResourceType::Actor);
    EXPECT_EQ(instance.ReferenceCount, 1);
    EXPECT_EQ(instance.Instance, nullptr);
    EXPECT_FALSE(instance.IsActive());
    // Without a tree there is nothing to switch on, and the request is not remembered either.
    instance.SetActive(true);
    EXPECT_FALSE(instance.IsActive());
    EXPECT_EQ(instance.GetAudioSource(), nullptr);
    // The height value defaults to 1, the feet height to 0.
    EXPECT_FLOAT_EQ(instance.GetHeightValue(), 1.0f);
    EXPECT_FLOAT_EQ(instance.GetFeetHeight(), 0.0f);
    // The count goes from 1 to 0 to -1. Reaching zero does nothing by itself; releasing at zero is
    // the table's work.
    instance.DecrementReferenceCount();
    instance.DecrementReferenceCount();
    EXPECT_EQ(instance.ReferenceCount, -1);  // no lower bound
    // Setup puts the count back to 1 whatever it was before, here -1.
    instance.Setup();
    EXPECT_EQ(instance.ReferenceCount, 1);
    instance.Destroy();  // nothing to destroy
}

TEST(ContentInstanceTable, SharedByCountAndReleasedAtZero) {
    // Declared before the table, so it outlives the table and the instances in it.
    int destroyed = 0;
    ContentInstanceTable table;
    // The table owns the instance and hands out a plain pointer, which must not be used after the
    // Unload that brings the count to zero.
    ContentInstance* first = table.Add("actor.a", std::make_unique<CountingInstance>(&destroyed));
    ContentInstance* second = table.Acquire("actor.a");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->ReferenceCount, 2);
    // Acquire only finds; an unknown id gives null and adds no entry.
    EXPECT_EQ(table.Acquire("actor.missing"), nullptr);

    // Add counted 1 and Acquire 2, so this call leaves 1 and the instance lives. The next one
    // reaches 0, which destroys it and removes the entry.
    table.Unload("actor.a");
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(table.Contains("actor.a"));
    table.Unload("actor.a");
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(table.Contains("actor.a"));

    // Capture starts here, so the list can hold only the warning of the surplus Unload. The text
    // is compared exactly.
    engine::LogCapture log;
    table.Unload("actor.a");
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"trying to unload content that doesnt exist: actor.a"});
    EXPECT_EQ(destroyed, 1);
}

TEST(ContentInstanceTable, ReplacingRemovingAndLeakCheck) {
    int destroyed = 0;
    ContentInstanceTable table;
    table.Add("a", std::make_unique<CountingInstance>(&destroyed));
    table.Add("a", std::make_unique<CountingInstance>(&destroyed));  // the first is destroyed
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(table.Size(), 1u);

    EXPECT_FALSE(table.RemoveUnreferenced("a"));  // still held
    // Lowering the count directly leaves the entry in the table; it takes RemoveUnreferenced to
    // destroy and drop it.
    table.Get("a")->DecrementReferenceCount();
    EXPECT_TRUE(table.RemoveUnreferenced("a"));
    EXPECT_EQ(destroyed, 2);

    table.Add("b", std::make_unique<CountingInstance>(&destroyed));
    table.Acquire("b");
    table.Add("c", std::make_unique<CountingInstance>(&destroyed));
    // "b" is held twice and "c" once, yet both are destroyed, each one time: the total goes from 2
    // to 4. The leak check clears the table without regard to the counts.
    table.CheckForLeakedContent();
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(table.Size(), 0u);
}

TEST(CustomMusicInstanceTest, HasNoSourcesAndDestroysNothing) {
    CustomMusicContent stop("music.stopmusic", "Music Stops", "Music Stops", 0, ContentLocation::BuiltinPath);
    ContentInstancePtr made;
    int calls = 0;
    // This record has no content file, but its instance still arrives through the routine and the
    // callback like that of the other records.
    engine::Routine routine = stop.CreateContentInstance(nullptr, [&](ContentInstancePtr i) {
        ++calls;
        made = std::move(i);
    });
    while (routine.Step()) {
    }
    ASSERT_EQ(calls, 1);
    auto* music = dynamic_cast<CustomMusicInstance*>(made.get());
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->Type, ResourceType::Music);
    EXPECT_EQ(music->GetAudioSource(MusicClipType::Intro), nullptr);
    EXPECT_EQ(music->GetAudioSource(MusicClipType::Loop), nullptr);
    music->Destroy();
    // Destroy does not touch the reference count.
    EXPECT_EQ(music->ReferenceCount, 1);
}

// Fixture for records backed by real files. The content types are registered before each test,
// ahead of any record being built.
class AudioInstances : public ::testing::Test {
protected:
    void SetUp() override { RegisterContentTypes(); }

    // Runs a record's instance routine to its end; the steps it took come back in `steps`.
    static ContentInstancePtr Instantiate(ContentBase& record, int* steps = nullptr) {
        ContentInstancePtr made;
        int calls = 0;
        engine::Routine routine = record.CreateContentInstance(nullptr, [&](ContentInstancePtr i) {
            ++calls;
            made = std::move(i);
        });
        // Starts at 1 because the Step that returns false has done work too. A routine that
        // finishes at its first Step counts 1; one that waits a frame first counts 2.
        int n = 1;
        while (routine.Step()) ++n;
        EXPECT_EQ(calls, 1);
        if (steps) *steps = n;
        return made;
    }

    std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = folder.path / name;
        test::WriteBytes(path, bytes);
        return path;
    }

    // Members are destroyed in reverse order, so the scene goes before the folder with the files.
    test::TempFolder folder;
    // The routines are not handed this scene, yet its EndFrame removes what they created, so it
    // has to exist while instances are made and destroyed.
    engine::Scene scene;
};

TEST_F(AudioInstances, MusicContainersFollowClipNamesAndRoles) {
    // 2205 samples at 44100 per second last 0.05 seconds, the length checked further down.
    const test::OggSound ogg = test::MakeOgg(2205);
    struct Case {
        const char* what;
        std::vector<std::string> clips;
        std::vector<test::MusicClipEntry> entries;
        std::optional<std::string> intro; // the clip the intro container plays
        std::optional<std::string> loop;
    };
    // An entry gives a name, then the intro flag, then the loop flag. The first case lists its
    // clips in reverse, so choosing by position would swap them. A lone clip can only become the
    // loop: "x" gets nothing although an intro entry names it. With two clips there is no such
    // fallback, so a loop entry that names neither leaves both containers empty.
    const Case cases[] = {
        {"intro and loop matched by name", {"partB", "partA"}, {{"partA", true, false}, {"partB", false, true}},
         "partA", "partB"},
        {"a single clip becomes the loop whatever its name", {"whatever"}, {{"loop", false, true}}, std::nullopt,
         "whatever"},
        {"a single clip without a loop entry gets nothing", {"x"}, {{"x", true, false}}, std::nullopt, std::nullopt},
        {"two clips, loop names neither", {"a", "b"}, {{"nothing", false, true}}, std::nullopt, std::nullopt},
        {"no clip at all", {}, {{"loop", false, true}}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<test::ClipSpec> specs;
        for (const auto& name : c.clips) specs.push_back({name, ogg, false});
        const engine::Json meta = test::MusicMetadata("music.m", c.entries);
        const auto path = Write("music.m.qcf", test::AudioContentFile("MusicMeta", meta, specs));
        MusicContent record(test::Handle(path), meta, nullptr, 0, ContentLocation::DocumentsPath);
        int steps = 0;
        ContentInstancePtr made = Instantiate(record, &steps);
        EXPECT_EQ(steps, 1) << c.what;  // music builds in its first step
        auto* music = dynamic_cast<MusicInstance*>(made.get());
        ASSERT_NE(music, nullptr) << c.what;
        ASSERT_NE(music->audioSourceObject, nullptr) << c.what;
        // The audio object is named after the root node's reference id, written as a decimal
        // number.
        EXPECT_EQ(music->audioSourceObject->Name(), std::to_string(music->RootNode->GetReferenceID())) << c.what;
        for (auto [type, expected] : {std::pair{MusicClipType::Intro, c.intro}, std::pair{MusicClipType::Loop, c.loop}}) {
            AudioSourceContainer* container = music->GetAudioSource(type);
            // Works in both directions: a container that should not exist fails the case just as a
            // missing one does.
            ASSERT_EQ(container != nullptr, expected.has_value()) << c.what;
            if (!container) continue;
            EXPECT_EQ(container->GetClip()->Name(), *expected) << c.what;
            ASSERT_NE(container->GetAudioSource(), nullptr);
            EXPECT_EQ(container->GetAudioSource()->Clip(), container->GetClip());
            EXPECT_EQ(container->GetAudioSource()->Priority(), 10);
            // Holds for the Loop container as well; the role does not set the engine's own loop
            // flag.
            EXPECT_FALSE(container->GetAudioSource()->Loop());
            EXPECT_FLOAT_EQ(container->GetVolume(), 0.5f);
            EXPECT_NEAR(container->GetAudioLength(), 2205.0f / 44100.0f, 1e-4f);
            auto* node = dynamic_cast<EngineAudioNode*>(container->GetAudioNode());
            ASSERT_NE(node, nullptr) << c.what;
            EXPECT_EQ(node->GetAudioClip(), container->GetClip());
            EXPECT_EQ(container->GetAudioData(), record.AudioData.Find(type)) << c.what;
        }
        // Asked without a role, a music instance gives null even when it has containers.
        EXPECT_EQ(music->GetAudioSource(), nullptr);
        music->Destroy();
        // Ends the frame for each case, so the destroyed objects do not pile up in the scene.
        scene.EndFrame();
    }
}

TEST_F(AudioInstances, InstanceShowsHidesAndDestroysItsTree) {
    const engine::Json meta = test::MusicMetadata("music.m", {{"loop", false, true}});
    const auto path = Write("m.qcf", test::AudioContentFile("MusicMeta", meta, {{"loop", test::MakeOgg(1000), true}}));
    MusicContent record(test::Handle(path), meta, nullptr, 0, ContentLocation::DocumentsPath);
    ContentInstancePtr made = Instantiate(record);
    auto* music = dynamic_cast<MusicInstance*>(made.get());
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->Instance, nullptr);
    EXPECT_EQ(music->Instance->Name(), "Content");
    music->SetActive(true);
    EXPECT_TRUE(music->IsActive());
    music->SetActive(false);
    EXPECT_FALSE(music->IsActive());

    auto* node = dynamic_cast<EngineAudioNode*>(music->GetAudioSource(MusicClipType::Loop)->GetAudioNode());
    // The path is copied before Destroy, because the file it names is checked afterwards.
    const std::string cache = node->CachePath();
    ASSERT_TRUE(std::filesystem::exists(cache));
    // Plain pointers, to ask the objects themselves later. They can still be read after one
    // EndFrame, but no longer after a second.
    engine::Object* audioObject = music->audioSourceObject.Get();
    engine::Object* content = music->Instance.Get();
    music->Destroy();
    // The container outlives Destroy; only its source is gone, and that without waiting for the
    // end of the frame. The cache file is removed just as early.
    EXPECT_EQ(music->GetAudioSource(MusicClipType::Loop)->GetAudioSource(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(cache));
    scene.EndFrame();  // the objects go at the end of the frame
    EXPECT_TRUE(audioObject->IsDestroyed());
    EXPECT_TRUE(content->IsDestroyed());
}

// The objects disappear without the instance being told, so each later access has to notice the
// loss for itself.
TEST_F(AudioInstances, ATreeWhoseParentIsDestroyedFromOutsideSeesItsObjectsGone) {
    const engine::Json meta = test::MusicMetadata("music.m", {{"loop", false, true}});
    const auto path = Write("m.qcf", test::AudioContentFile("MusicMeta", meta, {{"loop", test::MakeOgg(1000), true}}));
    MusicContent record(test::Handle(path), meta, nullptr, 0, ContentLocation::DocumentsPath);
    // The first round switches the instance off and on before destroying it, the second destroys
    // it straight away. Both come from one record, which can make instances repeatedly.
    for (bool destroyTree : {false, true}) {
        ContentInstancePtr made = Instantiate(record);
        auto* music = dynamic_cast<MusicInstance*>(made.get());
        ASSERT_NE(music, nullptr);
        music->SetActive(true);
        // The scene puts the content and its audio object under an object of its own.
        engine::Object* holder = scene.CreateObject("Holder");
        // Content and audio object hang side by side under the holder, so destroying the holder
        // takes both.
        music->Instance->GetTransform().SetParent(&holder->GetTransform(), false);
        music->audioSourceObject->GetTransform().SetParent(&holder->GetTransform(), false);
        scene.Destroy(holder);
        scene.EndFrame();
        scene.EndFrame();  // the objects' memory is gone now

        // The handles turn false once their objects are gone, which is why the test asks them and
        // keeps no plain pointers.
        EXPECT_FALSE(music->Instance);
        EXPECT_FALSE(music->audioSourceObject);
        EXPECT_EQ(music->RootNode->GetSceneObject(), nullptr);
        EXPECT_EQ(music->GetAudioSource(MusicClipType::Loop)->GetAudioSource(), nullptr);
        EXPECT_FALSE(music->IsActive());
        if (destroyTree) {
            music->Destroy();
        } else {
            // Switching an instance without objects must change nothing, and the Destroy after it
            // must cope with the missing tree.
            music->SetActive(false);
            music->SetActive(true);
            EXPECT_FALSE(music->IsActive());
            music->Destroy();
        }
        scene.EndFrame();
    }
}

TEST_F(AudioInstances, SoundTakesTheFirstClipAfterAFrame) {
    // Volume stands in the General block, while the priority belongs to the clip's own properties.
    // The flags are written as the text "false", not as booleans.
    const engine::Json meta = {
        {"General", {{"ID", "sound.s"}, {"Volume", 0.7}}},
        {"Sound",
         {{"AudioClips",
           {{{"ClipName", "hit"},
             {"Properties", {{"Priority", 3}, {"Pitch", 1}, {"Intro", "false"}, {"Loop", "false"}, {"BeatMatch", "false"}}}}}}}}};
    // "hit" is the first clip in the file and also the one the metadata names; "other" must be
    // passed over.
    const auto path = Write("s.qcf", test::AudioContentFile("SoundMeta", meta,
                                                            {{"hit", test::MakeOgg(800), false},
                                                             {"other", test::MakeOgg(400), false}}));
    SoundContent record(test::Handle(path), meta, nullptr, 0, ContentLocation::DocumentsPath);
    int steps = 0;
    ContentInstancePtr made = Instantiate(record, &steps);
    EXPECT_EQ(steps, 2);  // one frame's wait first
    auto* sound = dynamic_cast<SoundInstance*>(made.get());
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->GetAudioSource(), nullptr);
    EXPECT_EQ(sound->GetAudioSource()->GetClip()->Name(), "hit");
    EXPECT_EQ(sound->GetAudioSource()->GetAudioData(), record.GetSoundData());
    // 0.7 comes from General and the priority of 3 from the clip's properties, so both blocks must
    // reach the source.
    EXPECT_FLOAT_EQ(sound->GetAudioSource()->GetVolume(), 0.7f);
    EXPECT_EQ(sound->GetAudioSource()->GetAudioSource()->Priority(), 3);
    sound->Destroy();
    // Here too the container remains and only its source is null, before any frame has ended.
    EXPECT_EQ(sound->GetAudioSource()->GetAudioSource(), nullptr);
}

// The metadata names a clip the file does not hold. The instance is still made, just without a
// source, so callers have to check GetAudioSource for null.
TEST_F(AudioInstances, SoundFileWithoutClipsGetsNoSource) {
    const engine::Json meta = {
        {"General", {{"ID", "sound.s"}}},
        {"Sound", {{"AudioClips", {{{"ClipName", "hit"}}}}}}};
    const auto path = Write("s.qcf", test::AudioContentFile("SoundMeta", meta, {}));
    SoundContent record(test::Handle(path), meta, nullptr, 0, ContentLocation::DocumentsPath);
    ContentInstancePtr made = Instantiate(record);
    auto* sound = dynamic_cast<SoundInstance*>(made.get());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetAudioSource(), nullptr);
    sound->Destroy();
}

TEST_F(AudioInstances, MissingContentFileGivesNoInstance) {
    const engine::Json meta = test::MusicMetadata("music.m", {{"loop", false, true}});
    // A record can be built over a path that does not exist; the lack of a file shows only when an
    // instance is asked for.
    MusicContent record(test::Handle(folder.path / "gone.qcf"), meta, nullptr, 0, ContentLocation::DocumentsPath);
    engine::LogCapture log;
    // Instantiate also checks that the callback ran once, so the failure is reported as null and
    // not by silence.
    EXPECT_EQ(Instantiate(record), nullptr);
}

} // namespace
} // namespace qv
