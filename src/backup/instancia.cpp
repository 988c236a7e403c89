#include "backup/instancia.h"

#include <QCryptographicHash>
#include <QDir>

namespace tarvona {

QString instanceLockPath(const QString& dataDir) {
    const QByteArray key = QCryptographicHash::hash(dataDir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir::temp().filePath(QStringLiteral("tarvona-%1.lock").arg(QString::fromLatin1(key)));
}

} // namespace tarvona
