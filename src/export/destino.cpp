#include "export/destino.h"

#include "services/estacao.h"

#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvona::exportacao {
namespace {

constexpr int kDiasTrabalho = 30;

// A computer or share name as smbclient's //NOME/DRIVE takes it.
bool nomeDeRede(const QString& s) {
    for (const QChar c : s)
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('"'))
            return false;
    return !s.isEmpty() && !temControle(s);
}

bool inteiro(const QString& texto, int minimo, int maximo, int& valor) {
    bool ok = false;
    valor = texto.trimmed().toInt(&ok);
    return ok && valor >= minimo && valor <= maximo;
}

// Zone-free: both moments taken as wall-clock values.
QDateTime relogio(const QDateTime& momento) {
    return QDateTime(momento.date(), momento.time(), Qt::UTC);
}

} // namespace

bool temControle(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

QString noDados(const QString& dataDir, const QString& caminho) {
    return QDir::isAbsolutePath(caminho) ? caminho : QDir(dataDir).filePath(caminho);
}

Credenciais confereCredenciais(const QString& arquivo) {
    struct stat st;
    const QByteArray c = QFile::encodeName(arquivo);
    if (::stat(c.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Credenciais::Ausente;
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return Credenciais::Aberto;
    return Credenciais::Ok;
}

QString pastaTrabalho(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("Vornex"));
}

void limpaTrabalho(const QString& pasta, const QDateTime& agora) {
    static const QRegularExpression nome(QStringLiteral("^Mov_Pdv_Esc_(\\d{14})\\.txt$"));
    const QDateTime limite = relogio(agora).addDays(-kDiasTrabalho);
    const QDir dir(pasta);
    for (const QString& arquivo : dir.entryList({QStringLiteral("Mov_Pdv_Esc_*.txt")}, QDir::Files)) {
        const QRegularExpressionMatch m = nome.match(arquivo);
        if (!m.hasMatch())
            continue;
        const QString d = m.captured(1);
        const QDateTime quando(QDate::fromString(d.left(8), QStringLiteral("yyyyMMdd")),
                               QTime::fromString(d.mid(8), QStringLiteral("HHmmss")), Qt::UTC);
        if (quando.isValid() && quando < limite)
            QFile::remove(dir.filePath(arquivo));
    }
}

QString destino(const Estacao& e, const QString& dataDir, Destino& d) {
    int limite = kLimitePadrao;
    if (!e.CaixaVornexLimite.trimmed().isEmpty() && !inteiro(e.CaixaVornexLimite, 1, kLimiteMaximo, limite))
        return QStringLiteral("CaixaVornexLimite do tarv.ini deve ser um número de segundos de 1 a %1")
            .arg(kLimiteMaximo);
    d.limiteMs = limite * 1000;

    const QString pasta = e.CaixaVornexPasta.trimmed();
    if (!pasta.isEmpty()) {
        if (temControle(pasta))
            return QStringLiteral("CaixaVornexPasta do tarv.ini tem caracteres inválidos");
        d.pasta = noDados(dataDir, pasta);
        return {};
    }

    d.nome = e.CaixaVornexNome.trimmed().toUpper();
    d.drive = e.CaixaVornexDrive.trimmed().toUpper();
    if (d.nome.isEmpty() || d.drive.isEmpty())
        return QStringLiteral(
            "os campos \"Nome computador\" e \"Drive\" do grupo Caixa Vornex (Cadastros, aba Parâmetros) "
            "precisam dizer o computador e o compartilhamento (ou o campo \"Pasta local\" da aba Avançado, "
            "uma pasta desta máquina)");
    if (!nomeDeRede(d.nome))
        return QStringLiteral(
                   "o campo \"Nome computador\" do grupo Caixa Vornex (Cadastros, aba Parâmetros) não é "
                   "um nome de computador: \"%1\"")
            .arg(d.nome);
    if (!nomeDeRede(d.drive))
        return QStringLiteral(
                   "o campo \"Drive\" do grupo Caixa Vornex (Cadastros, aba Parâmetros) não é um nome "
                   "de compartilhamento: \"%1\"")
            .arg(d.drive);
    QString caminho = e.CaixaVornexCaminho.trimmed().toUpper();
    caminho.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (caminho.startsWith(QLatin1Char('\\')))
        caminho.remove(0, 1);
    while (caminho.endsWith(QLatin1Char('\\')))
        caminho.chop(1);
    if (temControle(caminho))
        return QStringLiteral("CaixaVornexCaminho do tarv.ini tem caracteres inválidos");
    d.caminho = caminho;

    if (!e.CaixaVornexPorta.trimmed().isEmpty() && !inteiro(e.CaixaVornexPorta, 1, 65535, d.porta))
        return QStringLiteral("CaixaVornexPorta do tarv.ini não é uma porta: \"%1\"").arg(e.CaixaVornexPorta);

    const QString cred = e.CaixaVornexCredenciais.trimmed();
    if (!cred.isEmpty()) {
        d.credenciais = noDados(dataDir, cred);
        const Credenciais estado = confereCredenciais(d.credenciais);
        if (estado == Credenciais::Ausente)
            return QStringLiteral("arquivo de credenciais %1 (CaixaVornexCredenciais) não encontrado")
                .arg(d.credenciais);
        if (estado == Credenciais::Aberto)
            return QStringLiteral(
                       "arquivo de credenciais %1 deve pertencer a este usuário e ser legível só por "
                       "ele (chmod 600)")
                .arg(d.credenciais);
    }
    return {};
}

} // namespace tarvona::exportacao
