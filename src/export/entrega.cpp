#include "export/entrega.h"

#include "export/registros.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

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
    QString detalhe;
};

QString resumo(const QByteArray& saida) {
    const QString texto = QString::fromLocal8Bit(saida);
    static const QRegularExpression status(QStringLiteral("NT_STATUS_[A-Z_]+"));
    const QRegularExpressionMatch m = status.match(texto);
    if (m.hasMatch())
        return m.captured();
    const QStringList linhas = texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return linhas.isEmpty() ? QString() : linhas.last().trimmed().left(120);
}

Execucao roda(const Destino& d, const QString& pastaLocal, const QString& comando) {
    QStringList args{QStringLiteral("//%1/%2").arg(d.nome, d.drive)};
    if (d.porta > 0)
        args << QStringLiteral("--port=%1").arg(d.porta);
    // The password stays in the file: never on the command line nor in the environment.
    args << (d.credenciais.isEmpty() ? QStringLiteral("--no-pass")
                                     : QStringLiteral("--authentication-file=") + d.credenciais);
    if (!d.caminho.isEmpty())
        args << QStringLiteral("--directory=") + d.caminho;
    args << QStringLiteral("--command=") + comando;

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
    if (!p.waitForStarted(d.limiteMs))
        return {false, QStringLiteral("smbclient não pôde ser executado (%1)").arg(p.errorString())};
    const int resta = std::max<qint64>(1, d.limiteMs - relogio.elapsed());
    if (!p.waitForFinished(resta)) {
        p.kill(); // SIGKILL to its own process id
        p.waitForFinished(2000);
        return {false,
                QStringLiteral("o computador %1 não respondeu em %2 s")
                    .arg(d.nome,
                         QString::number(d.limiteMs / 1000.0).replace(QLatin1Char('.'), QLatin1Char(',')))};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString r = resumo(p.readAll());
        return {false,
                r.isEmpty() ? QStringLiteral("smbclient terminou com o código %1").arg(p.exitCode()) : r};
    }
    return {true, {}};
}

QString aspas(const QString& nome) {
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

Resultado entregaRede(const QString& arquivo, const QString& nome, const Destino& d) {
    const QFileInfo origem(arquivo);
    const QString temporario = arquivoTemporario(nome);
    // The local file goes by its bare name from its own folder: no local path inside the command.
    for (const QString& n : {origem.fileName(), nome})
        if (n.contains(QLatin1Char('"')) || n.contains(QLatin1Char(';')))
            return {false, QStringLiteral("nome de arquivo inválido: %1").arg(n)};
    const QString pasta = pastaRecolha(d.nome, d.drive, d.caminho);
    Execucao e =
        roda(d, origem.absolutePath(),
             QStringLiteral("put ") + aspas(origem.fileName()) + QLatin1Char(' ') + aspas(temporario));
    if (!e.ok)
        return {false, QStringLiteral("cópia para %1 falhou: %2").arg(pasta, e.detalhe)};
    // rename refuses an existing name unless told to replace (-f).
    e = roda(d, origem.absolutePath(),
             QStringLiteral("rename ") + aspas(temporario) + QLatin1Char(' ') + aspas(nome));
    if (!e.ok) {
        roda(d, origem.absolutePath(), QStringLiteral("del ") + aspas(temporario));
        return {false, e.detalhe == QLatin1String("NT_STATUS_OBJECT_NAME_COLLISION")
                           ? QStringLiteral("%1 já existe em %2").arg(nome, pasta)
                           : QStringLiteral("renomear em %1 falhou: %2").arg(pasta, e.detalhe)};
    }
    return {true, {}};
}

// ---------------------------------------------------------------------------------------------
// Local folder.

// Mount points listed in an fstab-style file (second field, octal escapes undone).
QStringList pontosDeMontagem(const QString& arquivo, bool soDeclarados) {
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
        QString ponto = campos[1];
        QRegularExpressionMatch m;
        while ((m = octal.match(ponto)).hasMatch())
            ponto.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt(nullptr, 8)));
        if (ponto.startsWith(QLatin1Char('/')))
            pontos << QDir::cleanPath(ponto);
    }
    return pontos;
}

Resultado entregaLocal(const QString& arquivo, const QString& nome, const Destino& d) {
    const QFileInfo pasta(d.pasta);
    if (!pasta.isDir())
        return {false, QStringLiteral("a pasta %1 não existe").arg(d.pasta)};
    const QString ausente = montagemAusente(pasta.absoluteFilePath(), d.fstab, d.montagens);
    if (!ausente.isEmpty())
        return {false, QStringLiteral("nada montado em %1").arg(ausente)};
    const QDir dir(pasta.absoluteFilePath());
    const QString final = dir.filePath(nome), temporario = dir.filePath(arquivoTemporario(nome));
    if (QFileInfo::exists(final))
        return {false, QStringLiteral("%1 já existe em %2").arg(nome, d.pasta)};

    QFile origem(arquivo);
    if (!origem.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("arquivo de trabalho ilegível: %1").arg(origem.errorString())};
    const QByteArray bytes = origem.readAll();
    QFile t(temporario);
    bool escrito = t.open(QIODevice::WriteOnly | QIODevice::Truncate) && t.write(bytes) == bytes.size() &&
                   t.flush() && ::fsync(t.handle()) == 0;
    const QString erroEscrita = t.errorString();
    t.close();
    if (!escrito) {
        QFile::remove(temporario);
        return {false, QStringLiteral("gravar em %1 falhou: %2").arg(d.pasta, erroEscrita)};
    }
    QString erro;
    if (!renomeiaSemSubstituir(temporario, final, erro)) {
        QFile::remove(temporario);
        return {false, QStringLiteral("%1 em %2: %3").arg(nome, d.pasta, erro)};
    }
    return {true, {}};
}

} // namespace

QString montagemAusente(const QString& pasta, const QString& fstab, const QString& montagens) {
    const QFileInfo info(pasta);
    const QString alvo = QDir::cleanPath(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    const QStringList montados = pontosDeMontagem(montagens, false);
    for (const QString& ponto : pontosDeMontagem(fstab, true)) {
        if (ponto == QLatin1String("/"))
            continue;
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

} // namespace tarvona::exportacao
