#include "cash/gaveta.h"

#include "cash/formas.h"
#include "cash/resumocaixa.h"
#include "core/errors.h"
#include "core/formats.h"
#include "data/colunas.h"
#include "data/inifile.h"
#include "data/numeracao.h"
#include "data/sqltext.h"
#include "printing/lines.h"
#include "services/servicos.h"

#include <QSysInfo>

namespace tarvona::cash {

namespace {

const QString kSecao = QStringLiteral("Caixa");

QChar letra(TipoMovimento t) {
    return t == TipoMovimento::Sangria ? QLatin1Char('R') : QLatin1Char('S');
}

} // namespace

QString nomeTipo(TipoMovimento tipo) {
    return tipo == TipoMovimento::Sangria ? QStringLiteral("Sangria") : QStringLiteral("Suprimento");
}

Money valorDigitado(const QString& texto, const QString& campo, bool zeroAceito) {
    const std::optional<Money> v = Money::parse(texto);
    const QString aceito =
        QStringLiteral("Digite um valor em reais de %1 a %2, como 150,00.")
            .arg(fmt::currency(zeroAceito ? Money() : Money::fromCents(1)), fmt::currency(kMaximoGaveta));
    if (!v)
        throw Error(QStringLiteral("%1: \"%2\" não é um valor. %3").arg(campo, texto.trimmed(), aceito));
    if (*v < Money() || (!zeroAceito && v->isZero()))
        throw Error(
            QStringLiteral("%1: o valor não pode ser %2. %3")
                .arg(campo, *v < Money() ? QStringLiteral("negativo") : QStringLiteral("zero"), aceito));
    if (*v > kMaximoGaveta)
        throw Error(QStringLiteral("%1: %2 passa do limite. %3").arg(campo, fmt::currency(*v), aceito));
    return *v;
}

QString nomeAtendente(const QString& texto) {
    const QString nome = texto.simplified();
    if (nome.isEmpty())
        throw Error(QStringLiteral("Atendente: digite o nome de quem está no caixa."));
    if (nome.size() > kAtendenteMax)
        throw Error(QStringLiteral("Atendente: o nome tem mais de %1 letras.").arg(kAtendenteMax));
    return nome;
}

QString condicaoEstacao(const QString& estacao) {
    if (estacao.isEmpty())
        return QStringLiteral("ESTACAO IS NULL");
    return QStringLiteral("(ESTACAO = %1 OR ESTACAO IS NULL)").arg(data::sql::text(estacao));
}

Gaveta gavetaAberta(data::Database& db, const QString& estacao) {
    const QString daEstacao = condicaoEstacao(estacao);
    const QVector<QVariant> mov =
        db.row(QStringLiteral(
                   "SELECT SUM(IIF(TIPO = 'S', VALOR, 0)), SUM(IIF(TIPO = 'R', VALOR, 0)) FROM TBMOVIMENTOS "
                   "WHERE CODCAIXA IS NULL AND ") +
               daEstacao);
    const QVector<QVariant> rec =
        db.row(QStringLiteral("SELECT SUM(VALOR), ") + expressoesPix().join(QStringLiteral(", ")) +
               QStringLiteral(" FROM TBRECEBIMENTOS WHERE FECHADO IS NULL AND ") + daEstacao);
    Gaveta g;
    g.suprimento = dinheiro(mov.value(0));
    g.sangrias = dinheiro(mov.value(1));
    g.dinheiro = dinheiro(rec.value(0)) - pixDe(rec.mid(1)).valor;
    return g;
}

Movimento registraMovimento(data::TModulo& modulo, TipoMovimento tipo, Money valor, const QString& motivo,
                            const QString& atendente, const QDateTime& agora) {
    const QString campo = nomeTipo(tipo);
    valorDigitado(fmt::money(valor), QStringLiteral("Valor"));
    Movimento m;
    m.tipo = tipo;
    m.valor = valor;
    m.motivo = motivo.simplified();
    m.atendente = nomeAtendente(atendente);
    m.estacao = modulo.estacao();
    m.momento = agora;
    if (tipo == TipoMovimento::Sangria && m.motivo.isEmpty())
        throw Error(
            QStringLiteral("Motivo: diga por que o dinheiro sai do caixa (por exemplo, depósito no banco)."));
    if (m.motivo.size() > kMotivoMax)
        throw Error(QStringLiteral("Motivo: o texto tem mais de %1 letras.").arg(kMotivoMax));
    data::Database& db = modulo.db();
    if (tipo == TipoMovimento::Sangria) {
        const Money saldo = gavetaAberta(db, m.estacao).saldo();
        if (valor > saldo)
            throw Error(QStringLiteral("%1 de %2 recusada: o caixa deveria ter só %3 em dinheiro.")
                            .arg(campo, fmt::currency(valor), fmt::currency(saldo)));
    }
    data::Statement& ins = db.statement(
        QStringLiteral("INSERT INTO TBMOVIMENTOS (CODIGO, MOMENTO, TIPO, VALOR, MOTIVO, ESTACAO, ATENDENTE) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    m.codigo = data::gravaNumerado(
        db, QStringLiteral("TBMOVIMENTOS"), data::col::CODIGO,
        modulo.proximoCodigo(QStringLiteral("select max(Codigo) as Codigo from TbMovimentos")),
        [&](qint64 codigo) {
            ins.bind({codigo, agora, QString(letra(tipo)), QVariant::fromValue(valor),
                      m.motivo.isEmpty() ? QVariant() : QVariant(m.motivo),
                      m.estacao.isEmpty() ? QVariant() : QVariant(m.estacao), m.atendente});
            ins.execute();
        });
    return m;
}

Movimento leMovimento(data::Database& db, qint64 codigo) {
    const QVector<QVariant> r =
        db.row(QStringLiteral("SELECT CODIGO, TIPO, VALOR, MOTIVO, ESTACAO, ATENDENTE, MOMENTO, CODCAIXA "
                              "FROM TBMOVIMENTOS WHERE CODIGO = ?"),
               {codigo});
    Movimento m;
    if (r.isEmpty())
        return m;
    m.codigo = r[0].toLongLong();
    m.tipo = r[1].toString() == QLatin1String("R") ? TipoMovimento::Sangria : TipoMovimento::Suprimento;
    m.valor = dinheiro(r[2]);
    m.motivo = r[3].toString();
    m.estacao = r[4].toString();
    m.atendente = r[5].toString();
    m.momento = r[6].toDateTime();
    m.codCaixa = r[7].toLongLong();
    return m;
}

QStringList linhasMovimento(const Movimento& m) {
    QStringList l{
        kMargem +
            centraliza(QStringLiteral("%1 Nº %2").arg(nomeTipo(m.tipo).toUpper()).arg(m.codigo), kCampo),
        kMargem + centraliza(fmt::currency(m.valor), kCampo),
        regua(),
        QStringLiteral("  Data: ") + fmt::dateTime(m.momento),
    };
    if (!m.motivo.isEmpty())
        l << QStringLiteral("  Motivo: ") + m.motivo;
    if (!m.estacao.isEmpty())
        l << QStringLiteral("  Estação: ") + m.estacao;
    l << QStringLiteral("  Atendente: ") + m.atendente << QString() << QString()
      << QStringLiteral("  Assinatura: ______________________________");
    return l;
}

ConfigCaixa leConfigCaixa(const QString& iniPath) {
    const data::IniFile ini(iniPath);
    ConfigCaixa c;
    c.estacao = ini.read(kSecao, QStringLiteral("Estacao")).trimmed();
    if (c.estacao.isEmpty())
        c.estacao = QSysInfo::machineHostName().trimmed();
    c.estacao = c.estacao.left(kEstacaoMax);
    c.cego = ligado(ini.read(kSecao, QStringLiteral("FechamentoCego"))).value_or(false);
    return c;
}

void gravaConfigCaixa(const QString& iniPath, const ConfigCaixa& config) {
    // Only what changed: a file whose booth never set them keeps its lines as they were.
    const ConfigCaixa antes = leConfigCaixa(iniPath);
    data::IniFile ini(iniPath);
    const QString nome = config.estacao.trimmed().left(kEstacaoMax);
    if (nome != antes.estacao)
        ini.write(kSecao, QStringLiteral("Estacao"), nome);
    if (config.cego != antes.cego)
        ini.write(kSecao, QStringLiteral("FechamentoCego"),
                  config.cego ? QStringLiteral("S") : QStringLiteral("N"));
}

} // namespace tarvona::cash
