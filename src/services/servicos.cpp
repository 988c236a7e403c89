#include "services/servicos.h"

#include "core/clock.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "ui/guard.h"

namespace tarvona {

Servicos::Servicos(data::TModulo& modulo, const QString& dataDir, QObject* parent)
    : QObject(parent), m_modulo(modulo), m_dataDir(dataDir) {
    connect(&m_printer.impressora(), &Printer::mensagem, this, &Servicos::mensagem);
}

void Servicos::ConfirmaTransacao() { m_modulo.ConfirmaTransacao(); }

void Servicos::comando(const std::function<void()>& writes) { m_modulo.comando(writes); }

void Servicos::ErroCampoExecute() {
    const data::DsState st = m_modulo.TBServico->state();
    if (st == data::DsState::Insert || st == data::DsState::Edit)
        ui::refuse(QStringLiteral("Você precisa Gravar ou Cancelar o registro atual,\rantes de realizar esta operação."),
                   QStringLiteral("Atenção"), ui::Prompt::Icon::Error);
}

namespace {

struct Chave {
    const char* secao;
    const char* nome;
    QString Estacao::*campo;
};
// The parameters page's keys, in the order the file is read and written.
const Chave kChaves[] = {
    {"Impressora", "Porta", &Estacao::Porta},
    {"Vornex", "CaixaVornexNome", &Estacao::CaixaVornexNome},
    {"Vornex", "CaixaVornexDrive", &Estacao::CaixaVornexDrive},
    {"Vornex", "CaixaVornexCaminho", &Estacao::CaixaVornexCaminho},
    {"Vornex", "CaixaVornexLoja", &Estacao::CaixaVornexLoja},
    {"Vornex", "CaixaVornexTerminal", &Estacao::CaixaVornexTerminal},
};

} // namespace

Estacao leEstacao(const QString& iniPath) {
    const data::IniFile ini(iniPath);
    Estacao e;
    for (const Chave& c : kChaves)
        e.*c.campo = ini.read(QLatin1String(c.secao), QLatin1String(c.nome));
    const QString impressora = QStringLiteral("Impressora");
    e.PaginaCodigo = ini.read(impressora, QStringLiteral("PaginaCodigo"));
    e.TabelaCodigo = ini.read(impressora, QStringLiteral("TabelaCodigo"));
    e.Corte = ini.read(impressora, QStringLiteral("Corte"));
    const QString vornex = QStringLiteral("Vornex");
    e.CaixaVornexCredenciais = ini.read(vornex, QStringLiteral("CaixaVornexCredenciais"));
    e.CaixaVornexPasta = ini.read(vornex, QStringLiteral("CaixaVornexPasta"));
    e.CaixaVornexPorta = ini.read(vornex, QStringLiteral("CaixaVornexPorta"));
    e.CaixaVornexLimite = ini.read(vornex, QStringLiteral("CaixaVornexLimite"));
    return e;
}

void gravaEstacao(const QString& iniPath, const Estacao& estacao) {
    data::IniFile ini(iniPath);
    for (const Chave& c : kChaves)
        ini.write(QLatin1String(c.secao), QLatin1String(c.nome), estacao.*c.campo);
}

void Servicos::carregaEstacao() {
    m_estacao = leEstacao(data::iniPath(m_dataDir));
    if (!m_estacao.Porta.isEmpty())
        m_printer.impressora().setPorta(m_estacao.Porta);
    m_printer.configura(m_estacao.PaginaCodigo, m_estacao.TabelaCodigo, m_estacao.Corte);
}

QDateTime Servicos::agora() const { return Clock::now(); }

void Servicos::ImprimeCabecalho(const QString& flag) {
    CabecalhoDados dados;
    data::Statement& s =
        m_modulo.db().statement(QStringLiteral("SELECT FIRST 1 NOME, ENDERECO, FONE, EMAIL FROM TBVALOR"));
    s.bind({});
    s.open();
    QVector<QVariant> row;
    if (s.fetch(row)) {
        dados.nome = row[0].toString();
        dados.endereco = row[1].toString();
        dados.fone = row[2].toString();
        dados.email = row[3].toString();
    }
    s.closeCursor();
    data::Table* servico = m_modulo.TBServico;
    const qint64 entrada = servico->active() ? servico->integer(QStringLiteral("ENTRADAN")) : 0;
    m_printer.imprimeCabecalho(flag, dados, entrada);
}

void Servicos::registra(Janela janela, std::function<void()> abrir) { m_janelas[janela] = std::move(abrir); }

void Servicos::abre(Janela janela) {
    const auto it = m_janelas.find(janela);
    if (it == m_janelas.end() || !it->second)
        ui::refuse(QStringLiteral("Esta janela ainda não está disponível nesta versão."));
    it->second();
}

} // namespace tarvona
