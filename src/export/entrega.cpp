#include "export/entrega.h"

#include "export/registros.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvona::exportacao {
namespace {

QString textoErrno(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

// ---------------------------------------------------------------------------------------------
// Share, through smbclient: one run per step, each exit code checked. A failed `cd` or `put` inside
// one -c list still ends with exit code 0, so the folder goes in --directory and every step is a run.

struct Execucao {
    bool ok = false;
    QString status;  // smbclient's NT_STATUS_..., when it gave one
    QString detalhe; // why it failed, in Portuguese
    // Refused before any file was reached (connection, logon, share, folder): nothing was written.
    bool antesDoArquivo = false;
};

bool umDe(const QString& status, std::initializer_list<const char*> nomes) {
    for (const char* n : nomes)
        if (status == QLatin1String("NT_STATUS_") + QLatin1String(n))
            return true;
    return false;
}

QString pastaDe(const Destino& d) {
    return pastaRecolha(d.nome, d.drive, d.caminho);
}

// smbclient's failure in words the attendant and the technician can act on.
Execucao falhou(const QByteArray& saida, int codigo, const Destino& d) {
    // The first NT_STATUS_ in the output becomes the status, and the tests below run in order, so
    // a text that fits two of them gets the earlier cause. antesDoArquivo makes entregaRede skip
    // the look at the folder after a failed put; setting it for a cause that can follow a write
    // would hide a leftover temporary file.
    const QString texto = QString::fromLocal8Bit(saida);
    static const QRegularExpression nt(QStringLiteral("NT_STATUS_[A-Z_]+"));
    static const QRegularExpression cd(QStringLiteral("(^|\\n)cd [^\\n]*NT_STATUS_"));
    Execucao e;
    e.status = nt.match(texto).captured();
    const QString& s = e.status;
    QString causa;
    if (umDe(s, {"LOGON_FAILURE", "WRONG_PASSWORD", "NO_SUCH_USER", "ACCOUNT_DISABLED", "ACCOUNT_LOCKED_OUT",
                 "ACCOUNT_RESTRICTION", "ACCOUNT_EXPIRED", "PASSWORD_EXPIRED", "PASSWORD_MUST_CHANGE",
                 "INVALID_LOGON_HOURS", "INVALID_WORKSTATION", "LOGON_TYPE_NOT_GRANTED"})) {
        causa = QStringLiteral("o computador %1 recusou o logon: usuário ou senha não aceitos "
                               "(CaixaVornexCredenciais)")
                    .arg(d.nome);
        e.antesDoArquivo = true;
    } else if (umDe(s, {"BAD_NETWORK_NAME"})) {
        causa = QStringLiteral("o compartilhamento %1 não existe no computador %2").arg(d.drive, d.nome);
        e.antesDoArquivo = true;
    } else if (cd.match(texto).hasMatch() || umDe(s, {"OBJECT_PATH_NOT_FOUND", "NOT_A_DIRECTORY"})) {
        causa = QStringLiteral("a pasta %1 não existe em \\\\%2\\%3").arg(d.caminho, d.nome, d.drive);
        // Only the cd line proves that smbclient stopped on entering the folder. The same status
        // without it may come from the file command itself, so the flag stays false.
        e.antesDoArquivo = cd.match(texto).hasMatch();
    } else if (umDe(s, {"ACCESS_DENIED", "NETWORK_ACCESS_DENIED", "MEDIA_WRITE_PROTECTED", "CANNOT_DELETE",
                        "PRIVILEGE_NOT_HELD"})) {
        causa = QStringLiteral("sem permissão para gravar em %1").arg(pastaDe(d));
    } else if (umDe(s, {"DISK_FULL", "QUOTA_EXCEEDED"})) {
        causa = QStringLiteral("disco cheio em %1").arg(pastaDe(d));
    } else if (umDe(s, {"CONNECTION_REFUSED", "HOST_UNREACHABLE", "NETWORK_UNREACHABLE", "BAD_NETWORK_PATH",
                        "IO_TIMEOUT", "NOT_FOUND"}) ||
               texto.contains(QLatin1String("do_connect:"))) {
        // The do_connect: text catches connection failures whose status is not listed. It is
        // tested after the logon and share causes so that those keep their own wording.
        causa = QStringLiteral("não foi possível conectar ao computador %1 (desligado, fora da rede ou "
                               "CaixaVornexNome errado)")
                    .arg(d.nome);
        e.antesDoArquivo = true;
    } else if (umDe(s, {"CONNECTION_RESET", "CONNECTION_DISCONNECTED", "CONNECTION_ABORTED", "PIPE_BROKEN",
                        "INVALID_NETWORK_RESPONSE", "END_OF_FILE"})) {
        causa = QStringLiteral("a conexão com o computador %1 caiu").arg(d.nome);
    } else if (umDe(s, {"SHARING_VIOLATION", "FILE_LOCK_CONFLICT"})) {
        causa = QStringLiteral("arquivo em uso em %1").arg(pastaDe(d));
    } else if (!s.isEmpty()) {
        causa = QStringLiteral("falha na rede com o computador %1").arg(d.nome);
    } else {
        // Without a status, the last non-empty line of output serves as the reason, or the exit
        // code when nothing was printed.
        const QStringList linhas = texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        causa = linhas.isEmpty() ? QStringLiteral("smbclient terminou com o código %1").arg(codigo)
                                 : linhas.last().trimmed().left(120);
    }
    e.detalhe = s.isEmpty() ? causa : causa + QStringLiteral(" (") + s + QLatin1Char(')');
    return e;
}

Execucao roda(const Destino& d, const QString& pastaLocal, const QString& comando) {
    // Runs smbclient once and blocks the caller until it ends or the limit passes. Relative local
    // names inside comando resolve against pastaLocal, the working directory.
    QStringList args{QStringLiteral("//%1/%2").arg(d.nome, d.drive)};
    if (d.porta > 0)
        args << QStringLiteral("--port=%1").arg(d.porta);
    // The password stays in the file: never on the command line nor in the environment.
    args << (d.credenciais.isEmpty() ? QStringLiteral("--no-pass")
                                     : QStringLiteral("--authentication-file=") + d.credenciais);
    if (!d.caminho.isEmpty())
        args << QStringLiteral("--directory=") + d.caminho;
    args << QStringLiteral("--command=") + comando;

    // smbclient can take a password from PASSWD, PASSWD_FD or PASSWD_FILE; with them removed, the
    // credentials file or --no-pass decides, whatever the desktop session has set.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"PASSWD", "PASSWD_FD", "PASSWD_FILE", "LIBSMB_PROG"})
        env.remove(QLatin1String(v));

    QProcess p;
    p.setProgram(d.smbclient);
    p.setArguments(args);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(pastaLocal);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice()); // a password prompt reads end of file, never waits
    QElapsedTimer relogio;
    relogio.start();
    p.start();
    if (!p.waitForStarted(d.limiteMs)) {
        Execucao e;
        e.detalhe = QStringLiteral("smbclient não pôde ser executado (%1)").arg(p.errorString());
        e.antesDoArquivo = true;
        return e;
    }
    // Start and run share one limit: with limiteMs 5000 and 200 ms spent starting, 4800 ms remain.
    // The floor of 1 matters because waitForFinished takes -1 as no limit at all.
    const int resta = std::max<qint64>(1, d.limiteMs - relogio.elapsed());
    if (!p.waitForFinished(resta)) {
        p.kill(); // SIGKILL to its own process id
        p.waitForFinished(2000);
        // antesDoArquivo stays false: the killed run may have written all or part of the file, so
        // the folder has to be looked at. The limit is shown with a decimal comma, 2500 ms as 2,5
        // s.
        Execucao e;
        e.detalhe =
            QStringLiteral("o computador %1 não respondeu em %2 s")
                .arg(d.nome,
                     QString::number(d.limiteMs / 1000.0).replace(QLatin1Char('.'), QLatin1Char(',')));
        return e;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return falhou(p.readAll(), p.exitCode(), d);
    Execucao e;
    e.ok = true;
    return e;
}

QString aspas(const QString& nome) {
    // Nothing is escaped here. In smbclient's command text a quote would end the name and a
    // semicolon would start another command, so both callers refuse such names first.
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

// The name is not there: neither is the file, nor the folder that would hold it.
bool ausente(const Execucao& e) {
    return umDe(e.status,
                {"OBJECT_NAME_NOT_FOUND", "NO_SUCH_FILE", "OBJECT_PATH_NOT_FOUND", "NOT_A_DIRECTORY"});
}

Resultado confereRede(const QString& nome, qint64 entrada, const Destino& d) {
    if (nome.contains(QLatin1Char('"')) || nome.contains(QLatin1Char(';')))
        return {Estado::NaoEntregue, QStringLiteral("nome de arquivo inválido: %1").arg(nome)};
    // The file is fetched into a throwaway folder and its entry number compared, since the name
    // alone does not prove which sale it holds. With the del further down this can take two
    // smbclient runs, each with its own limit.
    const QTemporaryDir local;
    if (!local.isValid())
        return {Estado::Incerto, QStringLiteral("sem pasta temporária para conferir %1").arg(nome)};
    const QString copia = QStringLiteral("conferencia");
    Execucao e = roda(d, local.path(), QStringLiteral("get ") + aspas(nome) + QLatin1Char(' ') + copia);
    bool outro = false;
    if (e.ok) {
        QFile f(QDir(local.path()).filePath(copia));
        if (!f.open(QIODevice::ReadOnly))
            return {Estado::Incerto, QStringLiteral("cópia de %1 ilegível: %2").arg(nome, f.errorString())};
        if (entradaDoMovimento(f.readAll()) == entrada)
            return {Estado::Entregue, {}};
        outro = true;
    } else if (!ausente(e)) {
        // A failure other than a missing name says nothing about the file, so neither delivery nor
        // absence can be concluded.
        return {Estado::Incerto, e.detalhe};
    }
    // Not delivered: the temporary file goes, whole or partial.
    const QString temporario = arquivoTemporario(nome);
    e = roda(d, local.path(), QStringLiteral("del ") + aspas(temporario));
    if (!e.ok && !ausente(e))
        return {
            Estado::Incerto,
            QStringLiteral("o arquivo temporário %1 ficou em %2: %3").arg(temporario, pastaDe(d), e.detalhe)};
    return {Estado::NaoEntregue,
            outro ? QStringLiteral("%1 já existe em %2 com outro conteúdo").arg(nome, pastaDe(d))
                  : QString()};
}

// After a failure: what the pick-up folder shows decides.
Resultado apura(const QString& falha, const QString& nome, qint64 entrada, const Destino& d) {
    const Resultado c = confere(nome, entrada, d);
    switch (c.estado) {
    case Estado::Entregue:
        return {Estado::Entregue, falha};
    case Estado::NaoEntregue:
        return {Estado::NaoEntregue, c.detalhe.isEmpty() || falha.contains(QStringLiteral("já existe"))
                                         ? falha
                                         : falha + QStringLiteral("; ") + c.detalhe};
    case Estado::Incerto:
        break;
    }
    return {Estado::Incerto,
            falha + QStringLiteral("; não foi possível conferir se %1 chegou: ").arg(nome) + c.detalhe};
}

qint64 entradaDoArquivo(const QString& arquivo) {
    // entrega receives a path and not the sale, so the entry number to compare with is read back
    // from the start of the file.
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? entradaDoMovimento(f.read(64)) : -1;
}

Resultado entregaRede(const QString& arquivo, const QString& nome, const Destino& d) {
    const QFileInfo origem(arquivo);
    const QString temporario = arquivoTemporario(nome);
    // The local file goes by its bare name from its own folder: no local path inside the command.
    for (const QString& n : {origem.fileName(), nome})
        if (n.contains(QLatin1Char('"')) || n.contains(QLatin1Char(';')))
            return {Estado::NaoEntregue, QStringLiteral("nome de arquivo inválido: %1").arg(n)};
    const QString pasta = pastaDe(d);
    Execucao e =
        roda(d, origem.absolutePath(),
             QStringLiteral("put ") + aspas(origem.fileName()) + QLatin1Char(' ') + aspas(temporario));
    if (e.ok) {
        // rename refuses an existing name unless told to replace (-f).
        e = roda(d, origem.absolutePath(),
                 QStringLiteral("rename ") + aspas(temporario) + QLatin1Char(' ') + aspas(nome));
        if (e.ok)
            return {Estado::Entregue, {}};
        // falhou has no wording for a collision and would call it a network failure. The result
        // still goes to apura, because the file holding the name may be this same sale, which
        // counts as delivered.
        if (umDe(e.status, {"OBJECT_NAME_COLLISION"}))
            e.detalhe = QStringLiteral("%1 já existe em %2").arg(nome, pasta);
    } else if (e.antesDoArquivo) {
        // Only a failed put may return without a look. Once put has succeeded a temporary file
        // exists, so even a rename refused at logon goes to apura.
        return {Estado::NaoEntregue, e.detalhe};
    }
    return apura(e.detalhe, nome, entradaDoArquivo(arquivo), d);
}

// ---------------------------------------------------------------------------------------------
// Local folder.

// Mount points listed in an fstab-style file (second field, octal escapes undone).
QStringList pontosDeMontagem(const QString& arquivo, bool soDeclarados) {
    // An unreadable file gives an empty list, with opposite effects in montagemAusente: no fstab
    // entries means nothing is refused, while no mount entries makes a declared point holding the
    // folder count as unmounted.
    QFile f(arquivo);
    QStringList pontos;
    if (!f.open(QIODevice::ReadOnly))
        return pontos;
    static const QRegularExpression branco(QStringLiteral("\\s+"));
    static const QRegularExpression octal(QStringLiteral("\\\\([0-7]{3})"));
    for (const QByteArray& bruta : f.readAll().split('\n')) {
        const QString linha = QString::fromLocal8Bit(bruta).trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const QStringList campos = linha.split(branco);
        if (campos.size() < 2 || (soDeclarados && (campos.size() > 2 && campos[2] == QLatin1String("swap"))))
            continue;
        // A blank inside a path is written as \040, octal for 32, so /mnt/caixa\040um becomes
        // /mnt/caixa um. Undoing this before the split would break the path in two.
        QString ponto = campos[1];
        QRegularExpressionMatch m;
        while ((m = octal.match(ponto)).hasMatch())
            ponto.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt(nullptr, 8)));
        // Entries such as none have no path and are dropped. cleanPath removes a trailing slash,
        // so both lists spell a point alike and compare as strings.
        if (ponto.startsWith(QLatin1Char('/')))
            pontos << QDir::cleanPath(ponto);
    }
    return pontos;
}

// A folder that cannot be used: missing, or a declared mount point with nothing mounted on it.
QString pastaInutil(const Destino& d) {
    // entregaLocal turns a reason from here into NaoEntregue, as nothing has been written yet.
    // confereLocal turns it into Incerto: an unmounted share looks like an empty folder and would
    // pass for a missing file.
    const QFileInfo pasta(d.pasta);
    if (!pasta.isDir())
        return QStringLiteral("a pasta %1 não existe").arg(d.pasta);
    const QString ausente = montagemAusente(pasta.absoluteFilePath(), d.fstab, d.montagens);
    if (!ausente.isEmpty())
        return QStringLiteral("nada montado em %1").arg(ausente);
    return {};
}

Resultado confereLocal(const QString& nome, qint64 entrada, const Destino& d) {
    const QString inutil = pastaInutil(d);
    if (!inutil.isEmpty())
        return {Estado::Incerto, inutil};
    const QDir dir(QFileInfo(d.pasta).absoluteFilePath());
    QFile final(dir.filePath(nome));
    bool outro = false;
    if (final.exists()) {
        if (!final.open(QIODevice::ReadOnly))
            return {Estado::Incerto,
                    QStringLiteral("%1 ilegível: %2").arg(final.fileName(), final.errorString())};
        if (entradaDoMovimento(final.read(64)) == entrada)
            return {Estado::Entregue, {}};
        outro = true;
    }
    QFile temporario(dir.filePath(arquivoTemporario(nome)));
    if (temporario.exists() && !temporario.remove())
        return {Estado::Incerto, QStringLiteral("o arquivo temporário %1 ficou: %2")
                                     .arg(temporario.fileName(), temporario.errorString())};
    return {Estado::NaoEntregue,
            outro ? QStringLiteral("%1 já existe em %2 com outro conteúdo").arg(nome, d.pasta) : QString()};
}

Resultado entregaLocal(const QString& arquivo, const QString& nome, const Destino& d) {
    const QString inutil = pastaInutil(d);
    if (!inutil.isEmpty())
        return {Estado::NaoEntregue, inutil};
    const QDir dir(QFileInfo(d.pasta).absoluteFilePath());
    const QString final = dir.filePath(nome), temporario = dir.filePath(arquivoTemporario(nome));
    if (QFileInfo::exists(final))
        return {Estado::NaoEntregue, QStringLiteral("%1 já existe em %2").arg(nome, d.pasta)};

    QFile origem(arquivo);
    if (!origem.open(QIODevice::ReadOnly))
        return {Estado::NaoEntregue,
                QStringLiteral("arquivo de trabalho ilegível: %1").arg(origem.errorString())};
    const QByteArray bytes = origem.readAll();
    const qint64 entrada = entradaDoMovimento(bytes);
    QFile t(temporario);
    // The chain stops at the first failure. flush hands Qt's buffer to the system and fsync pushes
    // it to disk; both come before the rename, or a power cut could leave the final name on
    // incomplete content. Truncate discards what an earlier attempt left.
    const bool escrito = t.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         t.write(bytes) == bytes.size() && t.flush() && ::fsync(t.handle()) == 0;
    // Read before close, which resets the error string.
    const QString erroEscrita = t.errorString();
    t.close();
    if (!escrito)
        return apura(QStringLiteral("gravar em %1 falhou: %2").arg(d.pasta, erroEscrita), nome, entrada, d);
    QString erro;
    if (!renomeiaSemSubstituir(temporario, final, erro))
        return apura(QStringLiteral("%1 em %2: %3").arg(nome, d.pasta, erro), nome, entrada, d);
    return {Estado::Entregue, {}};
}

} // namespace

QString montagemAusente(const QString& pasta, const QString& fstab, const QString& montagens) {
    const QFileInfo info(pasta);
    // An existing folder is resolved through symbolic links, so a link into a mount point is
    // recognised; a missing one can only be made absolute.
    const QString alvo = QDir::cleanPath(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    const QStringList montados = pontosDeMontagem(montagens, false);
    for (const QString& ponto : pontosDeMontagem(fstab, true)) {
        if (ponto == QLatin1String("/"))
            continue;
        // The added slash compares whole folder names: with /mnt/caixa declared, /mnt/caixa/mov
        // belongs to it and /mnt/caixa2 does not.
        if ((alvo == ponto || alvo.startsWith(ponto + QLatin1Char('/'))) && !montados.contains(ponto))
            return ponto;
    }
    return {};
}

bool renomeiaSemSubstituir(const QString& de, const QString& para, QString& erro) {
    const QByteArray a = QFile::encodeName(de), b = QFile::encodeName(para);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int e = errno;
    // These codes mean that RENAME_NOREPLACE is not supported here, so the next means is tried.
    // Others, such as EEXIST or EACCES, are real answers and end the attempt.
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP) {
        erro = e == EEXIST ? QStringLiteral("já existe") : textoErrno(e);
        return false;
    }
    // File systems without it (some network mounts): a hard link also fails on an existing name.
    if (::link(a.constData(), b.constData()) == 0) {
        ::unlink(a.constData());
        return true;
    }
    e = errno;
    if (e == EEXIST) {
        erro = QStringLiteral("já existe");
        return false;
    }
    // Neither (a mounted Windows share): look first; only this desk writes these names.
    struct stat st;
    // lstat does not follow links, so a symbolic link pointing nowhere also counts as a taken
    // name.
    if (::lstat(b.constData(), &st) == 0) {
        erro = QStringLiteral("já existe");
        return false;
    }
    if (::rename(a.constData(), b.constData()) != 0) {
        erro = textoErrno(errno);
        return false;
    }
    return true;
}

Resultado entrega(const QString& arquivo, const QString& nome, const Destino& destino) {
    return destino.pasta.isEmpty() ? entregaRede(arquivo, nome, destino)
                                   : entregaLocal(arquivo, nome, destino);
}

Resultado confere(const QString& nome, qint64 entrada, const Destino& destino) {
    // This choice has to match the one in entrega, or the check would look where the file was not
    // sent.
    return destino.pasta.isEmpty() ? confereRede(nome, entrada, destino)
                                   : confereLocal(nome, entrada, destino);
}

} // namespace tarvona::exportacao
