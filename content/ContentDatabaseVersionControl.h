#pragma once
// Which of two records with one id stays in a content database: the stored one unless the new
// one is newer by export date (or equal with another file name), an invalid record never
// replaces a stored one, and a stored placeholder always gives way. A loser's installed file is
// deleted; packed files stay (ContentBase::DeleteBundle).
#include "content/ContentBase.h"
#include "content/ContentLoaderBase.h"

#include <functional>
#include <memory>
#include <string>

namespace qv {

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
        record->DeleteBundle();
        return false;
    }
    if (dynamic_cast<const InvalidContent*>(stored) || (replaceable && replaceable(*stored))) {
        stored->DeleteBundle();
        database.AddContentToDatabase(record->ID, record);
        return true;
    }
    switch (stored->CompareVersions(*record)) {
    case VersionResult::KeepExistingContent:
        record->DeleteBundle();
        return false;
    case VersionResult::DeleteExistingContent:
        stored->DeleteBundle();
        database.AddContentToDatabase(record->ID, record);
        return true;
    case VersionResult::ContentIsEqual: {
        const std::string storedName = stored->FilePath ? stored->FilePath->Name() : std::string();
        const std::string newName = record->FilePath ? record->FilePath->Name() : std::string();
        if (storedName != newName) stored->DeleteBundle();
        database.AddContentToDatabase(record->ID, record);
        return true;
    }
    }
    return false;
}

} // namespace qv
