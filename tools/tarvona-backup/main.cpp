// tarvona-backup: backups for cron and checks of archives, with the component the program uses.
#include "backup/archive.h"
#include "backup/automatico.h"
#include "backup/backupfile.h"
#include "backup/instancia.h"
#include "backup/troca.h"
#include "backup/validador.h"
#include "core/formats.h"
#include "core/versao.h"
#include "data/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace tarvona;

namespace {

const char kUsage[] =
    "uso:\n"
    "  tarvona-backup create ARQUIVO ESPEC... [--title TEXTO] [--max-size BYTES]\n"
    "                 [--level fastest|none|default|max] [--file-ids] [--incremental] "
    "[--clear-archive-flag]\n"
    "  tarvona-backup restore ARQUIVO PASTA [--mode all|no-overwrite|newer|existing|existing-newer]\n"
    "                 [--full-path]\n"
    "  tarvona-backup list ARQUIVO\n"
    "  tarvona-backup verify ARQUIVO\n"
    "  tarvona-backup automatic [--data-dir PASTA]\n"
    "  tarvona-backup --version\n"
    "ESPEC é um caminho com curingas, entre aspas (\"/srv/dados/*.*\"); \" /s\" no fim inclui as "
    "subpastas.\n"
    "A restauração é gravada em PASTA.restaurando e trocada por PASTA só quando está completa; a PASTA\n"
    "anterior fica em PASTA.anterior.\n"
    "automatic copia a pasta de dados para a pasta do back-up do tarv.ini ([Backup] Pasta) e mantém os\n"
    "[Backup] Manter últimos (padrão 7); é o que o tarvona-backup.timer roda toda noite.\n";

void err(const QString& text) {
    std::fprintf(stderr, "tarvona-backup: %s\n", text.toLocal8Bit().constData());
}

// A component error without a detail still reads as a sentence, with "falha" standing before the
// text of its code.
QString describeError(const TBackupFile& b) {
    const QString detail = b.errorDetail().isEmpty() ? QStringLiteral("falha") : b.errorDetail();
    return QStringLiteral("%1 (%2)").arg(detail, backupErrorText(b.errorCode()));
}

// The program holds the lock of its data folder for its life; holding the same locks here keeps it
// from writing a database while it is copied or restored, and from opening one meanwhile.
class FolderLocks {
public:
    // False, after saying which folder, when the program has one of them open.
    bool take(const QStringList& folders) {
        // Stops at the first folder that cannot be locked. Locks already taken stay in m_locks
        // until the object is destroyed, so the caller should return soon after a false. An empty
        // list succeeds.
        for (const QString& folder : folders) {
            QString why;
            bool inUse = false;
            // A folder we may not write holds no lock file, and no program of ours keeps it open.
            auto lock = FolderLock::take(folder, &why, true, &inUse);
            if (!lock) {
                err(why + (inUse ? QStringLiteral(
                                       "; feche o programa ou use a janela Back-up dele. Nada foi feito.")
                                 : QStringLiteral(". Nada foi feito.")));
                return false;
            }
            m_locks.push_back(std::move(lock));
        }
        return true;
    }

private:
    std::vector<std::shared_ptr<FolderLock>> m_locks;
};

// The command line once split: positional leaves out the command itself, and values is keyed by
// the option with its dashes, so a repeated option keeps its last value.
struct Args {
    QString command;
    QStringList positional;
    QMap<QString, QString> values;
    QStringList flags;
};

std::optional<Args> parse(const QStringList& argv) {
    static const QStringList valued = {"--title", "--max-size", "--level", "--mode", "--data-dir"};
    static const QStringList flags = {"--file-ids", "--incremental", "--clear-archive-flag", "--full-path"};
    if (argv.size() < 2)
        return std::nullopt;
    Args a;
    a.command = argv[1];
    for (qsizetype i = 2; i < argv.size(); ++i) {
        QString arg = argv[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            a.positional << arg;
            continue;
        }
        QString value;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = arg.mid(eq + 1);
            arg.truncate(eq);
        }
        if (valued.contains(arg)) {
            if (eq < 0) {
                if (++i == argv.size()) {
                    err(QStringLiteral("falta o valor de %1").arg(arg));
                    return std::nullopt;
                }
                value = argv[i];
            }
            a.values[arg] = value;
        } else if (flags.contains(arg) && eq < 0) {
            a.flags << arg;
        } else {
            err(QStringLiteral("opção desconhecida: %1").arg(argv[i]));
            return std::nullopt;
        }
    }
    return a;
}

// One line on standard error, rewritten in place, when a person is watching.
class ProgressLine {
public:
    ProgressLine() : m_on(isatty(STDERR_FILENO)) {}
    ~ProgressLine() { finish(); }
    // The callback holds a pointer to this object, which must therefore outlive any run of b that
    // reports progress. Without a terminal no callback is set, so cron output stays free of it.
    void attach(TBackupFile& b) {
        if (!m_on)
            return;
        b.onProgress = [this](TBackupFile&, const QString& file, int pct, bool&) { show(file, pct); };
    }
    // Ends the rewritten line so that the next message starts on its own. Clearing m_shown makes a
    // second call harmless, which matters because the destructor calls it again.
    void finish() {
        if (m_shown)
            std::fputs("\n", stderr);
        m_shown = false;
    }

private:
    void show(const QString& file, int pct) {
        // Reports that would draw the same text again are dropped.
        if (pct == m_pct && file == m_file)
            return;
        m_pct = pct;
        m_file = file;
        QString name = QFileInfo(file).fileName();
        // Keeps the end of a long name, where the extension is: 80 characters become the ellipsis
        // and the last 59, which fits the field of 60.
        if (name.size() > 60)
            name = QStringLiteral("…") + name.right(59);
        std::fprintf(stderr, "\r%3d%% %-60s", pct, name.toLocal8Bit().constData());
        std::fflush(stderr);
        m_shown = true;
    }
    bool m_on;
    bool m_shown = false;
    int m_pct = -1;
    QString m_file;
};

// Further volumes lie beside the first; a missing one ends the run.
void volumesBeside(TBackupFile& b, const QString& archive, QString* missing) {
    // The archive name is copied into the callback, but missing is kept as a pointer, so the
    // caller's string must live until the run is over. It stays empty unless a volume was absent,
    // and finish() relies on that.
    b.onNeedDisk = [=](TBackupFile&, quint16 disk, bool& cont) {
        const QString name = archive::volumeName(archive, archive::diskNumberText(disk));
        cont = QFile::exists(name);
        if (!cont)
            *missing = name;
    };
}

// Turns the outcome of a run into the exit status. A missing volume is named first, as the most
// precise cause, then the component's own error; with neither, the run was merely stopped.
int finish(TBackupFile& b, bool ok, const QString& missing, ProgressLine& line) {
    line.finish();
    if (ok)
        return 0;
    if (!missing.isEmpty())
        err(QStringLiteral("volume não encontrado: %1").arg(missing));
    else if (b.errorCode() != 0)
        err(describeError(b));
    else
        err(QStringLiteral("operação interrompida"));
    return 1;
}

// The first positional argument is the archive and the others are file specifications. All
// settings are checked and put on the component before the folders are locked and the backup
// starts.
int create(const Args& a) {
    if (a.positional.size() < 2) {
        err(QStringLiteral("informe o arquivo de back-up e ao menos uma especificação de arquivos"));
        return 1;
    }
    TBackupFile b;
    b.setBackupTitle(a.values.value("--title"));
    if (a.values.contains("--max-size")) {
        bool ok = false;
        // The size must fit an int, so anything above 2147483647 bytes is refused like text that
        // is not a number.
        const int size = a.values["--max-size"].toInt(&ok);
        if (!ok) {
            err(QStringLiteral("tamanho máximo inválido: %1").arg(a.values["--max-size"]));
            return 1;
        }
        b.setMaxSize(size);
    }
    static const QMap<QString, TCompressionLevel> levels = {
        {"fastest", clFastest}, {"none", clNone}, {"default", clDefault}, {"max", clMax}};
    // Without --level the choice is "fastest"; "default" is a level of its own that has to be
    // asked for.
    const QString level = a.values.value("--level", "fastest");
    if (!levels.contains(level)) {
        err(QStringLiteral("nível de compactação inválido: %1").arg(level));
        return 1;
    }
    b.setCompressionLevel(levels[level]);
    b.setSaveFileID(a.flags.contains("--file-ids"));
    if (a.flags.contains("--incremental"))
        b.setBackupMode(bmIncremental);
    if (a.flags.contains("--clear-archive-flag"))
        b.setSetArchiveFlag(true);

    QStringList folders;
    // gather names the files first, so that the folders they lie in can be locked before backup()
    // reads them. Several files of one folder lead to a single lock.
    for (const QString& name : b.gather(a.positional.mid(1), a.positional[0]))
        folders << QFileInfo(name).absolutePath();
    folders.removeDuplicates();
    // Declared at this level so that the locks last until the backup has returned.
    FolderLocks locks;
    if (!locks.take(folders))
        return 1;

    ProgressLine line;
    line.attach(b);
    b.onNeedDisk = [](TBackupFile&, quint16, bool&) {}; // next volume beside the previous one
    // Nothing is printed at the moment of an error; finish() reads the code and detail from the
    // component afterwards.
    b.onError = [](TBackupFile&, qint32, const QString&) {};
    const bool ok = b.backup(a.positional.mid(1), a.positional[0]);
    return finish(b, ok, {}, line);
}

// Written into PASTA.restaurando in one pass, the databases in it checked by the engine, and swapped
// in only then, as the program's window does: killed at any moment, the folder is either the old
// one or the new one, never a mix, and the next command or program start finishes or undoes it.
int restore(const Args& a) {
    if (a.positional.size() != 2) {
        err(QStringLiteral("informe o arquivo de back-up e a pasta de destino"));
        return 1;
    }
    const QString archive = a.positional[0];
    if (!QFile::exists(archive)) {
        err(QStringLiteral("arquivo não encontrado: %1").arg(archive));
        return 1;
    }
    static const QMap<QString, TRestoreMode> modes = {{"all", rmAll},
                                                      {"no-overwrite", rmNoOverwrite},
                                                      {"newer", rmNewer},
                                                      {"existing", rmExisting},
                                                      {"existing-newer", rmExistingNewer}};
    const QString mode = a.values.value("--mode", "all");
    if (!modes.contains(mode)) {
        err(QStringLiteral("modo de restauração inválido: %1").arg(mode));
        return 1;
    }
    TBackupFile b;
    b.setRestoreMode(modes[mode]);
    b.setRestoreFullPath(a.flags.contains("--full-path"));
    troca::StagedRestore staged(a.positional[1]);
    QString why;
    // What the folder holds is the ground the modes compare with, and stays where the archive
    // brings nothing.
    if (!staged.begin(&why) || !staged.carry(&why)) {
        err(why + QStringLiteral(". Nada foi feito."));
        return 1;
    }
    ProgressLine line;
    line.attach(b);
    QString missing;
    volumesBeside(b, archive, &missing);
    b.onError = [](TBackupFile&, qint32, const QString&) {};
    const bool ok = b.restore(archive, staged.stagingDir());
    if (!ok)
        return finish(b, false, missing, line);
    line.finish();
    // Named where they will be once the folder is in place.
    for (QString warning : b.warnings())
        err(QStringLiteral("aviso: ") + warning.replace(staged.stagingDir(), staged.dir()));
    const QDir stagingDir(staged.stagingDir());
    for (const QString& name : stagingDir.entryList({QStringLiteral("*.fdb")}, QDir::Files)) {
        // In a child process: a file that crashes the engine is a refusal, and the staging folder goes.
        const backup::Validacao v = backup::validaBanco(stagingDir.filePath(name));
        if (!v.sound) {
            err(QStringLiteral(
                    "o banco de dados %1 do back-up não foi aceito; a pasta %2 não foi alterada:\n%3")
                    .arg(name, staged.dir(), QString(v.text).replace(staged.stagingDir(), staged.dir())));
            return 1;
        }
    }
    if (!staged.swapIn(&why)) {
        err(why + QStringLiteral("; a pasta %1 não foi alterada").arg(staged.dir()));
        return 1;
    }
    return 0;
}

// The nightly run of the user's timer: its outcome goes to the journal (standard output and error,
// and the exit status), and a failure also to a mark the program shows at its next start.
int automatic(const Args& a) {
    if (!a.positional.isEmpty()) {
        err(QStringLiteral("automatic não recebe arquivos: a pasta de dados vem de --data-dir, "
                           "TARVONA_DATA_DIR ou a pasta padrão"));
        return 1;
    }
    const QString dir =
        a.values.contains("--data-dir") ? QDir(a.values["--data-dir"]).absolutePath() : data::dataDir({});
    const QDateTime agora = QDateTime::currentDateTime();
    const backup::Noturno r = backup::executaNoturno(dir, agora);
    if (!r.ok) {
        err(QStringLiteral("o back-up automático de %1 falhou: %2").arg(dir, r.motivo));
        backup::gravaFalha(dir, agora, r.motivo);
        return 1;
    }
    backup::limpaFalha(dir);
    std::printf("back-up de %s gravado em %s\n", qPrintable(dir), qPrintable(r.arquivo));
    for (const QString& velho : r.apagados)
        std::printf("back-up antigo apagado: %s\n", qPrintable(velho));
    return 0;
}

// Serves both list and verify, which read the archive in the same way. Listing prints each entry
// as it comes and shows no progress line; verifying only counts entries and bytes for the closing
// summary.
int scan(const Args& a, bool list) {
    if (a.positional.size() != 1) {
        err(QStringLiteral("informe um arquivo de back-up"));
        return 1;
    }
    const QString archive = a.positional[0];
    if (!QFile::exists(archive)) {
        err(QStringLiteral("arquivo não encontrado: %1").arg(archive));
        return 1;
    }
    TBackupFile b;
    ProgressLine line;
    if (!list)
        line.attach(b);
    QString missing;
    volumesBeside(b, archive, &missing);
    b.onError = [](TBackupFile&, qint32, const QString&) {};
    qint64 entries = 0, bytes = 0;
    // Entries are printed while the archive is still being read, so a listing can be followed by
    // an error and exit status 1.
    const bool ok = b.scan(archive, [&](const TArchiveEntry& e) {
        ++entries;
        bytes += e.size;
        if (!list)
            return;
        const QDateTime when = archive::fromDosDateTime(quint32(e.fileDate));
        // The text for an undecodable date is padded with blanks to keep the size column aligned.
        const QString date = when.isValid() ? fmt::dateTime(when) : QStringLiteral("data inválida      ");
        std::printf("%s  %12lld  %s\n", qPrintable(date), qlonglong(e.size),
                    e.name.toLocal8Bit().constData());
    });
    // Called before the summary because it ends the progress line; the summary appears only when
    // the whole scan succeeded.
    const int rc = finish(b, ok, missing, line);
    if (rc == 0 && !list)
        std::printf("arquivo íntegro: %lld entradas, %lld bytes\n", qlonglong(entries), qlonglong(bytes));
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (respondeVersao(argc, argv, "tarvona-backup"))
        return 0;
    QCoreApplication app(argc, argv);
    const auto args = parse(app.arguments());
    if (!args) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    try {
        if (args->command == "create")
            return create(*args);
        if (args->command == "restore")
            return restore(*args);
        if (args->command == "list")
            return scan(*args, true);
        if (args->command == "verify")
            return scan(*args, false);
        if (args->command == "automatic")
            return automatic(*args);
    } catch (const Error& e) {
        err(e.message());
        return 1;
    }
    std::fputs(kUsage, stderr);
    return 1;
}
