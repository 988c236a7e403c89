/*
 * Exports one sale: checks the settings and the records, settles earlier attempts, writes a work
 * copy, sends it with entrega and keeps TBEXPORTACAO in step. The pending row is the thread
 * through it all: exporta inserts it before sending, fecha closes or deletes it once the outcome
 * is known, and an unknown outcome leaves it for the next export of that sale to settle through
 * confere. Refusals go through falha, which does not return, so the code after such a call can
 * rely on the condition tested.
 */
#include "export/exportacao.h"

#include "core/errors.h"
#include "core/formats.h"
#include "data/database.h"
#include "services/servicos.h"
#include "ui/guard.h"
#include "ui/prompt.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvona::exportacao {
namespace {

using ui::Prompt;

const QString kErro = QStringLiteral("Erro ao exportar cupom para Vornex, verifique");
const QString kSucesso = QStringLiteral("Cupom exportado para Vornex com sucesso");
constexpr int kDiasTrabalho = 30;

// The reason goes in the box too: the status bar is easy to miss and gone at the next message.
[[noreturn]] void falha(Servicos& servicos, const QString& detalhe) {
    // Callers write no return after falha, so it depends on ui::refuse not coming back. Only the
    // box shows the reason with a capital first letter; the status bar has it after a prefix.
    emit servicos.mensagem(QStringLiteral("Vornex: ") + detalhe);
    const QString motivo = detalhe.left(1).toUpper() + detalhe.mid(1);
    ui::refuse(motivo.isEmpty() ? kErro : kErro + QLatin1Char('\r') + motivo, QStringLiteral("Vornex"),
               Prompt::Icon::Error);
}

// `apos`: what failed before the file was found delivered, kept in the status bar for the technician.
void sucesso(Servicos& servicos, const QString& apos = {}) {
    emit servicos.mensagem(apos.isEmpty()
                               ? QString()
                               : QStringLiteral("Vornex: exportado (conferido na pasta após: %1)").arg(apos));
    Prompt::message(kSucesso, QStringLiteral("Vornex"), Prompt::Icon::Information);
}

// An export is recorded as pending (PENDENTE 'S') before its file is sent; once the outcome is known
// the row is marked delivered or removed. Empty when that worked, else the database's reason.
QString fecha(Servicos& servicos, qint64 entrada, const QString& arquivo, bool entregue) {
    // Both statements take the same two values in the same order and touch only rows still marked
    // 'S', so finished exports stay as they are. A database Error comes back as text, which lets
    // the caller report it together with what happened to the file.
    data::Database& db = servicos.modulo().db();
    try {
        servicos.comando([&] {
            data::Statement& s = db.statement(
                entregue ? QStringLiteral("UPDATE TBEXPORTACAO SET PENDENTE = NULL WHERE ENTRADAN = ? AND "
                                          "ARQUIVO = ? AND PENDENTE = 'S'")
                         : QStringLiteral("DELETE FROM TBEXPORTACAO WHERE ENTRADAN = ? AND ARQUIVO = ? AND "
                                          "PENDENTE = 'S'"));
            s.bind({entrada, arquivo});
            s.execute();
        });
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// A computer or share name as smbclient's //NOME/DRIVE takes it.
bool nomeDeRede(const QString& s) {
    // A slash or backslash would shift the parts of //NOME/DRIVE. An empty name is refused as
    // well.
    for (const QChar c : s)
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('"'))
            return false;
    return !s.isEmpty() && !temControle(s);
}

bool inteiro(const QString& texto, int minimo, int maximo, int& valor) {
    bool ok = false;
    // valor is overwritten even when the answer is false, with 0 for text that is no number, so
    // callers must not use it then. Both bounds are allowed values.
    valor = texto.trimmed().toInt(&ok);
    return ok && valor >= minimo && valor <= maximo;
}

// Zone-free: both moments taken as wall-clock values.
QDateTime relogio(const QDateTime& momento) {
    return QDateTime(momento.date(), momento.time(), Qt::UTC);
}

void limpaTrabalho(const QString& pasta, const QDateTime& agora) {
    static const QRegularExpression nome(QStringLiteral("^Mov_Pdv_Esc_(\\d{14})\\.txt$"));
    // Age comes from the 14 digits in the name, not from the file's own time. With 30 days, a file
    // stamped 30 days and one second before agora is removed and one stamped exactly 30 days
    // before stays. Names that do not fit the pattern, or whose digits form no real date, are left
    // alone.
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

} // namespace

bool temControle(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

QString noDados(const QString& dataDir, const QString& caminho) {
    // Relative paths count from the data folder, so the result does not depend on where the
    // program was started.
    return QDir::isAbsolutePath(caminho) ? caminho : QDir(dataDir).filePath(caminho);
}

Credenciais confereCredenciais(const QString& arquivo) {
    // stat follows symbolic links, so the owner and mode judged are those of the target. Mode 0600
    // has no group or other bits and passes; 0640 leaves 0040 and gives Aberto. Anything that is
    // not a regular file counts as Ausente.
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

QString destino(const Estacao& e, const QString& dataDir, Destino& d) {
    // Fills d from the station settings and returns the first problem as text, empty when all is
    // well; after a problem d is only partly filled. The time limit is read first, and a blank one
    // keeps kLimitePadrao.
    int limite = kLimitePadrao;
    if (!e.CaixaVornexLimite.trimmed().isEmpty() && !inteiro(e.CaixaVornexLimite, 1, kLimiteMaximo, limite))
        return QStringLiteral("CaixaVornexLimite do tarv.ini deve ser um número de segundos de 1 a %1")
            .arg(kLimiteMaximo);
    d.limiteMs = limite * 1000;

    const QString pasta = e.CaixaVornexPasta.trimmed();
    if (!pasta.isEmpty()) {
        if (temControle(pasta))
            return QStringLiteral("CaixaVornexPasta do tarv.ini tem caracteres inválidos");
        // A local folder wins over the share: the remaining settings are not read, so mistakes in
        // them go unreported.
        d.pasta = noDados(dataDir, pasta);
        return {};
    }

    d.nome = e.CaixaVornexNome.trimmed().toUpper();
    d.drive = e.CaixaVornexDrive.trimmed().toUpper();
    if (d.nome.isEmpty() || d.drive.isEmpty())
        return QStringLiteral(
            "CaixaVornexNome e CaixaVornexDrive do tarv.ini precisam dizer o computador e o "
            "compartilhamento (ou CaixaVornexPasta, uma pasta local)");
    if (!nomeDeRede(d.nome))
        return QStringLiteral("CaixaVornexNome do tarv.ini não é um nome de computador: \"%1\"").arg(d.nome);
    if (!nomeDeRede(d.drive))
        return QStringLiteral("CaixaVornexDrive do tarv.ini não é um nome de compartilhamento: \"%1\"")
            .arg(d.drive);
    QString caminho = e.CaixaVornexCaminho.trimmed().toUpper();
    // Slashes are unified before the ends are trimmed: /mov/recep/ becomes MOV\RECEP. A lone slash
    // ends up empty, which means the share's root.
    caminho.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (caminho.startsWith(QLatin1Char('\\')))
        caminho.remove(0, 1);
    while (caminho.endsWith(QLatin1Char('\\')))
        caminho.chop(1);
    if (temControle(caminho))
        return QStringLiteral("CaixaVornexCaminho do tarv.ini tem caracteres inválidos");
    d.caminho = caminho;

    // A blank port leaves d.porta at 0, and roda then passes no --port.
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

void exporta(Servicos& servicos, const std::optional<Venda>& venda) {
    if (!venda)
        falha(servicos, QStringLiteral("nenhum cupom selecionado"));
    const Estacao& e = servicos.estacao();
    // The records and the destination are checked before any file or row is made, so a refusal
    // here leaves nothing to undo.
    const Movimento movimento = registros(e.CaixaVornexLoja, e.CaixaVornexTerminal, *venda);
    if (!movimento.erro.isEmpty())
        falha(servicos, movimento.erro);
    Destino d;
    const QString erro = destino(e, servicos.dataDir(), d);
    if (!erro.isEmpty())
        falha(servicos, erro);

    // The log, TBEXPORTACAO (entry, moment, file, pending mark), is made by the start-up schema steps.
    data::Database& db = servicos.modulo().db();
    const qint64 entrada = venda->entradaN;

    // An export whose outcome was left unknown: the pick-up folder decides before anything is sent.
    for (const QString& arquivo :
         db.column(QStringLiteral("SELECT ARQUIVO FROM TBEXPORTACAO WHERE ENTRADAN = ? AND PENDENTE = 'S'"),
                   {entrada})) {
        // An unsettled attempt stops the export, since sending again could deliver the same sale
        // twice.
        const Resultado c = confere(arquivo, entrada, d);
        if (c.estado == Estado::Incerto)
            falha(servicos,
                  QStringLiteral("a exportação anterior deste cupom (%1) não pôde ser conferida: %2")
                      .arg(arquivo, c.detalhe));
        // A file found there has its row marked as delivered; for one not found the row is deleted
        // and the loop goes on, so a new export can follow.
        const QString registro = fecha(servicos, entrada, arquivo, c.ok());
        if (!registro.isEmpty())
            falha(servicos,
                  QStringLiteral("gravar o registro da exportação %1 falhou: %2").arg(arquivo, registro));
        if (c.ok()) {
            sucesso(servicos); // it had arrived: never sent twice
            return;
        }
    }

    // Only finished exports count here; pending ones were settled above. Any answer but Yes aborts
    // before a file or row exists.
    const QVariant antes = db.scalar(
        QStringLiteral("SELECT MAX(MOMENTO) FROM TBEXPORTACAO WHERE ENTRADAN = ? AND PENDENTE IS NULL"),
        {entrada});
    if (!antes.isNull() &&
        Prompt::message(
            QStringLiteral("Este cupom já foi exportado para Vornex em %1.\rDeseja exportar novamente?")
                .arg(fmt::dateTime(antes.toDateTime())),
            QStringLiteral("Vornex"), Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        throw Abort();

    // One reading: the date and the time of the names belong to the same second.
    const QDateTime agora = servicos.agora();
    const QString pasta = pastaTrabalho(servicos.dataDir());
    if (!QDir().mkpath(pasta))
        falha(servicos, QStringLiteral("não foi possível criar a pasta %1").arg(pasta));
    limpaTrabalho(pasta, agora);
    // QSaveFile puts the file in place only at commit, so entrega reads a complete work copy. That
    // copy stays in the folder until limpaTrabalho finds it old enough.
    QSaveFile trabalho(QDir(pasta).filePath(arquivoTrabalho(agora)));
    if (!trabalho.open(QIODevice::WriteOnly) ||
        trabalho.write(movimento.conteudo) != movimento.conteudo.size() || !trabalho.commit())
        falha(servicos,
              QStringLiteral("gravar %1 falhou: %2").arg(trabalho.fileName(), trabalho.errorString()));

    // Blocks the desk without running events: no second export starts meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const QString nome = arquivoRecolha(e.CaixaVornexTerminal, agora);
    // The same sale again within the same second would carry the same name as its first file.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM TBEXPORTACAO WHERE ENTRADAN = ? AND ARQUIVO = ?"),
                  {entrada, nome})
            .toLongLong() > 0)
        falha(servicos,
              QStringLiteral("%1 já existe: este cupom foi exportado neste mesmo segundo").arg(nome));
    // The row has to exist before the file is sent: if the program dies during entrega, the
    // pending mark is what makes the next export look at the folder first.
    servicos.comando([&] {
        data::Statement& s = db.statement(QStringLiteral(
            "INSERT INTO TBEXPORTACAO (ENTRADAN, MOMENTO, ARQUIVO, PENDENTE) VALUES (?, ?, ?, 'S')"));
        s.bind({entrada, agora, nome});
        s.execute();
    });

    const Resultado r = entrega(trabalho.fileName(), nome, d);
    switch (r.estado) {
    case Estado::Entregue:
        break;
    case Estado::NaoEntregue: {
        // Nothing arrived, so the row goes too; left pending, it would only make the next attempt
        // check the folder for this file.
        const QString registro = fecha(servicos, entrada, nome, false);
        falha(servicos,
              registro.isEmpty()
                  ? r.detalhe
                  : r.detalhe + QStringLiteral("; gravar o registro da exportação falhou: ") + registro);
    }
    // The row is left pending on purpose, for the loop above to settle when this sale is exported
    // again.
    case Estado::Incerto:
        falha(servicos, r.detalhe + QStringLiteral("; o próximo F6 deste cupom confere a pasta antes de "
                                                   "exportar de novo"));
    }
    // The file has arrived by now. If marking the row fails it stays pending, and the next export
    // finds the file through confere instead of sending a second one.
    const QString registro = fecha(servicos, entrada, nome, true);
    if (!registro.isEmpty())
        falha(servicos, QStringLiteral("%1 foi entregue, mas gravar o registro da exportação falhou: %2; o "
                                       "próximo F6 deste cupom confere a pasta e o registra")
                            .arg(nome, registro));
    sucesso(servicos, r.detalhe);
}

} // namespace tarvona::exportacao
