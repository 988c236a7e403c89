#include "backup/automatico.h"

#include "backup/archive.h"
#include "backup/backupfile.h"
#include "backup/instancia.h"
#include "core/formats.h"
#include "data/inifile.h"
#include "data/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <exception>

namespace tarvona::backup {

namespace {

const QString kSecao = QStringLiteral("Backup");

QString semBarra(const QString& dir) {
    return QDir::cleanPath(QDir(dir).absolutePath());
}

// One spelling of a folder, whatever link or relative path named it.
QString canonica(const QString& dir) {
    const QString c = QFileInfo(dir).canonicalFilePath();
    return c.isEmpty() ? semBarra(dir) : c;
}

QString leIni(const QString& dataDir, const QString& chave) {
    return data::IniFile(data::iniPath(dataDir)).read(kSecao, chave).trimmed();
}

const QRegularExpression& nomeNoturno() {
    static const QRegularExpression re(QStringLiteral("^tarvona-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.bck$"));
    return re;
}

// The archive and the volumes written beside it (base.002, base.003, ...).
QStringList comVolumes(const QString& arquivo) {
    QStringList nomes{arquivo};
    const QFileInfo info(arquivo);
    const QString base = info.completeBaseName();
    static const QRegularExpression volume(QStringLiteral("^\\d{3}$"));
    for (const QFileInfo& f :
         QDir(info.absolutePath()).entryInfoList({base + QStringLiteral(".*")}, QDir::Files))
        if (volume.match(f.suffix()).hasMatch() && f.completeBaseName() == base)
            nomes << f.absoluteFilePath();
    return nomes;
}

void apaga(const QString& arquivo) {
    for (const QString& f : comVolumes(arquivo))
        QFile::remove(f);
}

} // namespace

QString pastaAutomatica(const QString& dataDir) {
    const QString pasta = leIni(dataDir, QStringLiteral("Pasta"));
    if (!pasta.isEmpty())
        return semBarra(pasta);
    QDir d(semBarra(dataDir));
    d.cdUp();
    return d.absolutePath();
}

qint32 tamanhoVolume(const QString& dataDir) {
    bool ok = false;
    const qint32 n = leIni(dataDir, QStringLiteral("TamanhoVolume")).toInt(&ok);
    return ok && n > 0 ? std::max(n, archive::kMinVolumeSize) : 0;
}

std::optional<int> manter(const QString& dataDir) {
    const QString texto = leIni(dataDir, QStringLiteral("Manter"));
    if (texto.isEmpty())
        return kManterPadrao;
    bool ok = false;
    const int n = texto.toInt(&ok);
    if (!ok || n < 1 || n > kMaxManter)
        return std::nullopt;
    return n;
}

QStringList arquivosNoturnos(const QString& pasta) {
    QStringList nomes;
    const QDir d(pasta);
    // The name carries the moment, so the name's order is the age's.
    for (const QString& f : d.entryList({QStringLiteral("tarvona-*.bck")}, QDir::Files, QDir::Name))
        if (nomeNoturno().match(f).hasMatch())
            nomes << d.filePath(f);
    return nomes;
}

Noturno executaNoturno(const QString& dataDir, const QDateTime& agora) {
    Noturno r;
    const QString dir = semBarra(dataDir);
    const std::optional<int> quantos = manter(dir);
    if (!quantos) {
        r.motivo =
            QStringLiteral("\"Back-ups noturnos mantidos\" (Cadastros, aba Avançado; [Backup] Manter no "
                           "tarv.ini) vale \"%1\": use um número de 1 a %2")
                .arg(leIni(dir, QStringLiteral("Manter")))
                .arg(kMaxManter);
        return r;
    }
    if (!QFileInfo(data::databasePath(dir)).isFile() && !QFileInfo::exists(data::iniPath(dir))) {
        r.motivo = QStringLiteral("a pasta de dados %1 não tem banco de dados nem tarv.ini").arg(dir);
        return r;
    }
    const QString pasta = pastaAutomatica(dir);
    if (!QDir().mkpath(pasta)) {
        r.motivo = QStringLiteral("a pasta do back-up %1 não existe e não pôde ser criada").arg(pasta);
        return r;
    }
    QString porque;
    bool emUso = false;
    const std::shared_ptr<FolderLock> trava = FolderLock::take(dir, &porque, false, &emUso);
    if (!trava) {
        r.motivo =
            emUso ? QStringLiteral("o Tarvona estava aberto com a pasta de dados %1 (feche o programa no "
                                   "fim do dia para que o back-up possa copiar o banco de dados)")
                        .arg(dir)
                  : porque;
        return r;
    }
    r.arquivo = QDir(pasta).filePath(agora.toString(QStringLiteral("'tarvona-'yyyy-MM-dd-HHmmss'.bck'")));
    if (QFileInfo::exists(r.arquivo)) {
        r.motivo = QStringLiteral("o arquivo %1 já existe").arg(r.arquivo);
        return r;
    }
    TBackupFile b;
    b.setBackupTitle(QStringLiteral("Back-up automático"));
    b.setBackupMode(bmAll);
    b.setCompressionLevel(clFastest);
    b.setSaveFileID(true);
    b.setMaxSize(tamanhoVolume(dir));
    b.onNeedDisk = [](TBackupFile&, quint16, bool& cont) { cont = true; };
    b.onError = [](TBackupFile&, qint32, const QString&) {};
    try {
        r.ok = b.backup({dir + QStringLiteral("/*.*")}, r.arquivo);
        if (!r.ok)
            r.motivo = b.errorDetail().isEmpty()
                           ? backupErrorText(b.errorCode())
                           : QStringLiteral("%1 (%2)").arg(b.errorDetail(), backupErrorText(b.errorCode()));
    } catch (const Error& e) {
        r.motivo = e.message();
    } catch (const std::exception& e) {
        r.motivo = QString::fromLocal8Bit(e.what());
    }
    if (!r.ok) {
        apaga(r.arquivo);
        if (r.motivo.isEmpty())
            r.motivo = QStringLiteral("o back-up não terminou");
        return r;
    }
    const QStringList todos = arquivosNoturnos(pasta);
    for (qsizetype i = 0; i + *quantos < todos.size(); ++i) {
        apaga(todos[i]);
        r.apagados << todos[i];
    }
    return r;
}

QString marcaFalhaPath() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Tarvona/backup-automatico.falhou");
}

void gravaFalha(const QString& dataDir, const QDateTime& quando, const QString& motivo) {
    const QString path = marcaFalhaPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QJsonObject o;
    o.insert(QStringLiteral("pasta"), canonica(dataDir));
    o.insert(QStringLiteral("quando"), quando.toString(Qt::ISODate));
    o.insert(QStringLiteral("motivo"), motivo);
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(o).toJson());
        f.commit();
    }
}

void limpaFalha(const QString& dataDir) {
    if (!avisoFalha(dataDir).isEmpty())
        QFile::remove(marcaFalhaPath());
}

QString avisoFalha(const QString& dataDir) {
    QFile f(marcaFalhaPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject o = QJsonDocument::fromJson(f.read(1 << 20)).object();
    if (o.value(QStringLiteral("pasta")).toString() != canonica(dataDir))
        return {};
    const QDateTime quando = QDateTime::fromString(o.value(QStringLiteral("quando")).toString(), Qt::ISODate);
    return QStringLiteral("O último back-up automático falhou em %1: %2")
        .arg(quando.isValid() ? fmt::dateTime(quando) : QStringLiteral("data desconhecida"),
             o.value(QStringLiteral("motivo")).toString());
}

} // namespace tarvona::backup
