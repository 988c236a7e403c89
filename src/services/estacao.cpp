#include "services/estacao.h"

#include "core/pix.h"
#include "data/inifile.h"

namespace tarvona {

namespace {

// When gravaEstacao writes a key.
enum class Grava {
    Sempre,  // the parameters page's keys, in this order
    SeMudou, // codes and PIX: a file without them stays as it was while they are off
    Nunca,   // set by hand in the file only
};
struct Chave {
    const char* secao;
    const char* nome;
    QString Estacao::*campo;
    Grava grava;
};
const Chave kChaves[] = {
    {"Impressora", "Porta", &Estacao::Porta, Grava::Sempre},
    {"Vornex", "CaixaVornexNome", &Estacao::CaixaVornexNome, Grava::Sempre},
    {"Vornex", "CaixaVornexDrive", &Estacao::CaixaVornexDrive, Grava::Sempre},
    {"Vornex", "CaixaVornexCaminho", &Estacao::CaixaVornexCaminho, Grava::Sempre},
    {"Vornex", "CaixaVornexLoja", &Estacao::CaixaVornexLoja, Grava::Sempre},
    {"Vornex", "CaixaVornexTerminal", &Estacao::CaixaVornexTerminal, Grava::Sempre},
    {"Impressora", "CodigoBarras", &Estacao::CodigoBarras, Grava::SeMudou},
    {"Impressora", "QrPix", &Estacao::QrPix, Grava::SeMudou},
    {"Pix", "Chave", &Estacao::PixChave, Grava::SeMudou},
    {"Pix", "Nome", &Estacao::PixNome, Grava::SeMudou},
    {"Pix", "Cidade", &Estacao::PixCidade, Grava::SeMudou},
    {"Impressora", "PaginaCodigo", &Estacao::PaginaCodigo, Grava::Nunca},
    {"Impressora", "TabelaCodigo", &Estacao::TabelaCodigo, Grava::Nunca},
    {"Impressora", "Corte", &Estacao::Corte, Grava::Nunca},
    {"Vornex", "CaixaVornexCredenciais", &Estacao::CaixaVornexCredenciais, Grava::Nunca},
    {"Vornex", "CaixaVornexPasta", &Estacao::CaixaVornexPasta, Grava::Nunca},
    {"Vornex", "CaixaVornexPorta", &Estacao::CaixaVornexPorta, Grava::Nunca},
    {"Vornex", "CaixaVornexLimite", &Estacao::CaixaVornexLimite, Grava::Nunca},
};

} // namespace

Estacao leEstacao(const QString& iniPath) {
    const data::IniFile ini(iniPath);
    Estacao e;
    for (const Chave& c : kChaves)
        e.*c.campo = ini.read(QLatin1String(c.secao), QLatin1String(c.nome));
    return e;
}

void gravaEstacao(const QString& iniPath, const Estacao& estacao) {
    data::IniFile ini(iniPath);
    for (const Chave& c : kChaves)
        if (c.grava == Grava::Sempre)
            ini.write(QLatin1String(c.secao), QLatin1String(c.nome), estacao.*c.campo);
    for (const Chave& c : kChaves) {
        if (c.grava != Grava::SeMudou)
            continue;
        const QString atual = ini.read(QLatin1String(c.secao), QLatin1String(c.nome));
        const QString novo = estacao.*c.campo;
        const bool chaveSN = c.campo == &Estacao::CodigoBarras || c.campo == &Estacao::QrPix;
        if (atual == novo || (chaveSN && ligado(atual) && ligado(atual) == ligado(novo)))
            continue;
        ini.write(QLatin1String(c.secao), QLatin1String(c.nome), novo);
    }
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

} // namespace tarvona
