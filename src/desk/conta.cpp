#include "desk/conta.h"

#include "data/codigos.h"
#include "data/colunas.h"
#include "desk/rules/breakdown.h"
#include "desk/rules/tariff_settings.h"

namespace tarvona::desk {

namespace c = data::col;
using data::Table;

QDateTime momento(const Table& t, const QString& data, const QString& hora) {
    const QDate d = t.value(data).toDate();
    if (!d.isValid())
        return {};
    const QTime h = t.value(hora).toTime();
    return QDateTime(d, h.isValid() ? h : QTime(0, 0), Qt::UTC);
}

std::optional<Money> dinheiro(const Table& t, const QString& campo) {
    const QVariant v = t.value(campo);
    return v.isNull() ? std::nullopt : std::optional<Money>(v.value<Money>());
}

void gravaDinheiro(Table& t, const QString& campo, const std::optional<Money>& valor) {
    t.setValue(campo, valor ? QVariant::fromValue(*valor) : QVariant());
}

namespace {

HourRates taxasHora(const Table& v, const char* bloco, const char* preco, const char* fracao) {
    const std::optional<Money> b = dinheiro(v, QLatin1String(bloco));
    return {b ? OptQty(b->cents()) : OptQty(), dinheiro(v, QLatin1String(preco)),
            dinheiro(v, QLatin1String(fracao))};
}

OptQty quantidade(const Table& t) {
    const std::optional<Money> q = dinheiro(t, c::QTDHORA);
    return q ? OptQty(q->cents()) : OptQty();
}

qint64 segundosDaEstada(const Table& servico) {
    return momento(servico, c::DATAENTRADA, c::HORAENTRADA)
        .secsTo(momento(servico, c::DATASAIDA, c::HORASAIDA));
}

} // namespace

Rates taxas(const Table& v) {
    Rates r;
    r.workingDay = taxasHora(v, "QTDHORAINICIAL", "VRHORA", "VRHORAFRACAO");
    r.weekend = taxasHora(v, "QTDHORAINICIALFINALSEMANA", "VRHORAFIMDESEMANA", "VRHORAFIMDESEMANAFRACAO");
    r.holiday = taxasHora(v, "QTDHORAINICIALFERIADO", "VRHORAFERIADO", "VRHORAFERIADOFRACAO");
    // VRHORA serves twice: as the working day's price above and as the general hourly rate.
    r.hourly = dinheiro(v, c::VRHORA);
    r.daily = dinheiro(v, c::VRDIARIA);
    return r;
}

Campos campos(const Table& t) {
    return [&t](const QString& campo) { return t.value(campo); };
}

void calculaConta(Table& servico, const Table& valores, const QDateTime& agora) {
    const QString tipo = servico.text(c::TIPO);
    if (tipo == data::codigo::kParticular || tipo == data::codigo::kConvenio) {
        servico.setValue(c::DATASAIDA, agora.date());
        servico.setValue(c::HORASAIDA, agora.time());
        servico.setValue(c::QTDDIAS, QVariant());
        servico.setValue(c::QTDHORA, QVariant());
    }
    const Tariff tarifa = readTariff(campos(valores));
    StayBill conta;
    const QString especie = servico.text(c::ESPECIE);
    if (especie == data::codigo::kPorHora)
        conta = FechaHora(servico, valores, tarifa);
    else if (especie == data::codigo::kDiaria)
        conta = FechaDia(servico, tarifa);
    totaliza(servico);
    // What the desk and the receipt show, from the bill that made the total.
    servico.setValue(c::CALCULO, storeBreakdown(explainCharge(conta, tarifa, campos(servico))));
}

StayBill FechaHora(Table& servico, const Table& valores, const Tariff& tarifa) {
    const QString tipo = servico.text(c::TIPO);
    if (tipo != data::codigo::kParticular && tipo != data::codigo::kConvenio) {
        // QTDHORA is left as it is: the seed's rule on it, no stay to explain.
        gravaDinheiro(servico, c::VRHORA,
                      hourlyCharge(quantidade(servico), dinheiro(servico, c::VRHORA),
                                   tarifa.rates.forDayType(valores.text(c::TIPODIA))));
        if (!servico.isNull(c::ITENS))
            Lavacao(servico, valores);
        return {};
    }
    const HourlyBill b = hourlyBill(segundosDaEstada(servico), dinheiro(servico, c::VRHORA),
                                    !servico.isNull(c::ITENS), tarifa, valores.text(c::TIPODIA));
    gravaDinheiro(servico, c::QTDHORA,
                  b.qtdHora ? std::optional<Money>(Money::fromCents(*b.qtdHora)) : std::nullopt);
    gravaDinheiro(servico, c::VRHORA, b.vrHora);
    return b;
}

StayBill FechaDia(Table& servico, const Tariff& tarifa) {
    const DailyBill b = dailyBill(segundosDaEstada(servico), dinheiro(servico, c::VRDIARIA),
                                  dinheiro(servico, c::VRHORA), tarifa);
    if (b.minimumDay) {
        servico.setValue(c::QTDHORA, QVariant());
        servico.setValue(c::VRHORA, QVariant());
    } else if (b.charge.hasHours) {
        gravaDinheiro(servico, c::QTDHORA, Money::fromCents(b.charge.hours * 100));
        gravaDinheiro(servico, c::VRHORA, b.charge.vrHora);
    }
    servico.setValue(c::QTDDIAS, b.charge.days);
    gravaDinheiro(servico, c::VRDIARIA, b.charge.vrDiaria);
    return b;
}

void Lavacao(Table& servico, const Table& valores) {
    const WashStay w = washStay(segundosDaEstada(servico), quantidade(servico), dinheiro(valores, c::VRHORA));
    gravaDinheiro(servico, c::QTDHORA,
                  w.qtdHora ? std::optional<Money>(Money::fromCents(*w.qtdHora)) : std::nullopt);
    gravaDinheiro(servico, c::VRHORA, w.vrHora);
}

void totaliza(Table& servico) {
    const Money sub = subtotal(dinheiro(servico, c::VRDIARIA), dinheiro(servico, c::VRHORA),
                               dinheiro(servico, c::VRITENS), dinheiro(servico, c::VRCERA),
                               dinheiro(servico, c::VRMOTOR), dinheiro(servico, c::VRTERCEIRO));
    gravaDinheiro(servico, c::SUBTOTAL, sub);
    // A NULL discount counts as zero: 50.00 less 5.00 gives 45.00, and without a discount TOTAL
    // equals SUBTOTAL.
    gravaDinheiro(servico, c::TOTAL, sub - dinheiro(servico, c::DESCONTO).value_or(Money()));
}

} // namespace tarvona::desk
