#include "core/gravacao.h"

#include "core/errors.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tarvona {
namespace {

// Qt 6.4 reports a write cut short by a full disk as a short count with no error of its own.
QString razaoDe(const QFileDevice& f) {
    return f.error() != QFileDevice::NoError
               ? f.errorString()
               : QStringLiteral("o disco não aceitou todos os dados (está cheio ou "
                                "tem limite de tamanho)");
}

} // namespace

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
        falha(razaoDe(f));
    if (::fsync(f.handle()) != 0)
        falha(QString::fromLocal8Bit(std::strerror(errno)));
    if (!f.commit())
        falha(f.errorString());
}

bool confirmaGravacao(QSaveFile& f, QString* motivo, qint64 esperado) {
    QString razao;
    if (esperado >= 0 && f.pos() != esperado) {
        f.cancelWriting();
        if (motivo)
            *motivo = razaoDe(f);
        return false;
    }
    // QSaveFile keeps the first write error; Qt 6.4 commits even after a failed flush.
    if (f.error() != QFileDevice::NoError || !f.flush() || f.error() != QFileDevice::NoError)
        razao = f.errorString();
    else if (::fsync(f.handle()) != 0)
        razao = QString::fromLocal8Bit(std::strerror(errno));
    else if (f.commit())
        return true;
    else
        razao = f.errorString();
    f.cancelWriting();
    if (motivo)
        *motivo = razao;
    return false;
}

} // namespace tarvona
