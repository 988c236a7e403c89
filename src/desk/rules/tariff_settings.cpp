#include "desk/rules/tariff_settings.h"
#include "data/colunas.h"

#include "core/formats.h"

namespace tarvona::desk {
namespace {

OptMoney dinheiro(const Campos& v, const QString& campo) {
    const QVariant x = v(campo);
    return x.isNull() ? OptMoney() : OptMoney(x.value<Money>());
}

OptQty horas(const Campos& v, const QString& campo) {
    const OptMoney m = dinheiro(v, campo);
    return m ? OptQty(m->cents()) : OptQty();
}

qint64 inteiro(const Campos& v, const QString& campo) {
    const QVariant x = v(campo);
    return x.isNull() ? 0 : x.toLongLong();
}

bool sim(const Campos& v, const QString& campo) {
    return v(campo).toString().trimmed() == QLatin1String("S");
}

HourRates taxasHora(const Campos& v, const QString& bloco, const QString& preco, const QString& fracao) {
    return {horas(v, bloco), dinheiro(v, preco), dinheiro(v, fracao)};
}

struct Faixa {
    const char* column;
    const char* label;
};

// Labels as the rates tab shows them, with the group where a label repeats.
const Faixa kPrecos[] = {
    {"VRDIARIA", "Valor da Diária"},
    {"VRHORA", "Valor da Hora (Dia Útil)"},
    {"VRHORAFRACAO", "Valor da Hora Fracao (Dia Útil)"},
    {"VRFRACAO", "Valor da Fração (Dia Útil)"},
    {"VRHORAFIMDESEMANA", "Valor da Hora (Final de Semana)"},
    {"VRHORAFIMDESEMANAFRACAO", "Valor da Hora Fracao (Final de Semana)"},
    {"VRFRACAOFIMDESEMANA", "Valor da Fração (Final de Semana)"},
    {"VRDIARIAFIMDESEMANA", "Valor da Diária (Final de Semana)"},
    {"VRHORAFERIADO", "Valor da Hora (Feriado)"},
    {"VRHORAFERIADOFRACAO", "Valor da Hora Fracao (Feriado)"},
    {"VRFRACAOFERIADO", "Valor da Fração (Feriado)"},
    {"VRDIARIAFERIADO", "Valor da Diária (Feriado)"},
    {"VRCOMPLETA", "Completa"},
    {"VREXTERNA", "Externa"},
    {"VRINTERNA", "Interna"},
    {"VRCERA", "Cêra"},
    {"VRMOTOR", "Motor"},
};

const Faixa kBlocos[] = {
    {"QTDHORAINICIAL", "Qtd Hora Inicial (Dia Útil)"},
    {"QTDHORAINICIALFINALSEMANA", "Qtd Hora Inicial (Final de Semana)"},
    {"QTDHORAINICIALFERIADO", "Qtd Hora Inicial (Feriado)"},
};

constexpr qint64 kToleranciaMax = 600, kFracaoMax = 240, kVagasMax = 100000;
constexpr Money kPrecoMax = Money::fromUnits(10000);
constexpr Money kBlocoMax = Money::fromUnits(24);

Refusal recusa(const QString& column, const QString& message) {
    return {column, message};
}

} // namespace

Tariff readTariff(const Campos& v) {
    Tariff t;
    t.rates.workingDay =
        taxasHora(v, QStringLiteral("QTDHORAINICIAL"), data::col::VRHORA, QStringLiteral("VRHORAFRACAO"));
    t.rates.weekend =
        taxasHora(v, QStringLiteral("QTDHORAINICIALFINALSEMANA"), QStringLiteral("VRHORAFIMDESEMANA"),
                  QStringLiteral("VRHORAFIMDESEMANAFRACAO"));
    t.rates.holiday = taxasHora(v, QStringLiteral("QTDHORAINICIALFERIADO"), QStringLiteral("VRHORAFERIADO"),
                                QStringLiteral("VRHORAFERIADOFRACAO"));
    t.rates.hourly = dinheiro(v, data::col::VRHORA);
    t.rates.daily = dinheiro(v, data::col::VRDIARIA);
    t.workingDay = {dinheiro(v, valor::VRFRACAO), t.rates.daily};
    t.weekend = {dinheiro(v, valor::VRFRACAOFIMDESEMANA), dinheiro(v, QStringLiteral("VRDIARIAFIMDESEMANA"))};
    t.holiday = {dinheiro(v, valor::VRFRACAOFERIADO), dinheiro(v, QStringLiteral("VRDIARIAFERIADO"))};
    t.toleranceMin = inteiro(v, valor::TOLERANCIAMIN);
    t.fractionMin = inteiro(v, valor::FRACAOMIN);
    t.graceMin = inteiro(v, valor::FRACAOCARENCIAMIN);
    t.dailyCap = sim(v, valor::TETODIARIO);
    t.dailyMinimum = sim(v, valor::DIARIAMINIMA);
    return t;
}

qint64 spaces(const Campos& v) {
    return std::max<qint64>(0, inteiro(v, valor::VAGAS));
}

std::optional<Refusal> checkTariff(const Campos& v) {
    for (const Faixa& f : kPrecos) {
        const OptMoney m = dinheiro(v, QLatin1String(f.column));
        if (m && (*m < Money() || *m > kPrecoMax))
            return recusa(
                QLatin1String(f.column),
                QStringLiteral("%1: aceito de %2 a %3.")
                    .arg(QString::fromUtf8(f.label), fmt::currency(Money()), fmt::currency(kPrecoMax)));
    }
    for (const Faixa& f : kBlocos) {
        const OptMoney m = dinheiro(v, QLatin1String(f.column));
        if (m && (*m < Money() || *m > kBlocoMax))
            return recusa(QLatin1String(f.column),
                          QStringLiteral("%1: aceito de 0 a 24 horas.").arg(QString::fromUtf8(f.label)));
    }
    const qint64 tolerancia = inteiro(v, valor::TOLERANCIAMIN);
    if (tolerancia < 0 || tolerancia > kToleranciaMax)
        return recusa(valor::TOLERANCIAMIN,
                      QStringLiteral("Tolerância (min): aceito de 0 a %1 minutos.").arg(kToleranciaMax));
    const qint64 fracao = inteiro(v, valor::FRACAOMIN);
    if (fracao < 0 || fracao > kFracaoMax)
        return recusa(
            valor::FRACAOMIN,
            QStringLiteral("Fração (min): aceito de 0 (horas inteiras) a %1 minutos.").arg(kFracaoMax));
    const qint64 carencia = inteiro(v, valor::FRACAOCARENCIAMIN);
    if (fracao == 0 && carencia != 0)
        return recusa(valor::FRACAOCARENCIAMIN,
                      QStringLiteral("Carência da fração (min): sem fração só é aceito 0 minutos."));
    if (fracao > 0 && (carencia < 0 || carencia >= fracao))
        return recusa(
            valor::FRACAOCARENCIAMIN,
            QStringLiteral("Carência da fração (min): aceito de 0 a %1 minutos (menos que a fração).")
                .arg(fracao - 1));
    const qint64 vagas = inteiro(v, valor::VAGAS);
    if (vagas < 0 || vagas > kVagasMax)
        return recusa(valor::VAGAS, QStringLiteral("Vagas: aceito de 0 (não mostrar) a %1.").arg(kVagasMax));
    if (sim(v, valor::TETODIARIO) && dinheiro(v, data::col::VRDIARIA).value_or(Money()) <= Money())
        return recusa(data::col::VRDIARIA,
                      QStringLiteral("Valor da Diária: o teto diário precisa de uma diária maior que %1.")
                          .arg(fmt::currency(Money())));
    return std::nullopt;
}

} // namespace tarvona::desk
