#pragma once

#include <QString>

namespace tarvona::data {

// Checks a local database file page by page and record by record with the engine's own
// validation (the services API, as gfix -v -full does); the data stay as they are, though attaching
// rewrites the header page's counters. Empty when the file is a sound database; otherwise what the
// engine reported, in its words.
QString validationFailure(const QString& databaseFile, const QString& user = QStringLiteral("SYSDBA"));

} // namespace tarvona::data
