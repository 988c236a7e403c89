#pragma once

#include <QString>

namespace tarvona::app {

// At start-up, a nightly backup of this data folder that failed since the last one that worked is
// told in a box: nobody at the desk reads the journal.
void avisaBackupFalho(const QString& dataDir);

} // namespace tarvona::app
