#include "desk/rules/cupom.h"
#include "data/colunas.h"

#include "desk/rules/breakdown.h"

#include "core/formats.h"
#include "core/money.h"
#include "data/codigos.h"
#include "printing/lines.h"

namespace tarvona::desk {
namespace {

QString margem() {
    return QString(kMargem);
}

QString titulo(const QString& text) {
    return margem() + centraliza(text, kCampo);
}

QString data(const QVariant& v) {
    return v.isNull() ? QString() : fmt::date(v.toDate());
}
QString hora(const QVariant& v) {
    return v.isNull() ? QString() : fmt::time(v.toTime());
}
QString dinheiro(const QVariant& v) {
    return fmt::currency(v.value<Money>());
}

// Two missing values are equal; a missing one differs from any present one.
bool iguais(const QVariant& a, const QVariant& b) {
    // Nulls are settled before the conversion, because a null variant converts to a default-built
    // Money and a missing charge would then pass for a real amount.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.value<Money>() == b.value<Money>();
}

// The order of the names is the priority: the first comment with text wins and the others are
// ignored.
QString primeiroComentario(const Campos& valores) {
    for (const char* c : {"COMENTARIO1", "COMENTARIO2", "COMENTARIO3"}) {
        const QString t = valores(QLatin1String(c)).toString();
        if (!t.isEmpty())
            return t;
    }
    return {};
}

} // namespace

QString permanencia(const Campos& t) {
    const QVariant q = t(data::col::QTDHORA);
    const qint64 h = q.isNull() ? 0 : q.value<Money>().cents();
    const bool horista = t(data::col::ESPECIE).toString() == data::codigo::kPorHora;
    if (!horista || q.isNull()) {
        // Whole hours of a daily stay, in the shortest form.
        QString s = fmt::money(Money::fromCents(h)).remove(QLatin1Char('.'));
        if (s.endsWith(QLatin1String(",00")))
            s.chop(3);
        else if (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        return s.replace(QLatin1Char(','), QLatin1Char(':')) + QStringLiteral(" hs");
    }
    qint64 horas = h / 100, minutos = h % 100;
    if (t(data::col::TIPO).toString() == data::codigo::kPrePago) {
        // A prepaid quantity is a decimal number of hours: 2,5 is 2 h 30 min.
        const qint64 totalMin = (h * 60 + 50) / 100;
        horas = totalMin / 60;
        minutos = totalMin % 60;
    }
    return QStringLiteral("%1:%2 hs").arg(horas).arg(minutos, 2, 10, QLatin1Char('0'));
}

QStringList cupomDados(const Campos& t) {
    QStringList l;
    const QString tipo = t(data::col::TIPO).toString();
    if (tipo == data::codigo::kParticular)
        l << QStringLiteral("  Tipo Cliente: Particular");
    else if (tipo == data::codigo::kPrePago)
        l << QStringLiteral("  Tipo Cliente: Pre-Pago");
    else if (tipo == data::codigo::kConvenio)
        l << QStringLiteral("  Convenio:     ") + t(data::col::CONVENIO).toString();
    else if (tipo == data::codigo::kMensalista)
        l << QStringLiteral("  Mensalista:   ") + t(data::col::CONVENIO).toString();
    l << QStringLiteral("  Placa:        ") + t(data::col::PLACA).toString();
    l << QStringLiteral("  Veiculo:      ") + t(data::col::VEICULO).toString();
    l << QStringLiteral("  Data Entrada: ") + data(t(data::col::DATAENTRADA)) + QStringLiteral(" as ") +
             hora(t(data::col::HORAENTRADA));
    l << QStringLiteral("  ");
    if (t(data::col::ESPECIE).toString() != data::codigo::kPorHora)
        l << QStringLiteral("  Especie:      Diaria");
    return l;
}

QStringList cupomServicos(const Campos& t) {
    QStringList l;
    const QVariant total = t(data::col::TOTAL);
    const QVariant subtotal = t(data::col::SUBTOTAL);
    const QVariant desconto = t(data::col::DESCONTO);
    auto linha = [&](const char* rotulo, const char* campo) {
        const QVariant v = t(QLatin1String(campo));
        if (!v.isNull())
            l << QString::fromLatin1(rotulo).leftJustified(21) + dinheiro(v);
    };
    linha("  Diaria:", "VRDIARIA");
    linha("  Itens:", "VRITENS");
    linha("  Cera:", "VRCERA");
    linha("  Motor:", "VRMOTOR");
    linha("  Terceiro:", "VRTERCEIRO");
    const QVariant hora = t(data::col::VRHORA);
    if (!hora.isNull() && !iguais(hora, total))
        l << QStringLiteral("  Hora:").leftJustified(21) + dinheiro(hora);
    if (!iguais(subtotal, total)) {
        l << regua();
        if (!subtotal.isNull())
            l << QStringLiteral("  Sub-Total:").leftJustified(21) + dinheiro(subtotal);
        if (!desconto.isNull())
            l << QStringLiteral("  Desconto:").leftJustified(21) + dinheiro(desconto);
    }
    if (!total.isNull())
        l << margem() + QString(kExpandidoLiga) + QStringLiteral("Total: ") + dinheiro(total) +
                 QString(kExpandidoDesliga);
    return l;
}

QStringList corpoCupomEntrada(const Campos& t, const Campos& valores) {
    QStringList l{titulo(QStringLiteral("COMPROVANTE DE ESTACIONAMENTO")), regua()};
    l += cupomDados(t);
    if (const qint64 tolerancia = valores(QStringLiteral("TOLERANCIAMIN")).toLongLong(); tolerancia > 0)
        l << QStringLiteral("  Tolerância: %1 minutos").arg(tolerancia);
    const QString clausula = valores(QStringLiteral("CLAUSULA")).toString();
    if (!clausula.isEmpty())
        l << QStringLiteral("  Clausulas:") << margem() + clausula;
    return l;
}

QStringList corpoCupomSaida(const Campos& t, const Campos& valores, bool segundaVia,
                            const QStringList& pagamento) {
    const QString tipo = t(data::col::TIPO).toString();
    QStringList l{titulo(tipo == data::codigo::kParticular ? QStringLiteral("COMPROVANTE DE PAGAMENTO")
                                                           : QStringLiteral("COMPROVANTE DE SERVICOS"))};
    if (segundaVia)
        l << titulo(QStringLiteral("2ª via"));
    l << regua();
    l += cupomDados(t);
    if (tipo != data::codigo::kPrePago)
        l << QStringLiteral("  Data Saida:   ") + data(t(data::col::DATASAIDA)) + QStringLiteral(" as ") +
                 hora(t(data::col::HORASAIDA));
    else {
        // The stay is paid up to a minute of that day.
        const QVariant vence = t(data::col::HORAVENCPAGO);
        l << QStringLiteral("  Vencimento:  ") + data(t(data::col::VENCPAGO)) +
                 (vence.isNull() ? QString()
                                 : QStringLiteral(" as ") + vence.toTime().toString(QStringLiteral("hh:mm")));
    }
    l << QStringLiteral("  Permanencia:  ") + permanencia(t);
    l << regua();
    l += cupomServicos(t);
    l << regua();
    if (!pagamento.isEmpty())
        l << pagamento << regua();
    if (const Breakdown calculo = loadBreakdown(t(data::col::CALCULO).toString()); !calculo.isEmpty()) {
        l << QStringLiteral("  Cálculo do valor:");
        l += breakdownReceiptLines(calculo);
        l << regua();
    }
    const QString comentario = primeiroComentario(valores);
    if (!comentario.isEmpty())
        l << QStringLiteral("   ") << margem() + comentario;
    return l;
}

} // namespace tarvona::desk
