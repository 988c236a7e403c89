#include "desk/rules/pricetable.h"

#include "core/formats.h"
#include "data/codigos.h"
#include "data/colunas.h"
#include "printing/lines.h"

#include <utility>

namespace tarvona::desk {

QString stayLabel(qint64 minutes) {
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("%1 h").arg(minutes / 60);
    return QStringLiteral("%1 h %2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

PriceTable priceTable(const Tariff& tariff, const Campos& valores, bool pix) {
    PriceTable t;
    t.minutes = {15, 30, 45, 60, 90, 120, 180, 240, 360, 720};
    t.toleranceMin = tariff.toleranceMin;
    struct Tipo {
        const QString& codigo;
        const char *titulo, *curto;
    };
    const Tipo tipos[] = {{data::codigo::kDiaUtil, "Dia útil", "Dia útil"},
                          {data::codigo::kFimDeSemana, "Fim de semana", "Fim semana"},
                          {data::codigo::kFeriado, "Feriado", "Feriado"}};
    for (const Tipo& tipo : tipos) {
        PriceTable::Day d;
        d.tipoDia = tipo.codigo;
        d.title = QString::fromUtf8(tipo.titulo);
        d.shortTitle = QString::fromUtf8(tipo.curto);
        for (qint64 m : t.minutes)
            d.prices << hourlyBill(m * 60, std::nullopt, false, tariff, d.tipoDia).vrHora.value_or(Money());
        d.daily = dailyBill(24 * 3600, std::nullopt, std::nullopt, tariff).charge.vrDiaria;
        if (tariff.dailyCap && tariff.dailyFor(d.tipoDia) > Money())
            d.cap = *hourlyBill(24 * 3600, std::nullopt, false, tariff, d.tipoDia).vrHora;
        t.days << d;
    }
    const std::pair<const QString&, const char*> itens[] = {{data::col::VRINTERNA, "Lavagem interna"},
                                                            {data::col::VREXTERNA, "Lavagem externa"},
                                                            {data::col::VRCOMPLETA, "Lavagem completa"},
                                                            {data::col::VRCERA, "Cera"},
                                                            {data::col::VRMOTOR, "Motor"}};
    for (const auto& [coluna, rotulo] : itens) {
        const QVariant v = valores(coluna);
        if (!v.isNull())
            t.washItems.append({QString::fromUtf8(rotulo), v.value<Money>()});
    }
    t.payments << QStringLiteral("Dinheiro");
    if (pix)
        t.payments << QStringLiteral("PIX");
    return t;
}

QStringList priceTableReceiptLines(const PriceTable& t) {
    const QString margem(kMargem);
    // A label of 10 and three columns of 12: the field's 46.
    auto linha = [&](const QString& rotulo, const QStringList& colunas) {
        QString s = margem + rotulo.leftJustified(10, QLatin1Char(' '), true);
        for (const QString& c : colunas)
            s += c.rightJustified(12);
        return s;
    };
    QStringList l{margem + centraliza(QStringLiteral("TABELA DE PREÇOS"), kCampo), regua()};
    QStringList titulos;
    for (const PriceTable::Day& d : t.days)
        titulos << d.shortTitle;
    l << linha(QStringLiteral("Tempo"), titulos);
    for (qsizetype i = 0; i < t.minutes.size(); ++i) {
        QStringList c;
        for (const PriceTable::Day& d : t.days)
            c << fmt::money(d.prices[i]);
        l << linha(stayLabel(t.minutes[i]), c);
    }
    QStringList diaria;
    for (const PriceTable::Day& d : t.days)
        diaria << fmt::money(d.daily);
    l << linha(QStringLiteral("Diária"), diaria);
    bool teto = false;
    QStringList tetos;
    for (const PriceTable::Day& d : t.days) {
        teto = teto || d.cap.has_value();
        tetos << (d.cap ? fmt::money(*d.cap) : QStringLiteral("-"));
    }
    if (teto)
        l << linha(QStringLiteral("Teto 24 h"), tetos);
    l << margem + QStringLiteral("Valores em R$.");
    l << regua();
    l << margem + (t.toleranceMin > 0 ? QStringLiteral("Tolerância: %1 minutos").arg(t.toleranceMin)
                                      : QStringLiteral("Sem tolerância"));
    if (!t.washItems.isEmpty()) {
        l << regua();
        for (const auto& [rotulo, preco] : t.washItems)
            l << margem + rotulo.leftJustified(kCampo - 14) + fmt::currency(preco).rightJustified(14);
    }
    l << regua();
    l << margem + QStringLiteral("Formas de pagamento: ") + t.payments.join(QStringLiteral(", "));
    return l;
}

} // namespace tarvona::desk
