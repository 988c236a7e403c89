#pragma once

#include "data/database.h"

#include <memory>

namespace tarvona::data {

// The embedded engine keeps its lock and shared-memory files in one folder. Its default, a folder in
// the system's temporary folder shared by every user, becomes the first user's own (root's, after one
// run as root) and locks everyone else out. FIREBIRD_LOCK is set, unless the administrator set it,
// to a folder of the user's own (mode 0700) in the runtime folder, else the cache folder; returns the
// folder in use, empty when none could be made (the engine's default then). Must run before the first
// engine call; Database does it.
QString engineLockFolder();

// Attaches the database. A missing local file is created only when the settings allow it (the data
// folder's own file, no path configured): under a temporary name, renamed into place once its tables
// are complete, so an interrupted first start leaves nothing that fails to open later. Any other
// missing file is an error: "banco de dados não encontrado: ...".
std::unique_ptr<Database> openOrCreate(const ConnectionSettings& settings, bool* created);

// The name a database is created under before it is complete.
QString creationPath(const QString& database);

} // namespace tarvona::data
