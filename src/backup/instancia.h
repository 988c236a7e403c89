#pragma once

#include <QString>

namespace tarvona {

// The lock file the program holds while it has `dataDir` open. The command-line backup takes the
// same lock, so that it never copies a database the program is writing and the program never
// opens one being copied.
QString instanceLockPath(const QString& dataDir);

} // namespace tarvona
