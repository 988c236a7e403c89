#include "data/startup.h"

#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvona::data {
namespace {

// A folder only this user can enter: made 0700, or an existing one of ours narrowed to 0700. Anything
// else under that name (a link, another user's folder) is not used.
bool privateFolder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(p.constData(), 0700) == 0;
}

// Test hook, compiled only with TARVONA_TEST_HOOKS: a process whose TARVONA_TESTE_ETAPA names the
// step is killed (SIGKILL) on reaching it, so a test of an interrupted first start makes its moment.
void step([[maybe_unused]] const char* name) {
#ifdef TARVONA_TEST_HOOKS
    static const QByteArray wanted = qgetenv("TARVONA_TESTE_ETAPA");
    if (!wanted.isEmpty() && wanted == name)
        ::raise(SIGKILL);
#endif
}

} // namespace

QString engineLockFolder() {
    const QString chosen = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!chosen.isEmpty())
        return chosen;
    // The same folder for every program of this user, so they all see each other's locks.
    QStringList bases;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        bases << runtime;
    bases << QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    for (const QString& base : std::as_const(bases)) {
        if (base.isEmpty() || !QDir().mkpath(base))
            continue;
        const QString folder = QDir(base).filePath(QStringLiteral("tarvona-firebird"));
        if (privateFolder(folder)) {
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
            return folder;
        }
    }
    qWarning("Sem pasta de travas própria para o Firebird; usando a pasta padrão do sistema.");
    return {};
}

QString creationPath(const QString& database) {
    return database + QStringLiteral(".criando");
}

std::unique_ptr<Database> openOrCreate(const ConnectionSettings& settings, bool* created) {
    *created = false;
    if (!isServerPath(settings.database)) {
        // A folder or a FIFO under the database's name is a wrong setting, not a damaged database
        // (and a FIFO would block the engine's open).
        struct stat st;
        if (::stat(QFile::encodeName(settings.database).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            throw DbError(
                QStringLiteral("O banco de dados %1 não é um arquivo: é %2. Corrija o caminho do banco "
                               "([Banco] Caminho em tarv.ini) ou ponha ali o arquivo do banco de dados.")
                    .arg(QDir::toNativeSeparators(settings.database),
                         S_ISDIR(st.st_mode)    ? QStringLiteral("uma pasta")
                         : S_ISFIFO(st.st_mode) ? QStringLiteral("um FIFO")
                                                : QStringLiteral("um dispositivo ou soquete")));
    }
    if (isServerPath(settings.database) || QFileInfo::exists(settings.database))
        return Database::open(settings, false);
    // A configured path that is gone (a moved disk, a typing error) must not become an empty desk.
    if (!settings.createIfMissing)
        throw DbError(QStringLiteral("banco de dados não encontrado: %1")
                          .arg(QDir::toNativeSeparators(settings.database)));
    const QFileInfo target(settings.database);
    // Beside the data folder, a restore's new or previous folder holds the shop's data: an empty
    // database in its place would hide them. (The names are those the backup's swap gives them.)
    const QString folder = QDir::cleanPath(target.absolutePath());
    for (const QString& sibling :
         {folder + QStringLiteral(".anterior"), folder + QStringLiteral(".restaurando")})
        if (QFileInfo::exists(sibling))
            throw DbError(
                QStringLiteral("O banco de dados %1 não existe, mas existe a pasta %2, de uma restauração "
                               "de back-up. Nenhum banco de dados novo foi criado: ponha de volta a "
                               "pasta de dados certa, ou apague %2 para começar do zero.")
                    .arg(QDir::toNativeSeparators(settings.database), QDir::toNativeSeparators(sibling)));
    if (!QDir().mkpath(target.absolutePath()))
        throw DbError(QStringLiteral("Não foi possível criar a pasta %1.")
                          .arg(QDir::toNativeSeparators(target.absolutePath())));
    ConnectionSettings temp = settings;
    temp.database = creationPath(settings.database);
    // What an interrupted creation left behind was never a usable database.
    if (QFileInfo::exists(temp.database) && !QFile::remove(temp.database))
        throw DbError(QStringLiteral("Não foi possível apagar o banco de dados incompleto %1.")
                          .arg(QDir::toNativeSeparators(temp.database)));
    std::unique_ptr<Database> db;
    try {
        db = Database::open(temp, true);
        step("criado");
        createSchema(*db);
        step("tabelas");
        db->detach();
        step("desligado");
    } catch (...) {
        // A creation cut short by a full disk or a refusal leaves nothing behind either.
        db.reset();
        QFile::remove(temp.database);
        throw;
    }
    // QFile::rename never replaces an existing file.
    QFile file(temp.database);
    if (!file.rename(settings.database)) {
        const QString why = file.errorString();
        QFile::remove(temp.database);
        throw DbError(QStringLiteral("Não foi possível pôr o banco de dados novo em %1: %2")
                          .arg(QDir::toNativeSeparators(settings.database), why));
    }
    db->reattach(settings);
    *created = true;
    return db;
}

} // namespace tarvona::data
