#include "services/servicos.h"

#include "core/clock.h"
#include "core/pix.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "ui/guard.h"

namespace tarvona {

Servicos::Servicos(data::TModulo& modulo, const QString& dataDir, QObject* parent)
    : QObject(parent), m_modulo(modulo), m_dataDir(dataDir) {
    connect(&m_printer.impressora(), &Printer::mensagem, this, &Servicos::mensagem);
}

void Servicos::ConfirmaTransacao() { m_modulo.ConfirmaTransacao(); }

void Servicos::comando(const std::function<void()>& writes) {
    ++m_emComando;
    try {
        m_modulo.comando(writes);
    } catch (...) {
        --m_emComando;
        throw;
    }
    --m_emComando;
}

void Servicos::registraFechamento(std::function<bool()> podeFechar) { m_fechamento.push_back(std::move(podeFechar)); }

bool Servicos::podeFechar() {
    for (const auto& pode : m_fechamento)
        if (!pode())
            return false;
    return true;
}

void Servicos::registraEncerramento(std::function<void()> encerra) { m_encerramento.push_back(std::move(encerra)); }

void Servicos::encerramento() {
    // Nobody is there to answer a message box: failures go to the log and the next window goes on.
    for (const auto& encerra : m_encerramento) {
        try {
            encerra();
        } catch (const std::exception& e) {
            qWarning("Encerramento: %s", e.what());
        }
    }
}

void Servicos::ErroCampoExecute() {
    const data::DsState st = m_modulo.TBServico->state();
    if (st == data::DsState::Insert || st == data::DsState::Edit)
        ui::refuse(kGravarOuCancelar, QStringLiteral("Atenção"), ui::Prompt::Icon::Error);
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
    e.CodigoBarras = ini.read(impressora, QStringLiteral("CodigoBarras"));
    e.QrPix = ini.read(impressora, QStringLiteral("QrPix"));
    const QString pix = QStringLiteral("Pix");
    e.PixChave = ini.read(pix, QStringLiteral("Chave"));
    e.PixNome = ini.read(pix, QStringLiteral("Nome"));
    e.PixCidade = ini.read(pix, QStringLiteral("Cidade"));
    return e;
}

void gravaEstacao(const QString& iniPath, const Estacao& estacao) {
    data::IniFile ini(iniPath);
    for (const Chave& c : kChaves)
        ini.write(QLatin1String(c.secao), QLatin1String(c.nome), estacao.*c.campo);
    // The codes and PIX keys only when changed: a file without them stays as it was while they are off.
    const Chave novas[] = {{"Impressora", "CodigoBarras", &Estacao::CodigoBarras},
                           {"Impressora", "QrPix", &Estacao::QrPix},
                           {"Pix", "Chave", &Estacao::PixChave},
                           {"Pix", "Nome", &Estacao::PixNome},
                           {"Pix", "Cidade", &Estacao::PixCidade}};
    for (const Chave& c : novas) {
        const QString atual = ini.read(QLatin1String(c.secao), QLatin1String(c.nome));
        const QString novo = estacao.*c.campo;
        const bool chaveSN = c.campo == &Estacao::CodigoBarras || c.campo == &Estacao::QrPix;
        if (atual == novo || (chaveSN && ligado(atual) && ligado(atual) == ligado(novo)))
            continue;
        ini.write(QLatin1String(c.secao), QLatin1String(c.nome), novo);
    }
}

void Servicos::carregaEstacao() {
    m_estacao = leEstacao(data::iniPath(m_dataDir));
    if (!m_estacao.Porta.isEmpty())
        m_printer.impressora().setPorta(m_estacao.Porta);
    const QString erro = m_printer.configura(m_estacao.PaginaCodigo, m_estacao.TabelaCodigo, m_estacao.Corte);
    // Codes asked for without what they need refuse every receipt, as other printer settings do.
    m_codigoBarras = ligado(m_estacao.CodigoBarras).value_or(false);
    m_qrPix = ligado(m_estacao.QrPix).value_or(false);
    const QString erroCod = erroCodigos(m_estacao);
    if (erro.isEmpty() && !erroCod.isEmpty())
        m_printer.impressora().setErroConfiguracao(erroCod);
}

std::optional<bool> ligado(const QString& valor) {
    const QString v = valor.trimmed().toUpper();
    if (v.isEmpty() || v == QLatin1String("N") || v == QLatin1String("NÃO") || v == QLatin1String("NAO") ||
        v == QLatin1String("0"))
        return false;
    if (v == QLatin1String("S") || v == QLatin1String("SIM") || v == QLatin1String("1"))
        return true;
    return std::nullopt;
}

QString erroCodigos(const Estacao& e) {
    const auto invalido = [](const char* chave, const QString& valor) {
        return QStringLiteral("Valor inválido para %1 em tarv.ini: \"%2\" (use S ou N).")
            .arg(QLatin1String(chave), valor);
    };
    if (!ligado(e.CodigoBarras))
        return invalido("CodigoBarras", e.CodigoBarras);
    if (!ligado(e.QrPix))
        return invalido("QrPix", e.QrPix);
    return *ligado(e.QrPix) ? erroPix(e) : QString();
}

QString erroPix(const Estacao& e, QString Estacao::** campo) {
    QString erro;
    const auto em = [campo](QString Estacao::*c) {
        if (campo)
            *campo = c;
    };
    em(&Estacao::PixChave);
    if (!pix::validaChave(e.PixChave, &erro))
        return erro;
    em(&Estacao::PixNome);
    if (pix::reduzTexto(e.PixNome, pix::kNomeMax).isEmpty())
        return QStringLiteral("Informe o nome de quem recebe o PIX (até %1 letras).").arg(pix::kNomeMax);
    em(&Estacao::PixCidade);
    if (pix::reduzTexto(e.PixCidade, pix::kCidadeMax).isEmpty())
        return QStringLiteral("Informe a cidade de quem recebe o PIX (até %1 letras).").arg(pix::kCidadeMax);
    return {};
}

QByteArray Servicos::payloadPix(qint64 entradaN, Money total) const {
    if (m_estacao.PixChave.trimmed().isEmpty() || !erroPix(m_estacao).isEmpty())
        return {};
    return pix::payload({m_estacao.PixChave, m_estacao.PixNome, m_estacao.PixCidade, total, entradaN});
}

void Servicos::ImprimeCodigoBarras() {
    data::Table* servico = m_modulo.TBServico;
    if (!m_codigoBarras || !servico->active() || servico->isEmpty())
        return;
    // Six digits at least: a scanner's burst is told from typing by its length too.
    m_printer.imprimeCodigoBarras(
        QByteArray::number(servico->integer(QStringLiteral("ENTRADAN"))).rightJustified(6, '0'));
}

void Servicos::ImprimeQrPix() {
    data::Table* servico = m_modulo.TBServico;
    if (!m_qrPix || !servico->active() || servico->isEmpty() ||
        servico->text(QStringLiteral("TIPO")) != QLatin1String("P") || servico->isNull(QStringLiteral("TOTAL")))
        return;
    const Money total = servico->value(QStringLiteral("TOTAL")).value<Money>();
    if (total <= Money())
        return;
    m_printer.imprimeQrCode(payloadPix(servico->integer(QStringLiteral("ENTRADAN")), total));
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
