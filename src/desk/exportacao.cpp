#include "desk/exportacao.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/gravacao.h"
#include "data/database.h"
#include "export/destino.h"
#include "ui/guard.h"
#include "ui/prompt.h"

#include <QDir>
#include <QSaveFile>

#include <chrono>
#include <thread>

namespace tarvona::desk {

using namespace exportacao;
using ui::Prompt;

namespace {

const QString kErro = QStringLiteral("Erro ao exportar cupom para Vornex, verifique");
const QString kSucesso = QStringLiteral("Cupom exportado para Vornex com sucesso");

// The reason goes in the box too: the status bar is easy to miss and gone at the next message.
[[noreturn]] void falha(Servicos& servicos, const QString& detalhe) {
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

} // namespace

void exportaCupom(Servicos& servicos, const std::optional<Venda>& venda) {
    if (!venda)
        falha(servicos, QStringLiteral("nenhum cupom selecionado"));
    const Estacao& e = servicos.estacao();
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
        const Resultado c = confere(arquivo, entrada, d);
        if (c.estado == Estado::Incerto)
            falha(servicos,
                  QStringLiteral("a exportação anterior deste cupom (%1) não pôde ser conferida: %2")
                      .arg(arquivo, c.detalhe));
        const QString registro = fecha(servicos, entrada, arquivo, c.ok());
        if (!registro.isEmpty())
            falha(servicos,
                  QStringLiteral("gravar o registro da exportação %1 falhou: %2").arg(arquivo, registro));
        if (c.ok()) {
            sucesso(servicos); // it had arrived: never sent twice
            return;
        }
    }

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
    QSaveFile trabalho(QDir(pasta).filePath(arquivoTrabalho(agora)));
    QString motivo;
    if (!trabalho.open(QIODevice::WriteOnly))
        motivo = trabalho.errorString();
    else
        trabalho.write(movimento.conteudo);
    if (!motivo.isEmpty() || !confirmaGravacao(trabalho, &motivo, movimento.conteudo.size()))
        falha(servicos, QStringLiteral("gravar %1 falhou: %2").arg(trabalho.fileName(), motivo));

    // Blocks the desk without running events: no second export starts meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const QString nome = arquivoRecolha(e.CaixaVornexTerminal, agora);
    // The same sale again within the same second would carry the same name as its first file.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM TBEXPORTACAO WHERE ENTRADAN = ? AND ARQUIVO = ?"),
                  {entrada, nome})
            .toLongLong() > 0)
        falha(servicos,
              QStringLiteral("%1 já existe: este cupom foi exportado neste mesmo segundo").arg(nome));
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
        const QString registro = fecha(servicos, entrada, nome, false);
        falha(servicos,
              registro.isEmpty()
                  ? r.detalhe
                  : r.detalhe + QStringLiteral("; gravar o registro da exportação falhou: ") + registro);
    }
    case Estado::Incerto:
        falha(servicos, r.detalhe + QStringLiteral("; o próximo F6 deste cupom confere a pasta antes de "
                                                   "exportar de novo"));
    }
    const QString registro = fecha(servicos, entrada, nome, true);
    if (!registro.isEmpty())
        falha(servicos, QStringLiteral("%1 foi entregue, mas gravar o registro da exportação falhou: %2; o "
                                       "próximo F6 deste cupom confere a pasta e o registra")
                            .arg(nome, registro));
    sucesso(servicos, r.detalhe);
}

} // namespace tarvona::desk
