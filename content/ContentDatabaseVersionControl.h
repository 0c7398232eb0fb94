#pragma once
// Which of two records with one id stays in a content database: the stored one unless the new
// one is newer by export date (or equal with another file name), an invalid record never
// replaces a stored one, and a stored placeholder always gives way. A loser's installed file is
// deleted; packed files stay (ContentBase::DeleteBundle).
#include "content/ContentBase.h"
#include "content/ContentLoaderBase.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace qv {

// Deletes the loser's installed files, unless they are the winner's too: an update unpacks into
// the folder of the record it replaces, and a voice's DeleteBundle takes its whole folder.
inline void DeleteLosingBundle(ContentBase& loser, const ContentBase* winner) {
    namespace fs = std::filesystem;
    const auto pathOf = [](const ContentBase& record) -> fs::path {
        if (!record.FilePath) return {};
        std::error_code ec;
        const fs::path full = fs::weakly_canonical(fs::path(record.FilePath->FullName()), ec);
        return ec ? fs::path() : full;
    };
    const fs::path loserPath = pathOf(loser);
    const fs::path winnerPath = winner ? pathOf(*winner) : fs::path();
    if (loserPath.empty() || winnerPath.empty() || loserPath.parent_path() != winnerPath.parent_path()) {
        loser.DeleteBundle();
        return;
    }
    loser.DisableBackup();
    // The very file is the winner's now: nothing of the loser's own is left to delete.
    if (loserPath == winnerPath) return;
    loser.DeleteBundleKeepingFolder();
}

// replaceable: stored records that give way to any new one besides invalid records (the
// catalogue passes its sample voices). True when the record was stored.
template <class T>
bool SettleLoadedRecord(ContentLoaderBase<T>& database, const std::string& id, std::shared_ptr<T> record,
                        const std::function<bool(const T& stored)>& replaceable = {}) {
    if (!record || id.empty()) return false;
    record->DisableBackup();
    T* stored = database.GetContentData(record->ID);
    if (!stored) {
        database.AddContentToDatabase(record->ID, record);
        return true;
    }
    if (dynamic_cast<const InvalidContent*>(record.get())) {
        DeleteLosingBundle(*record, stored);
        return false;
    }
    if (dynamic_cast<const InvalidContent*>(stored) || (replaceable && replaceable(*stored))) {
        DeleteLosingBundle(*stored, record.get());
        database.AddContentToDatabase(record->ID, record);
        return true;
    }
    switch (stored->CompareVersions(*record)) {
    case VersionResult::KeepExistingContent:
        DeleteLosingBundle(*record, stored);
        return false;
    case VersionResult::DeleteExistingContent:
        DeleteLosingBundle(*stored, record.get());
        database.AddContentToDatabase(record->ID, record);
        return true;
    case VersionResult::ContentIsEqual: {
        const std::string storedName = stored->FilePath ? stored->FilePath->Name() : std::string();
        const std::string newName = record->FilePath ? record->FilePath->Name() : std::string();
        if (storedName != newName) DeleteLosingBundle(*stored, record.get());
        database.AddContentToDatabase(record->ID, record);
        return true;
    }
    }
    return false;
}

} // namespace qv
