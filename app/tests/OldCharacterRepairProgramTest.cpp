// The program with its real creator catalogue and the shipped items: a film character whose file
// an old version baked (version 2, no head) is repaired by the installed head-mesh repair and
// becomes an actor; the file is rewritten as a current one.
#include "app/tests/ProgramFixture.h"

#include "characters/baking/FixOldCharacterHeadMesh.h"
#include "characters/data/QCDFileFormat.h"
#include "content/ActorContent.h"
#include "content/ContentManager.h"
#include "content/LoadCustomCharacterCommand.h"
#include "content/tests/PackedAssetsIndex.h"
#include "characters/shadow/QuorvaneContactShadow.h"
#include "engine/Animator.h"
#include "host/files/NormalFileHandle.h"
#include "host/files/NormalFileWrapper.h"
#include "host/startup/ContentServiceProvider.h"
#include "tools/qcd/CustomCharacterWriter.h"
#include "tools/qcf/QcfCreatorItemFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Parent folders come first because an output stream does not create them. The stream is a
// temporary, so the bytes are flushed and the file closed when the statement ends, and the next
// reader sees the whole file.
void Write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OldCharacterRepair : public test::ProgramFixture {
protected:
    // The order matters: the data folders set the paths the services work with, and the packed
    // assets are indexed before the host starts and loads its catalogues. A fatal assertion inside
    // a helper only leaves that helper, so each is wrapped to stop here as well.
    void SetUp() override {
        framePause = std::chrono::milliseconds(1);
        MakeDataFolders("qv-repair-");
        ASSERT_NO_FATAL_FAILURE(InstallServices());
        // The shipped assets: the shipped items bring the default skeletons the repair needs.
        const fs::path packed = LinkShippedAssets();
        UsePackedAssets(packed);
        ASSERT_NO_FATAL_FAILURE(StartWithCameras());
    }

    // The tools' baked character as version 2 wrote it: its template names the shipped head, the
    // file ends before the head chunk.
    fs::path OldFile() {
        // Builds the old file by loading a current bake, swapping two of its parts and then
        // editing the serialized bytes.
        const fs::path scratch = root / "scratch.qcd";
        Write(scratch, tools::CustomCharacterFile({}));
        QCDFileFormat file(std::make_shared<NormalFileHandle>(scratch.string()));
        EXPECT_TRUE(file.LoadBakedCharacter());
        engine::Json json = tools::CustomCharacterTemplate({});
        json["definition"]["head"] = {{"id", "model.female.head.oval"}, {"variation", "skin.gradient.fair"}};
        file.AddItem(QCDdataParts::Template, std::make_shared<QCDFileFormat::DataBlock>(
                                                 std::make_shared<QCDFileFormat::DataElement>(QCDdataType::TmpL, json.dump())));
        // An empty head block serializes to the last four bytes, which is what the resize below
        // cuts off. A head with elements would be longer, and the cut would leave part of it
        // behind.
        file.AddItem(QCDdataParts::Head, std::make_shared<QCDFileFormat::DataBlock>());
        Bytes bytes = file.SerializeToBytes(QCDSaveSettings::ContainsBakedData);
        bytes.resize(bytes.size() - 4);
        // Patched after serializing, at the offset the test later compares with FileVersion.
        bytes[7] = 2;
        const fs::path path = root / "characters" / "Zoe_2.qcd";
        Write(path, bytes);
        return path;
    }
};

TEST_F(OldCharacterRepair, AnOldBakedCharacterBecomesAnActorOnceItsHeadIsRepaired) {
    ASSERT_TRUE(ActorContent::HasHeadMeshRepair()) << "installed by the program";
    auto* db = dynamic_cast<ContentManager*>(ContentServiceProvider::ContentDatabase());
    ASSERT_NE(db, nullptr);
    const fs::path path = OldFile();
    LoadCustomCharacterCommand command(std::make_shared<NormalFileHandle>(path.string()), nullptr, ContentLocation::BuiltinPath);
    std::shared_ptr<ContentBase> record;
    std::string id;
    // The handler writes to locals by reference, which holds because the routine is stepped to its
    // end within this function.
    command.ContentLoadedCompletionHandler([&](const std::string& key, std::shared_ptr<ContentBase> r, ContentLoadType, LoadPriority) {
        id = key;
        record = std::move(r);
    });
    engine::Routine run = command.LoadContent();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Steps the load by hand, without running program frames. After ten seconds it gives up, and
    // the assertion on the record then reports the failure.
    while (run.Step() && std::chrono::steady_clock::now() < until) {
    }
    ASSERT_TRUE(record);
    // The character's store, which the repair rewrites the file in.
    NormalFileWrapper store((root / "characters").string());
    // The loaded record only supplies the template; a second actor is built around it with the
    // store as its file source. The store is passed by address, so it has to stay alive while the
    // instance is made.
    auto actor = std::make_shared<ActorContent>(id, static_cast<ActorContent&>(*record).CustomCharacterTemplate, VoiceEffect(),
                                                &store, false);
    db->AddContentToDatabase(id, actor);
    bool answered = false;
    ContentInstance* instance = nullptr;
    db->InstantiateContent(nullptr, id, [&](ContentInstance* i) {
        answered = true;
        instance = i;
    });
    // The answer comes while frames run. A separate flag is needed because a null instance is also
    // an answer, and waiting on the pointer would turn a failed repair into a timeout.
    ASSERT_TRUE(Until([&] { return answered; }, 60));
    EXPECT_NE(instance, nullptr) << "the repaired character is an actor";
    if (engine::Object* object = instance ? instance->Instance.Get() : nullptr) {
        EXPECT_TRUE(object->GetComponent<engine::Animator>()) << "on the program's skeleton item";
        EXPECT_TRUE(object->GetComponent<QuorvaneContactShadow>());
    }
    const Bytes after = Read(path);
    // Guards the index into the version byte below.
    ASSERT_GT(after.size(), 9u);
    EXPECT_EQ(after[7], QCDFileFormat::FileVersion) << "rewritten as a current file";
    QCDFileFormat reread(std::make_shared<NormalFileHandle>(path.string()));
    ASSERT_TRUE(reread.LoadBakedCharacter());
    // The old file had no head at all, so three elements here show that the repaired head was
    // saved and not only used in memory.
    EXPECT_EQ(reread.GetItem(QCDdataParts::Head).GetDataBlock()->Elements.size(), 3u);
    if (instance) db->UnloadContentInstance(id);
}

} // namespace
} // namespace qv
