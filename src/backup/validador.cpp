#include "backup/validador.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tarvona::backup {
namespace {

// The child's report is ours and short; anything beyond this is not read.
constexpr qint64 kMaxReport = 64 * 1024;

} // namespace

QString programaValidador() {
    const QString chosen = qEnvironmentVariable("TARVONA_VALIDADOR");
    if (!chosen.isEmpty())
        return chosen;
    if (QCoreApplication::instance()) {
        // Beside the program in a build, in the package's own folder of helpers when installed.
        const QDir dir(QCoreApplication::applicationDirPath());
        for (const QString& candidate : {dir.filePath(QStringLiteral("tarvona-validar")),
                                         dir.filePath(QStringLiteral("../libexec/tarvona/tarvona-validar"))})
            if (QFileInfo(candidate).isExecutable())
                return QDir::cleanPath(candidate);
    }
    return QStringLiteral(TARVONA_VALIDADOR_PADRAO);
}

Validacao validaBanco(const QString& databaseFile) {
    const QString nome = QDir::toNativeSeparators(databaseFile);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProgram(programaValidador());
    p.setArguments({databaseFile});
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted())
        return {false,
                QStringLiteral("O banco de dados %1 não pôde ser verificado: o programa de verificação %2 "
                               "não iniciou (%3).")
                    .arg(nome, p.program(), p.errorString())};
    QByteArray report;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(250);
        const QByteArray chunk = p.readAll();
        if (report.size() < kMaxReport)
            report += chunk.left(kMaxReport - report.size());
    }
    const QByteArray rest = p.readAll();
    if (report.size() < kMaxReport)
        report += rest.left(kMaxReport - report.size());
    const QString engine = QString::fromUtf8(report).trimmed();
    if (p.exitStatus() == QProcess::CrashExit)
        return {false, QStringLiteral(
                           "O banco de dados %1 está danificado: o motor do banco de dados parou de forma "
                           "anormal ao examiná-lo.%2")
                           .arg(nome, engine.isEmpty() ? QString() : QStringLiteral("\n") + engine)};
    if (p.exitCode() == 0)
        return {true, {}};
    if (p.exitCode() == 1)
        return {false,
                QStringLiteral("O banco de dados %1 está danificado; o motor do banco de dados informou:\n%2")
                    .arg(nome, engine)};
    return {false, QStringLiteral("O banco de dados %1 não pôde ser verificado:\n%2").arg(nome, engine)};
}

} // namespace tarvona::backup
