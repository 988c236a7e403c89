#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace tarvona {

// Replaces a whole file with `bytes`, or keeps the old one: every write and the flush are checked and
// the data synced before the new file takes the old one's name (a full disk, a size limit, a refused
// folder). `permissions`, when given, are set before the first byte is written. Throws Error naming
// the file and the reason in Portuguese, the system's own text after it.
void gravaArquivo(const QString& path, const QByteArray& bytes,
                  std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The end of a file written through QSaveFile: the bytes it took (`esperado`, when known, against what
// the writes accepted), any write that failed, the flush and the sync are checked before the commit;
// on failure the writing is cancelled (the old file stays) and false is returned with the reason.
bool confirmaGravacao(QSaveFile& file, QString* motivo, qint64 esperado = -1);

} // namespace tarvona
