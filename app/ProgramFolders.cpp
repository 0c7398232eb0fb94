#include "app/ProgramFolders.h"

#include "host/files/InternalFileHandle.h"

#include "engine/Log.h"
#include "engine/Resources.h"

namespace qv {

std::filesystem::path ProgramFolders::DataFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path() / ".." / "share" / "quorvane").lexically_normal();
}

bool ProgramFolders::Apply() {
    const std::filesystem::path data = DataFolder();
    std::error_code ec;
    if (data.empty() || !std::filesystem::is_directory(data / "resources", ec)) {
        engine::Log::Error("quorvane: no resources folder in " + (data / "resources").string());
        return false;
    }
    engine::Resources::SetRoot(data / "resources");
    InternalFileHandle::SetPackedAssetsRoot((data / "assets").string());
    return true;
}

} // namespace qv
