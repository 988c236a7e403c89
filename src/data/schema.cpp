#include "data/schema.h"

#include "data/database.h"

namespace tarvona::data {
namespace {

const char* const kTables[] = {
    "CREATE TABLE TBSERVICO (ENTRADAN INTEGER, VEICULO VARCHAR(20), PLACA VARCHAR(8), TIPO CHAR(1), "
    "ITENS CHAR(1), COMPLEMENTO CHAR(1), DATAENTRADA DATE, HORAENTRADA TIME, DATASAIDA DATE, "
    "HORASAIDA TIME, VRDIARIA NUMERIC(18,2), VRHORA NUMERIC(18,2), VRITENS NUMERIC(18,2), "
    "VRCERA NUMERIC(18,2), VRMOTOR NUMERIC(18,2), VRTERCEIRO NUMERIC(18,2), QTDDIAS INTEGER, "
    "QTDHORA NUMERIC(18,2), CONVENIO VARCHAR(25), CODCLIENTE INTEGER, SUBTOTAL NUMERIC(18,2), "
    "DESCONTO NUMERIC(18,2), TOTAL NUMERIC(18,2), ESPECIE CHAR(1), VENCPAGO DATE)",

    "CREATE TABLE TBVALOR (NOME VARCHAR(40), ENDERECO VARCHAR(60), FONE VARCHAR(32), EMAIL VARCHAR(30), "
    "CLAUSULA BLOB SUB_TYPE TEXT, COMENTARIO1 BLOB SUB_TYPE TEXT, COMENTARIO2 BLOB SUB_TYPE TEXT, "
    "COMENTARIO3 BLOB SUB_TYPE TEXT, VRINTERNA NUMERIC(18,2), VREXTERNA NUMERIC(18,2), "
    "VRCOMPLETA NUMERIC(18,2), VRCERA NUMERIC(18,2), VRMOTOR NUMERIC(18,2), VRHORA NUMERIC(18,2), "
    "VRDIARIA NUMERIC(18,2), VRTERCEIRO NUMERIC(18,2), VRHORAFRACAO NUMERIC(18,2), "
    "VRHORAFIMDESEMANA NUMERIC(18,2), VRHORAFIMDESEMANAFRACAO NUMERIC(18,2), VRHORAFERIADO NUMERIC(18,2), "
    "VRHORAFERIADOFRACAO NUMERIC(18,2), VRDIARIAFIMDESEMANA NUMERIC(18,2), VRDIARIAFERIADO NUMERIC(18,2), "
    "QTDHORAINICIAL NUMERIC(18,2), QTDHORAINICIALFINALSEMANA NUMERIC(18,2), "
    "QTDHORAINICIALFERIADO NUMERIC(18,2), TIPODIA VARCHAR(1))",

    "CREATE TABLE TBCLIENTE (CODCLIENTE DOUBLE PRECISION NOT NULL, NOME VARCHAR(60), DATA TIMESTAMP, "
    "NOMEFANTASIA VARCHAR(25), CGC VARCHAR(20), IE VARCHAR(20), ENDERECO VARCHAR(60), BAIRRO VARCHAR(20), "
    "CIDADE VARCHAR(30), CEP VARCHAR(15), UF VARCHAR(2), FONE VARCHAR(15), FONEFAX VARCHAR(15), "
    "CONTATO VARCHAR(30), EMAIL VARCHAR(40), CONSTRAINT PK_TBCLIENTE PRIMARY KEY (CODCLIENTE))",

    "CREATE TABLE TBRECEBER (CODIGO INTEGER, CODCLIENTE INTEGER, FANTASIA VARCHAR(25), ENTRADAN INTEGER, "
    "VEICULO VARCHAR(20), PLACA VARCHAR(8), ITENS VARCHAR(1), COMPLEMENTO VARCHAR(1), DATAENTRADA DATE, "
    "HORAENTRADA TIME, DATASAIDA DATE, HORASAIDA TIME, VRDIARIA NUMERIC(18,2), VRHORA NUMERIC(18,2), "
    "VRITENS NUMERIC(18,2), VRCERA NUMERIC(18,2), VRMOTOR NUMERIC(18,2), VRTERCEIRO NUMERIC(18,2), "
    "QTDDIAS INTEGER, QTDHORA NUMERIC(18,2), SUBTOTAL NUMERIC(18,2), DESCONTO NUMERIC(18,2), "
    "TOTAL NUMERIC(18,2), SITUACAO VARCHAR(2), DATA DATE)",

    "CREATE TABLE TBRECEBIMENTOS (CODIGO INTEGER, ENTRADAN INTEGER, DATA TIMESTAMP, NATUREZA VARCHAR(10), "
    "CLIENTE VARCHAR(60), VALOR NUMERIC(18,2), FECHADO VARCHAR(1))",

    "CREATE TABLE TBEXCLUSOES (CODIGO INTEGER, DATAEXCLUSAO DATE, HORAEXCLUSAO TIME, "
    "JUSTIFICATIVA BLOB SUB_TYPE TEXT, VALOR NUMERIC(18,2), VEICULO VARCHAR(20), PLACA VARCHAR(8))",

    "CREATE TABLE TBCAIXA (CODIGO INTEGER, DATA TIMESTAMP, TOTAL NUMERIC(18,2))",
};

struct IndexDef {
    const char* name;
    const char* ddl;
};

// Every numbering column can be read at its maximum through a descending index; the dataset orders
// have ascending and descending twins so both ends are reached through an index.
const IndexDef kIndexes[] = {
    {"IX_SERVICO", "CREATE INDEX IX_SERVICO ON TBSERVICO (PLACA, DATAENTRADA)"},
    {"IX_SERVICO_ORDEM", "CREATE INDEX IX_SERVICO_ORDEM ON TBSERVICO (PLACA, DATAENTRADA, ENTRADAN)"},
    {"IX_SERVICO_ORDEM_D",
     "CREATE DESCENDING INDEX IX_SERVICO_ORDEM_D ON TBSERVICO (PLACA, DATAENTRADA, ENTRADAN)"},
    {"IX_SERVICO_ENTRADAN", "CREATE INDEX IX_SERVICO_ENTRADAN ON TBSERVICO (ENTRADAN)"},
    {"IX_SERVICO_ENTRADAN_D", "CREATE DESCENDING INDEX IX_SERVICO_ENTRADAN_D ON TBSERVICO (ENTRADAN)"},
    {"IX_SERVICO_DATASAIDA", "CREATE INDEX IX_SERVICO_DATASAIDA ON TBSERVICO (DATASAIDA)"},
    {"IX_SERVICO_DATAENTRADA", "CREATE INDEX IX_SERVICO_DATAENTRADA ON TBSERVICO (DATAENTRADA)"},
    // Agreement and private tickets by exit day (the reports' periods) without reading the others.
    {"IX_SERVICO_TIPO_SAIDA", "CREATE INDEX IX_SERVICO_TIPO_SAIDA ON TBSERVICO (TIPO, DATASAIDA)"},
    {"IX_SERVICO_PLACA_UP", "CREATE INDEX IX_SERVICO_PLACA_UP ON TBSERVICO COMPUTED BY (UPPER(PLACA))"},
    {"IX_CLIENTE_CODIGO_D", "CREATE DESCENDING INDEX IX_CLIENTE_CODIGO_D ON TBCLIENTE (CODCLIENTE)"},
    {"IX_CLIENTE_FANTASIA", "CREATE INDEX IX_CLIENTE_FANTASIA ON TBCLIENTE (NOMEFANTASIA)"},
    {"IX_RECEBER_CODIGO", "CREATE INDEX IX_RECEBER_CODIGO ON TBRECEBER (CODIGO)"},
    {"IX_RECEBER_CODIGO_D", "CREATE DESCENDING INDEX IX_RECEBER_CODIGO_D ON TBRECEBER (CODIGO)"},
    {"IX_RECEBER_DATA", "CREATE INDEX IX_RECEBER_DATA ON TBRECEBER (DATA)"},
    {"IX_RECEBER_FANTASIA", "CREATE INDEX IX_RECEBER_FANTASIA ON TBRECEBER (FANTASIA)"},
    {"IX_RECEBIMENTOS_CODIGO", "CREATE INDEX IX_RECEBIMENTOS_CODIGO ON TBRECEBIMENTOS (CODIGO)"},
    {"IX_RECEBIMENTOS_CODIGO_D",
     "CREATE DESCENDING INDEX IX_RECEBIMENTOS_CODIGO_D ON TBRECEBIMENTOS (CODIGO)"},
    {"IX_RECEBIMENTOS_DATA", "CREATE INDEX IX_RECEBIMENTOS_DATA ON TBRECEBIMENTOS (DATA)"},
    {"IX_RECEBIMENTOS_ENTRADAN", "CREATE INDEX IX_RECEBIMENTOS_ENTRADAN ON TBRECEBIMENTOS (ENTRADAN)"},
    // Open receipts of a day, and of every day before it, without passing over the closed ones.
    {"IX_RECEBIMENTOS_FECHADO", "CREATE INDEX IX_RECEBIMENTOS_FECHADO ON TBRECEBIMENTOS (FECHADO, DATA)"},
    {"IX_EXCLUSOES_CODIGO", "CREATE INDEX IX_EXCLUSOES_CODIGO ON TBEXCLUSOES (CODIGO)"},
    {"IX_EXCLUSOES_CODIGO_D", "CREATE DESCENDING INDEX IX_EXCLUSOES_CODIGO_D ON TBEXCLUSOES (CODIGO)"},
    {"IX_EXCLUSOES_DATA", "CREATE INDEX IX_EXCLUSOES_DATA ON TBEXCLUSOES (DATAEXCLUSAO)"},
    {"IX_CAIXA_CODIGO", "CREATE INDEX IX_CAIXA_CODIGO ON TBCAIXA (CODIGO)"},
    {"IX_CAIXA_CODIGO_D", "CREATE DESCENDING INDEX IX_CAIXA_CODIGO_D ON TBCAIXA (CODIGO)"},
    {"IX_CAIXA_DATA", "CREATE INDEX IX_CAIXA_DATA ON TBCAIXA (DATA)"},
    // The unpaid charges of a period: an index look-up over years of rows.
    {"IX_RECEBER_SITUACAO_DATA", "CREATE INDEX IX_RECEBER_SITUACAO_DATA ON TBRECEBER (SITUACAO, DATA)"},
    {"IX_VEICULO", "CREATE INDEX IX_VEICULO ON TBVEICULO (VEICULO)"},
    {"IX_EXPORTACAO_ENTRADAN", "CREATE INDEX IX_EXPORTACAO_ENTRADAN ON TBEXPORTACAO (ENTRADAN)"},
    // A ticket's charge, a closing's receipts and the highest deleted number, each by an index.
    {"IX_RECEBER_ENTRADAN", "CREATE INDEX IX_RECEBER_ENTRADAN ON TBRECEBER (ENTRADAN)"},
    {"IX_RECEBIMENTOS_CODCAIXA", "CREATE INDEX IX_RECEBIMENTOS_CODCAIXA ON TBRECEBIMENTOS (CODCAIXA)"},
    {"IX_EXCLUSOES_ENTRADAN_D", "CREATE DESCENDING INDEX IX_EXCLUSOES_ENTRADAN_D ON TBEXCLUSOES (ENTRADAN)"},
    {"IX_MOVIMENTOS_CODIGO_D", "CREATE DESCENDING INDEX IX_MOVIMENTOS_CODIGO_D ON TBMOVIMENTOS (CODIGO)"},
    {"IX_MOVIMENTOS_CODCAIXA", "CREATE INDEX IX_MOVIMENTOS_CODCAIXA ON TBMOVIMENTOS (CODCAIXA)"},
    // A PIX received found by its txid; one payment never confirms two receipts.
    {"IX_RECEBIMENTOS_TXID", "CREATE INDEX IX_RECEBIMENTOS_TXID ON TBRECEBIMENTOS (TXID)"},
    {"IX_RECEBIMENTOS_ENDTOENDID",
     "CREATE UNIQUE INDEX IX_RECEBIMENTOS_ENDTOENDID ON TBRECEBIMENTOS (ENDTOENDID)"},
    // One month is received once: two receipts of a customer never start from the same "pago até".
    {"IX_RECEBIMENTOS_MENSAL",
     "CREATE UNIQUE INDEX IX_RECEBIMENTOS_MENSAL ON TBRECEBIMENTOS (CODMENSAL, REFDE)"},
    {"IX_MENSALISTA_CODIGO_D", "CREATE DESCENDING INDEX IX_MENSALISTA_CODIGO_D ON TBMENSALISTA (CODIGO)"},
    {"IX_MENSALPLACA_CODMENSAL", "CREATE INDEX IX_MENSALPLACA_CODMENSAL ON TBMENSALPLACA (CODMENSAL)"},
};

// Tables added after the first release, as (table, DDL).
const char* const kLateTables[][2] = {
    {"TBVEICULO", "CREATE TABLE TBVEICULO (VEICULO VARCHAR(20) )"},
    // The point-of-sale export's log; PENDENTE 'S' while a delivery's outcome is not known.
    {"TBEXPORTACAO", "CREATE TABLE TBEXPORTACAO (ENTRADAN INTEGER NOT NULL, MOMENTO TIMESTAMP NOT NULL, "
                     "ARQUIVO VARCHAR(200) NOT NULL, PENDENTE CHAR(1))"},
    // Cash put into (TIPO 'S') or taken out of (TIPO 'R') a booth's drawer; CODCAIXA is the closing
    // that took it, NULL while open.
    {"TBMOVIMENTOS", "CREATE TABLE TBMOVIMENTOS (CODIGO INTEGER NOT NULL, MOMENTO TIMESTAMP NOT NULL, "
                     "TIPO CHAR(1) NOT NULL, VALOR NUMERIC(18,2) NOT NULL, MOTIVO VARCHAR(100), "
                     "ESTACAO VARCHAR(30), ATENDENTE VARCHAR(40), CODCAIXA INTEGER)"},
    // Monthly customers. SITUACAO 'A' active, 'C' cancelled (on CANCELADO); PAGOATE is the last day
    // covered, moved only by the customer's "Mensalidade" receipts.
    {"TBMENSALISTA", "CREATE TABLE TBMENSALISTA (CODIGO INTEGER NOT NULL, NOME VARCHAR(60) NOT NULL, "
                     "DOCUMENTO VARCHAR(20), FONE VARCHAR(20), PLACA1 VARCHAR(8), PLACA2 VARCHAR(8), "
                     "PLACA3 VARCHAR(8), VALOR NUMERIC(18,2) NOT NULL, DIAVENC SMALLINT NOT NULL, "
                     "INICIO DATE NOT NULL, PAGOATE DATE NOT NULL, SITUACAO CHAR(1) NOT NULL, "
                     "CANCELADO DATE, OBS VARCHAR(200))"},
    // The plates of the active monthly customers: its key gives a plate to one of them at a time, also
    // when two booths save at once.
    {"TBMENSALPLACA", "CREATE TABLE TBMENSALPLACA (PLACA VARCHAR(8) NOT NULL, CODMENSAL INTEGER NOT NULL, "
                      "CONSTRAINT PK_TBMENSALPLACA PRIMARY KEY (PLACA))"},
};

// Columns added after the first release, as (table, column, type).
const char* const kColumns[][3] = {
    // The due moment of a prepaid stay keeps its time of day beside VENCPAGO's day.
    {"TBSERVICO", "HORAVENCPAGO", "TIME"},
    // Logs written before it hold only delivered exports: NULL is delivered.
    {"TBEXPORTACAO", "PENDENTE", "CHAR(1)"},
    // The cash closing that took a receipt, so each closing's total is the sum of its own receipts.
    {"TBRECEBIMENTOS", "CODCAIXA", "INTEGER"},
    // The number of the deleted ticket, never given to another.
    {"TBEXCLUSOES", "ENTRADAN", "INTEGER"},
    // How a private customer paid: 'P' for PIX; NULL is cash, as every receipt written before it.
    {"TBRECEBIMENTOS", "FORMA", "CHAR(1)"},
    // The cash tendered for a payment at the desk, so a reprint says what was received and the change;
    // NULL: not recorded (PIX, an agreement payment, or written before it).
    {"TBRECEBIMENTOS", "RECEBIDO", "NUMERIC(18,2)"},
    // The part of a closing paid by PIX, so the summary splits it without reading receipts; NULL: none.
    {"TBCAIXA", "PIX", "NUMERIC(18,2)"},
    // The date TIPODIA stands for: on another date the type is derived again.
    {"TBVALOR", "DIATIPO", "DATE"},
    // Fee rules beyond the seed's; empty is the seed's rule: no tolerance, whole further hours, no cap.
    {"TBVALOR", "TOLERANCIAMIN", "INTEGER"},
    {"TBVALOR", "FRACAOMIN", "INTEGER"},
    {"TBVALOR", "FRACAOCARENCIAMIN", "INTEGER"},
    {"TBVALOR", "VRFRACAO", "NUMERIC(18,2)"},
    {"TBVALOR", "VRFRACAOFIMDESEMANA", "NUMERIC(18,2)"},
    {"TBVALOR", "VRFRACAOFERIADO", "NUMERIC(18,2)"},
    {"TBVALOR", "TETODIARIO", "CHAR(1)"},
    {"TBVALOR", "DIARIAMINIMA", "CHAR(1)"},
    // The lot's spaces; empty or 0: free spaces are not shown.
    {"TBVALOR", "VAGAS", "INTEGER"},
    // How the closing reached the ticket's total, as the desk and the receipt show it.
    {"TBSERVICO", "CALCULO", "VARCHAR(1000)"},
    // The booth that took a receipt; NULL on receipts from before, which any booth's closing takes.
    {"TBRECEBIMENTOS", "ESTACAO", "VARCHAR(30)"},
    // The drawer of a closing: float put in, cash taken out, the cash that should be there and, when
    // counted blind, the count and the difference (count minus expected). NULL on older closings.
    {"TBCAIXA", "SUPRIMENTO", "NUMERIC(18,2)"},
    {"TBCAIXA", "SANGRIAS", "NUMERIC(18,2)"},
    {"TBCAIXA", "ESPERADO", "NUMERIC(18,2)"},
    {"TBCAIXA", "CONTADO", "NUMERIC(18,2)"},
    {"TBCAIXA", "DIFERENCA", "NUMERIC(18,2)"},
    {"TBCAIXA", "ESTACAO", "VARCHAR(30)"},
    {"TBCAIXA", "ATENDENTE", "VARCHAR(40)"},
    // A PIX charge made through the institution: its txid, stored before it is asked for, and once the
    // institution says paid, the payment's end-to-end id and the moment it was confirmed.
    {"TBRECEBIMENTOS", "TXID", "VARCHAR(35)"},
    {"TBRECEBIMENTOS", "ENDTOENDID", "VARCHAR(32)"},
    {"TBRECEBIMENTOS", "DATACONFIRMACAO", "TIMESTAMP"},
    // A "Mensalidade" receipt: the customer, the months and "pago até" before and after it.
    {"TBRECEBIMENTOS", "CODMENSAL", "INTEGER"},
    {"TBRECEBIMENTOS", "MESES", "INTEGER"},
    {"TBRECEBIMENTOS", "REFDE", "DATE"},
    {"TBRECEBIMENTOS", "REFATE", "DATE"},
    // How a monthly customer's ticket was settled: 'C' covered by the plan (VENCPAGO then holds the
    // "pago até" that covered it), 'P' charged as private, 'D' let out owing the stay.
    {"TBSERVICO", "MENSAL", "CHAR(1)"},
    // Days past "pago até" a monthly customer still leaves free; NULL is 5.
    {"TBVALOR", "CARENCIAMENSAL", "INTEGER"},
};

// Text columns widened after the first release, as (table, column, characters): a longer VARCHAR
// keeps every value it held.
const struct {
    const char* table;
    const char* column;
    int chars;
} kWider[] = {
    // "Mensalidade" is the longest nature.
    {"TBRECEBIMENTOS", "NATUREZA", 20},
};

bool columnExists(Database& db, const char* table, const char* column) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                    "AND RDB$FIELD_NAME = ?"),
                     {QString::fromLatin1(table), QString::fromLatin1(column)})
               .toLongLong() > 0;
}

bool indexExists(Database& db, const char* name) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"),
                     {QString::fromLatin1(name)})
               .toLongLong() > 0;
}

} // namespace

namespace {

struct UniqueKey {
    const char* index;
    const char* table;
    const char* column;
};

const UniqueKey kUniqueKeys[] = {
    {"UQ_SERVICO_ENTRADAN", "TBSERVICO", "ENTRADAN"},
    {"UQ_RECEBIMENTOS_CODIGO", "TBRECEBIMENTOS", "CODIGO"},
    {"UQ_RECEBER_CODIGO", "TBRECEBER", "CODIGO"},
    {"UQ_EXCLUSOES_CODIGO", "TBEXCLUSOES", "CODIGO"},
    {"UQ_CAIXA_CODIGO", "TBCAIXA", "CODIGO"},
    {"UQ_MOVIMENTOS_CODIGO", "TBMOVIMENTOS", "CODIGO"},
    {"UQ_MENSALISTA_CODIGO", "TBMENSALISTA", "CODIGO"},
};

} // namespace

QStringList addUniqueKeys(Database& db) {
    QStringList sem;
    for (const UniqueKey& k : kUniqueKeys) {
        if (indexExists(db, k.index))
            continue;
        const QString table = QString::fromLatin1(k.table), column = QString::fromLatin1(k.column);
        const bool repetidos =
            db.scalar(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2 IS NOT NULL GROUP BY "
                                     "%2 HAVING COUNT(*) > 1")
                          .arg(table, column))
                .isValid();
        if (repetidos) {
            sem << table;
            continue;
        }
        try {
            db.executeImmediate(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                    .arg(QLatin1String(k.index), table, column));
            db.commit();
        } catch (const DbError& e) {
            // Another desk holding the table, or a repeat saved meanwhile: the next start tries again.
            db.rollback();
            qWarning("Índice único %s não criado: %s", k.index, qPrintable(e.message()));
            sem << table;
        }
    }
    return sem;
}

void createSchema(Database& db) {
    for (const char* ddl : kTables)
        db.executeImmediate(QString::fromLatin1(ddl));
    db.commit();
    upgradeSchema(db);
}

void upgradeSchema(Database& db) {
    bool changed = false;
    for (const auto& t : kLateTables)
        if (!db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                       {QString::fromLatin1(t[0])})
                 .toLongLong()) {
            db.executeImmediate(QString::fromLatin1(t[1]));
            changed = true;
        }
    if (changed)
        db.commit();
    for (const auto& c : kColumns)
        if (!columnExists(db, c[0], c[1])) {
            db.executeImmediate(QStringLiteral("ALTER TABLE %1 ADD %2 %3")
                                    .arg(QLatin1String(c[0]), QLatin1String(c[1]), QLatin1String(c[2])));
            changed = true;
        }
    if (changed)
        db.commit();
    for (const auto& w : kWider) {
        const QVariant len = db.scalar(
            QStringLiteral("SELECT f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f ON "
                           "f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = ? AND "
                           "r.RDB$FIELD_NAME = ?"),
            {QString::fromLatin1(w.table), QString::fromLatin1(w.column)});
        if (!len.isNull() && len.toInt() < w.chars) {
            db.executeImmediate(QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE VARCHAR(%3)")
                                    .arg(QString::fromLatin1(w.table), QString::fromLatin1(w.column))
                                    .arg(w.chars));
            changed = true;
        }
    }
    if (changed)
        db.commit();
    for (const IndexDef& ix : kIndexes)
        if (!indexExists(db, ix.name)) {
            db.executeImmediate(QString::fromLatin1(ix.ddl));
            changed = true;
        }
    if (changed)
        db.commit();
}

} // namespace tarvona::data
