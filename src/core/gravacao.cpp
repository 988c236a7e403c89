#include "core/gravacao.h"

#include "core/errors.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tarvona {

void gravaArquivo(const QString& path, const QByteArray& bytes,
                  std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile f(path);
    const auto falha = [&](const QString& razao) {
        f.cancelWriting();
        throw Error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2. O arquivo anterior foi mantido.")
                .arg(QDir::toNativeSeparators(path), razao));
    };
    if (!f.open(QIODevice::WriteOnly))
        falha(f.errorString());
    if (permissions && !f.setPermissions(*permissions))
        falha(f.errorString());
    // A short write, a failed flush (the bytes are written only then) or a failed sync: the new file
    // is not whole, and the old one stays.
    if (f.write(bytes) != bytes.size() || !f.flush() || f.error() != QFileDevice::NoError)
        falha(f.errorString());
    if (::fsync(f.handle()) != 0)
        falha(QString::fromLocal8Bit(std::strerror(errno)));
    if (!f.commit())
        falha(f.errorString());
}

} // namespace tarvona
