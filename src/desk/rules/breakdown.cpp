#include "desk/rules/breakdown.h"
#include "data/colunas.h"

#include "core/formats.h"
#include "printing/lines.h"

#include <utility>

namespace tarvona::desk {
namespace {

QString reais(Money m) {
    return fmt::currency(m);
}

OptMoney dinheiro(const Campos& t, const QString& campo) {
    const QVariant v = t(campo);
    return v.isNull() ? OptMoney() : OptMoney(v.value<Money>());
}

QString plural(qint64 n, const char* um, const char* varios) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? um : varios));
}

QString blocoHoras(qint64 minutos) {
    if (minutos == 60)
        return QStringLiteral("1ª hora");
    if (minutos > 0 && minutos % 60 == 0)
        return QStringLiteral("%1 primeiras horas").arg(minutos / 60);
    if (minutos == 0)
        return QStringLiteral("Entrada");
    return QStringLiteral("Primeiros %1 min").arg(minutos);
}

// The seed's block is compared with QTDHORA as a plain decimal number of hours.
QString blocoSemente(Hundredths bloco) {
    if (bloco % 100 == 0)
        return blocoHoras(bloco / 100 * 60);
    return QStringLiteral("Período inicial (%1 h)").arg(fmt::money(Money::fromCents(bloco)));
}

void trecho(Breakdown& l, const StretchPrice& p) {
    l.append({p.fractions ? blocoHoras(p.blockMinutes) : blocoSemente(p.block), p.blockPrice});
    if (p.further <= 0)
        return;
    const QString quantos =
        p.fractions
            ? QStringLiteral("%1 de %2 min").arg(plural(p.further, "fração", "frações")).arg(p.fractionMin)
            : plural(p.further, "hora adicional", "horas adicionais");
    l.append(
        {QStringLiteral("%1 × %2").arg(quantos, reais(p.furtherPrice)), p.furtherPrice.times(p.further)});
}

void horista(Breakdown& l, const HourlyBill& b, const Tariff& t) {
    l.append({QStringLiteral("Permanência: ") + durationText(b.stayMinutes), std::nullopt});
    if (t.toleranceMin > 0)
        l.append({QStringLiteral("Tolerância: %1 min").arg(t.toleranceMin), std::nullopt});
    if (b.freeByTolerance) {
        l.append({QStringLiteral("Dentro da tolerância"), Money()});
        return;
    }
    if (b.washed && !b.washCapped) {
        if (!b.wash.vrHora)
            l.append({QStringLiteral("Lavagem: estacionamento grátis até 2 h 10 min"), Money()});
        else
            l.append({QStringLiteral("Lavagem: %1 h além de 2 h × %2")
                          .arg(fmt::money(Money::fromCents(b.wash.qtdHora.value_or(0))),
                               reais(t.rates.hourly.value_or(Money()))),
                      *b.wash.vrHora});
        return;
    }
    if (b.ownPricePerHour) {
        l.append({QStringLiteral("Hora do ticket %1 × %2")
                      .arg(reais(*b.ownPricePerHour), fmt::money(Money::fromCents(b.ownQuantity))),
                  b.vrHora.value_or(Money())});
        return;
    }
    if (b.capDays > 0) {
        l.append(
            {b.capDays == 1
                 ? QStringLiteral("24 h pelo teto diário")
                 : QStringLiteral("%1 × 24 h pelo teto diário de %2").arg(b.capDays).arg(reais(b.capDaily)),
             b.capDaily.times(b.capDays)});
        if (b.rest.minutes > 0)
            l.append({QStringLiteral("Restante: ") + durationText(b.rest.minutes), std::nullopt});
    }
    if (b.capDays == 0 || b.rest.minutes > 0) {
        if (b.restCapped)
            l.append({QStringLiteral("Teto diário"), b.capDaily});
        else
            trecho(l, b.rest);
    }
    if (b.washCapped)
        l.append({QStringLiteral("Lavagem: teto menor que as horas além de 2 h"), std::nullopt});
}

void diarista(Breakdown& l, const DailyBill& b, const Campos& t) {
    if (b.minimumDay) {
        l.append({QStringLiteral("Diária mínima (menos de 24 h)"), b.charge.vrDiaria});
        return;
    }
    l.append({QStringLiteral("%1 × %2").arg(plural(b.charge.days, "diária", "diárias"), reais(b.dailyUnit)),
              b.charge.vrDiaria});
    if (b.charge.hasHours)
        l.append({QStringLiteral("%1 × %2").arg(plural(b.charge.hours, "hora", "horas"), reais(b.hourUnit)),
                  b.charge.vrHora});
    else if (const OptMoney h = dinheiro(t, data::col::VRHORA))
        l.append({QStringLiteral("Horas"), *h});
}

QString rotuloItem(const QString& item) {
    if (item == QLatin1String("I"))
        return QStringLiteral("Lavagem interna");
    if (item == QLatin1String("E"))
        return QStringLiteral("Lavagem externa");
    if (item == QLatin1String("C"))
        return QStringLiteral("Lavagem completa");
    if (item == QLatin1String("L"))
        return QStringLiteral("Lavação");
    return QStringLiteral("Itens");
}

} // namespace

QString durationText(qint64 minutes) {
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

Breakdown explainCharge(const StayBill& bill, const Tariff& tariff, const Campos& t) {
    Breakdown l;
    if (const auto* h = std::get_if<HourlyBill>(&bill))
        horista(l, *h, tariff);
    else if (const auto* d = std::get_if<DailyBill>(&bill))
        diarista(l, *d, t);
    else {
        const std::pair<const QString&, const char*> cobrado[] = {{data::col::VRDIARIA, "Diária"},
                                                                  {data::col::VRHORA, "Horas"}};
        for (const auto& [coluna, rotulo] : cobrado)
            if (const OptMoney m = dinheiro(t, coluna))
                l.append({QString::fromUtf8(rotulo), *m});
    }
    extras(l, t);
    return l;
}

Breakdown explainCovered(const QString& why, const Campos& t) {
    Breakdown l{{why, Money()}};
    extras(l, t);
    return l;
}

void extras(Breakdown& l, const Campos& t) {
    if (const OptMoney m = dinheiro(t, data::col::VRITENS))
        l.append({rotuloItem(t(data::col::ITENS).toString()), *m});
    if (const OptMoney m = dinheiro(t, data::col::VRCERA))
        l.append({QStringLiteral("Cera"), *m});
    if (const OptMoney m = dinheiro(t, data::col::VRMOTOR))
        l.append({QStringLiteral("Motor"), *m});
    if (const OptMoney m = dinheiro(t, data::col::VRTERCEIRO))
        l.append({QStringLiteral("Serviços de terceiros"), *m});
    if (const OptMoney m = dinheiro(t, data::col::DESCONTO); m && !m->isZero())
        l.append({QStringLiteral("Desconto"), -*m});
}

Money sumOf(const Breakdown& lines) {
    Money s;
    for (const ChargeLine& c : lines)
        s += c.amount.value_or(Money());
    return s;
}

QString lineText(const ChargeLine& line) {
    return line.amount ? line.text + QStringLiteral(": ") + reais(*line.amount) : line.text;
}

QString storeBreakdown(const Breakdown& lines) {
    QStringList rows;
    for (const ChargeLine& c : lines) {
        QString texto = c.text;
        texto.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
        // The column is bounded; a line is never longer than the receipt's field.
        texto.truncate(kCampo);
        rows << (c.amount ? QString::number(c.amount->cents()) : QStringLiteral("-")) + QLatin1Char('\t') +
                    texto;
    }
    return rows.join(QLatin1Char('\n'));
}

Breakdown loadBreakdown(const QString& stored) {
    Breakdown l;
    for (const QString& row : stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = row.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        bool ok = false;
        const qint64 cents = row.left(tab).toLongLong(&ok);
        l.append({row.mid(tab + 1), ok ? OptMoney(Money::fromCents(cents)) : OptMoney()});
    }
    return l;
}

QStringList breakdownReceiptLines(const Breakdown& lines) {
    QStringList out;
    const QString margem(kMargem);
    for (const ChargeLine& c : lines) {
        if (!c.amount) {
            out << margem + c.text.left(kCampo);
            continue;
        }
        const QString valor = reais(*c.amount);
        const qsizetype espaco = kCampo - valor.size();
        if (c.text.size() + 1 <= espaco)
            out << margem + c.text.leftJustified(espaco) + valor;
        else
            out << margem + c.text.left(kCampo) << margem + valor.rightJustified(kCampo);
    }
    return out;
}

} // namespace tarvona::desk
