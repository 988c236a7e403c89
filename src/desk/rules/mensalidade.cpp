#include "desk/rules/mensalidade.h"

#include "core/documento.h"
#include "core/formats.h"
#include "printing/lines.h"

#include <QRegularExpression>

namespace tarvona::mensal {

QString normalizaPlaca(const QString& texto) {
    QString p;
    for (const QChar ch : texto)
        if (!ch.isSpace() && ch != QLatin1Char('-'))
            p += ch.toUpper();
    return p;
}

bool placaValida(const QString& p) {
    static const QRegularExpression formato(QStringLiteral("^[A-Z]{3}[0-9][0-9A-Z][0-9]{2}$"));
    return formato.match(p).hasMatch();
}

QStringList placasDe(const Cadastro& c) {
    QStringList l;
    for (const QString& p : c.placas) {
        const QString n = normalizaPlaca(p);
        if (!n.isEmpty())
            l << n;
    }
    return l;
}

std::optional<QString> erroCadastro(const Cadastro& c) {
    if (c.nome.trimmed().isEmpty())
        return QStringLiteral("O campo Nome está vazio: informe o nome do mensalista.");
    if (c.documento.trimmed().isEmpty())
        return QStringLiteral("O campo CPF/CNPJ está vazio: informe o CPF (11 dígitos) ou o CNPJ (14 "
                              "caracteres) do mensalista.");
    if (auto e = documento::erroCpfCnpj(c.documento, QStringLiteral("CPF/CNPJ")))
        return e;
    const QStringList placas = placasDe(c);
    if (placas.isEmpty())
        return QStringLiteral("O campo Placa 1 está vazio: informe ao menos uma placa do mensalista.");
    for (int i = 0; i < c.placas.size(); ++i) {
        const QString p = normalizaPlaca(c.placas[i]);
        if (!p.isEmpty() && !placaValida(p))
            return QStringLiteral("O campo Placa %1 não tem uma placa válida: '%2'; use o formato antigo "
                                  "(ABC-1234) ou o Mercosul (ABC1D23).")
                .arg(i + 1)
                .arg(c.placas[i].trimmed());
    }
    if (placas.size() > kMaxPlacas)
        return QStringLiteral("O mensalista tem mais de %1 placas.").arg(kMaxPlacas);
    for (int i = 0; i < placas.size(); ++i)
        if (placas.indexOf(placas[i], i + 1) > i)
            return QStringLiteral("A placa %1 foi informada duas vezes.").arg(placas[i]);
    const std::optional<Money> valor = Money::parse(c.valor);
    if (!valor || *valor <= Money() || *valor > kValorMaximo)
        return QStringLiteral("O campo Valor mensal não tem um valor aceito: '%1'; informe de R$ 0,01 a "
                              "%2.")
            .arg(c.valor.trimmed(), fmt::currency(kValorMaximo));
    if (c.diaVencimento < 1 || c.diaVencimento > 28)
        return QStringLiteral("O campo Dia de vencimento deve ser de 1 a 28.");
    if (!c.inicio.isValid())
        return QStringLiteral("O campo Início não tem uma data válida: use dd/mm/aaaa.");
    return std::nullopt;
}

QDate pagoAte(const QDate& inicio, int diaVencimento, int meses) {
    if (meses <= 0)
        return inicio.addDays(-1);
    const QDate mes = QDate(inicio.year(), inicio.month(), 1).addMonths(meses);
    return QDate(mes.year(), mes.month(), diaVencimento);
}

int mesesPagos(const QDate& inicio, int diaVencimento, const QDate& ate) {
    if (ate == inicio.addDays(-1))
        return 0;
    if (ate.day() != diaVencimento)
        return -1;
    const int meses = (ate.year() - inicio.year()) * 12 + ate.month() - inicio.month();
    return meses > 0 ? meses : -1;
}

bool cobre(const QDate& ate, int carencia, const QDate& saida) {
    return ate.isValid() && saida <= ate.addDays(carencia);
}

int diasVencidos(const QDate& ate, const QDate& dia) {
    return dia > ate ? int(ate.daysTo(dia)) : 0;
}

std::optional<QString> erroMeses(int meses) {
    if (meses < 1 || meses > kMaxMeses)
        return QStringLiteral("O campo Meses deve ser de 1 a %1.").arg(kMaxMeses);
    return std::nullopt;
}

QString linhaMensalista(const QString& nome, const QDate& ate) {
    return QStringLiteral("Mensalista: %1 — pago até %2").arg(nome, fmt::date(ate));
}

QString linhaVencida(const QDate& ate, const QDate& dia) {
    const int d = diasVencidos(ate, dia);
    return QStringLiteral("Mensalidade vencida em %1 (%2 %3)")
        .arg(fmt::date(ate))
        .arg(d)
        .arg(d == 1 ? QStringLiteral("dia") : QStringLiteral("dias"));
}

QString periodo(const QDate& de, const QDate& ate) {
    return QStringLiteral("%1 a %2").arg(fmt::date(de.addDays(1)), fmt::date(ate));
}

QStringList corpoReciboMensalidade(const Recibo& r) {
    const QString m(kMargem);
    QStringList l;
    l << m + centraliza(QStringLiteral("RECIBO DE MENSALIDADE"), kCampo) << regua();
    l << m + QStringLiteral("Mensalista:   %1 (%2)").arg(r.nome).arg(r.codigo);
    l << m + QStringLiteral("Placas:       ") + r.placas;
    l << m + QStringLiteral("Meses:        %1").arg(r.meses);
    l << m + QStringLiteral("Periodo:      ") + periodo(r.de, r.ate);
    l << m + QStringLiteral("Pago ate:     ") + fmt::date(r.ate);
    l << m + QStringLiteral("Forma:        ") + r.forma;
    l << m + QStringLiteral("Data:         ") + fmt::dateTime(r.momento);
    l << regua();
    l << m + QStringLiteral("Valor Pago:   ") + fmt::currency(r.valor);
    return l;
}

} // namespace tarvona::mensal
