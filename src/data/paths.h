#pragma once

#include "data/database.h"

#include <QStringList>

namespace tarvona::data {

// The data folder: --data-dir DIR, else TARVONA_DATA_DIR, else the platform's application data.
QString dataDir(const QStringList& arguments);
QString databasePath(const QString& dataDir); // DbTarvona.fdb in the data folder
QString iniPath(const QString& dataDir);      // tarv.ini in the data folder

// Connection settings: [Banco] Caminho/Usuario/TempoConexao/TempoResposta (seconds) of tarv.ini; the
// password from TARVONA_DB_PASSWORD, else the one stored (data/senha.h).
ConnectionSettings connectionSettings(const QString& dataDir);

} // namespace tarvona::data
