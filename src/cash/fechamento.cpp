#include "cash/fechamento.h"

#include "cash/condicoes.h"
#include "cash/formas.h"
#include "cash/gaveta.h"
#include "core/errors.h"
#include "core/formats.h"
#include "data/colunas.h"
#include "printing/lines.h"

namespace tarvona::cash {

namespace c = data::col;

namespace {

QString onde(const QString& condicao) {
    return condicao.trimmed().isEmpty() ? QString()
                                        : QStringLiteral(" WHERE (") + condicao + QLatin1Char(')');
}

QVariant ouNulo(const std::optional<Money>& v) {
    return v ? QVariant::fromValue(*v) : QVariant();
}

} // namespace

std::optional<Money> Fechado::diferenca() const {
    if (!contado)
        return std::nullopt;
    return *contado - esperado;
}

Fechamento::Fechamento(data::TModulo& modulo) : m_modulo(modulo) {}

QString Fechamento::condicaoRecebimentos(const QString& condicao) const {
    const QString estacao = condicaoEstacao(m_modulo.estacao());
    return condicao.trimmed().isEmpty() ? estacao
                                        : QLatin1Char('(') + condicao + QStringLiteral(") AND ") + estacao;
}

Parcela Fechamento::aFechar(const QString& condicao) const {
    const QVector<QVariant> soma =
        m_modulo.db().row(QStringLiteral("SELECT COUNT(*), SUM(VALOR) FROM TBRECEBIMENTOS") +
                          onde(condicaoRecebimentos(condicao)));
    return {soma.value(0).toLongLong(), dinheiro(soma.value(1))};
}

qint64 Fechamento::movimentosAFechar() const {
    return m_modulo.db()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM TBMOVIMENTOS WHERE CODCAIXA IS NULL AND ") +
                condicaoEstacao(m_modulo.estacao()))
        .toLongLong();
}

qint64 Fechamento::fecha(const QString& condicao, const Parcela& visto, const QDateTime& agora,
                         const Contagem& contagem) {
    const QString atendente = contagem.contado || !contagem.atendente.trimmed().isEmpty()
                                  ? nomeAtendente(contagem.atendente)
                                  : QString();
    const QString receb = condicaoRecebimentos(condicao);
    const QString movs = QStringLiteral("CODCAIXA IS NULL AND ") + condicaoEstacao(m_modulo.estacao());
    data::Database& db = m_modulo.db();
    // Summed and closed under the same condition inside the one command, so the closing's figures are
    // exactly what it marks closed.
    const QStringList expressoes =
        QStringList{QStringLiteral("COUNT(*)"), QStringLiteral("SUM(VALOR)")} + expressoesPix();
    const QVector<QVariant> soma = db.row(QStringLiteral("SELECT ") + expressoes.join(QStringLiteral(", ")) +
                                          QStringLiteral(" FROM TBRECEBIMENTOS") + onde(receb));
    const QVector<QVariant> mov = db.row(
        QStringLiteral("SELECT COUNT(*), SUM(IIF(TIPO = 'S', VALOR, 0)), SUM(IIF(TIPO = 'R', VALOR, 0)) "
                       "FROM TBMOVIMENTOS") +
        onde(movs));
    const qint64 qtd = soma.value(0).toLongLong();
    const qint64 qtdMov = mov.value(0).toLongLong();
    if (qtd == 0 && qtdMov == 0)
        return 0;
    if (qtd != visto.qtd || dinheiro(soma.value(1)) != visto.valor)
        throw Error(QStringLiteral("Os recebimentos a fechar mudaram enquanto a pergunta estava na tela "
                                   "(outra estação): o caixa não foi fechado. Confira e feche de novo."));
    const Money total = dinheiro(soma.value(1));
    const Parcela pix = pixDe(soma.mid(2));
    const Money suprimento = dinheiro(mov.value(1)), sangrias = dinheiro(mov.value(2));
    const Money esperado = suprimento + total - pix.valor - sangrias;
    data::Table& caixa = *m_modulo.TBCaixa;
    const qint64 codigo = m_modulo.proximoCodigo(QStringLiteral("Select max(Codigo) as Codigo from TbCaixa"));
    caixa.open();
    caixa.append();
    caixa.setValue(c::CODIGO, codigo);
    caixa.setValue(c::DATA, agora);
    caixa.setValue(c::TOTAL, QVariant::fromValue(total));
    if (pix.qtd > 0)
        caixa.setValue(QStringLiteral("PIX"), QVariant::fromValue(pix.valor));
    caixa.setValue(QStringLiteral("SUPRIMENTO"), QVariant::fromValue(suprimento));
    caixa.setValue(QStringLiteral("SANGRIAS"), QVariant::fromValue(sangrias));
    caixa.setValue(QStringLiteral("ESPERADO"), QVariant::fromValue(esperado));
    caixa.setValue(QStringLiteral("CONTADO"), ouNulo(contagem.contado));
    caixa.setValue(
        QStringLiteral("DIFERENCA"),
        ouNulo(contagem.contado ? std::optional<Money>(*contagem.contado - esperado) : std::nullopt));
    if (!m_modulo.estacao().isEmpty())
        caixa.setValue(QStringLiteral("ESTACAO"), m_modulo.estacao());
    if (!atendente.isEmpty())
        caixa.setValue(QStringLiteral("ATENDENTE"), atendente);
    caixa.post();
    // The number saved: another booth may have taken the one read.
    const QVariant numero = caixa.value(c::CODIGO);
    data::Statement& marca =
        db.statement(QStringLiteral("UPDATE TBRECEBIMENTOS SET FECHADO = 'S', CODCAIXA = ?") + onde(receb));
    marca.bind({numero});
    const quint64 fechados = marca.execute();
    if (static_cast<qint64>(fechados) != qtd)
        throw Error(
            QStringLiteral("O caixa não foi fechado: %1 recebimentos somados e %2 marcados como fechados.")
                .arg(qtd)
                .arg(fechados));
    data::Statement& marcaMov =
        db.statement(QStringLiteral("UPDATE TBMOVIMENTOS SET CODCAIXA = ?") + onde(movs));
    marcaMov.bind({numero});
    const quint64 movFechados = marcaMov.execute();
    if (static_cast<qint64>(movFechados) != qtdMov)
        throw Error(
            QStringLiteral("O caixa não foi fechado: %1 suprimentos e sangrias somados e %2 fechados.")
                .arg(qtdMov)
                .arg(movFechados));
    return numero.toLongLong();
}

Fechado leFechamento(data::Database& db, qint64 codigo) {
    const QVector<QVariant> r =
        db.row(QStringLiteral("SELECT CODIGO, DATA, TOTAL, PIX, SUPRIMENTO, SANGRIAS, ESPERADO, "
                              "CONTADO, ESTACAO, ATENDENTE FROM TBCAIXA WHERE CODIGO = ?"),
               {codigo});
    Fechado f;
    if (r.isEmpty())
        return f;
    f.codigo = r[0].toLongLong();
    f.data = r[1].toDateTime();
    f.total = dinheiro(r[2]);
    f.pix = dinheiro(r[3]);
    f.suprimento = dinheiro(r[4]);
    f.sangrias = dinheiro(r[5]);
    // Older closings kept no expected cash: it is what they took in cash.
    f.esperado = r[6].isNull() ? f.total - f.pix : dinheiro(r[6]);
    if (!r[7].isNull())
        f.contado = dinheiro(r[7]);
    f.estacao = r[8].toString();
    f.atendente = r[9].toString();
    return f;
}

QString textoDiferenca(Money diferenca) {
    if (diferenca.isZero())
        return QStringLiteral("Sem diferença");
    return diferenca > Money() ? QStringLiteral("Sobra ") + fmt::currency(diferenca)
                               : QStringLiteral("Falta ") + fmt::currency(-diferenca);
}

QStringList linhasFechamento(const Fechado& f) {
    const auto linha = [](const QString& rotulo, Money v) {
        return kMargem + alinhaEsquerda(rotulo, 24) + alinhaDireita(fmt::currency(v), kCampo - 24);
    };
    QStringList l{
        kMargem + centraliza(QStringLiteral("FECHAMENTO DE CAIXA Nº %1").arg(f.codigo), kCampo),
        kMargem + centraliza(fmt::dateTime(f.data), kCampo),
    };
    if (!f.estacao.isEmpty())
        l << kMargem + QStringLiteral("Estação: ") + f.estacao;
    if (!f.atendente.isEmpty())
        l << kMargem + QStringLiteral("Atendente: ") + f.atendente;
    l << regua() << linha(QStringLiteral("Recebimentos"), f.total);
    if (!f.pix.isZero())
        l << linha(QStringLiteral("  em PIX (fora do caixa)"), f.pix)
          << linha(QStringLiteral("  em dinheiro"), f.total - f.pix);
    l << linha(QStringLiteral("Suprimento"), f.suprimento) << linha(QStringLiteral("Sangrias"), f.sangrias)
      << regua() << linha(QStringLiteral("Dinheiro esperado"), f.esperado);
    if (f.contado) {
        l << linha(QStringLiteral("Dinheiro contado"), *f.contado)
          << kMargem + alinhaDireita(textoDiferenca(*f.diferenca()), kCampo);
        l << QString() << QString() << QStringLiteral("  Assinatura: ______________________________");
    }
    return l;
}

namespace {

// A text cell: quoted when it holds the separator, quotes or line breaks; never read as a formula.
QString celula(const QString& texto) {
    QString t = texto;
    if (!t.isEmpty() && QStringLiteral("=+-@").contains(t.front()))
        t.prepend(QLatin1Char('\''));
    if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) ||
        t.contains(QLatin1Char('\r')))
        t = QLatin1Char('"') + t.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
    return t;
}

QString valorCsv(const QVariant& v) {
    return v.isNull() ? QString() : fmt::money(dinheiro(v));
}

} // namespace

QByteArray csvFechamentos(data::Database& db, const QDate& d1, const QDate& d2) {
    const QString onde = condicao::caixas(d1, d2);
    QStringList linhas{QStringLiteral("Código;Data;Estação;Atendente;Total;PIX;Suprimento;Sangrias;Esperado;"
                                      "Contado;Diferença")};
    data::Statement& s = db.statement(
        QStringLiteral(
            "SELECT CODIGO, DATA, ESTACAO, ATENDENTE, TOTAL, PIX, SUPRIMENTO, SANGRIAS, ESPERADO, CONTADO, "
            "DIFERENCA FROM TBCAIXA WHERE ") +
        onde + QStringLiteral(" ORDER BY CODIGO"));
    s.bind({});
    s.open();
    QVector<QVariant> r;
    while (s.fetch(r)) {
        QStringList l{r[0].toString(), fmt::dateTime(r[1].toDateTime()), celula(r[2].toString()),
                      celula(r[3].toString())};
        for (int i = 4; i < 11; ++i)
            l << valorCsv(r[i]);
        linhas << l.join(QLatin1Char(';'));
    }
    s.closeCursor();
    const QVector<QVariant> t =
        db.row(QStringLiteral("SELECT SUM(TOTAL), SUM(PIX), SUM(SUPRIMENTO), SUM(SANGRIAS), SUM(ESPERADO), "
                              "SUM(CONTADO), SUM(DIFERENCA) FROM TBCAIXA WHERE ") +
               onde);
    QStringList total{QStringLiteral("Total"), QString(), QString(), QString()};
    for (const QVariant& v : t)
        total << fmt::money(dinheiro(v));
    linhas << total.join(QLatin1Char(';'));
    return QByteArrayLiteral("\xEF\xBB\xBF") + linhas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

} // namespace tarvona::cash
