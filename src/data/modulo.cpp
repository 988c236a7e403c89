#include "data/modulo.h"

#include "data/colunas.h"
#include "data/schema.h"
#include "data/startup.h"
#include "data/totaisdia.h"

#include <QDir>
#include <QFileInfo>

namespace tarvona::data {

TModulo::TModulo(const ConnectionSettings& settings, QObject* parent) : QObject(parent) {
    m_settings = settings;
    m_db = openOrCreate(settings, &m_created);
    if (!m_created)
        upgradeSchema(*m_db);
    m_semChaveUnica = addUniqueKeys(*m_db);
    if (!m_semChaveUnica.isEmpty())
        qWarning("Números repetidos em %s: sem índice único, duas estações podem gravar o mesmo número.",
                 qPrintable(m_semChaveUnica.join(QStringLiteral(", "))));
    buildDayTotals(*m_db);

    TBServico = new Table(*m_db, QStringLiteral("TBSERVICO"),
                          {data::col::PLACA, data::col::DATAENTRADA, data::col::ENTRADAN}, this);
    TBValores = new Table(*m_db, QStringLiteral("TBVALOR"), {}, this);
    TBCliente = new Table(*m_db, QStringLiteral("TBCLIENTE"), {data::col::CODCLIENTE}, this);
    TBReceber = new Table(*m_db, QStringLiteral("TBRECEBER"), {data::col::CODIGO}, this);
    TBExclusoes = new Table(*m_db, QStringLiteral("TBEXCLUSOES"), {data::col::CODIGO}, this);
    TBCaixa = new Table(*m_db, QStringLiteral("TBCAIXA"), {data::col::CODIGO}, this);
    TBRecebimentos = new Table(*m_db, QStringLiteral("TBRECEBIMENTOS"), {data::col::CODIGO}, this);
    TBRecebimentos->addCalculatedField(QStringLiteral("Placa"), Table::FieldType::Text, 8);
    TBRecebimentos->addCalculatedField(QStringLiteral("Veiculo"), Table::FieldType::Text, 20);
    // Money columns show "###,##0.00" by themselves; these differ.
    TBServico->setDisplayFormat(data::col::QTDHORA, Table::kHoursFormat);
    TBReceber->setDisplayFormat(data::col::QTDHORA, QString());
    for (const char* f : {"QTDHORAINICIAL", "QTDHORAINICIALFINALSEMANA", "QTDHORAINICIALFERIADO"})
        TBValores->setDisplayFormat(QLatin1String(f), QString());
    // Numbered max + 1; the unique indexes make a number taken by another desk fail at once.
    for (Table* t : {TBServico, TBReceber, TBExclusoes, TBCaixa, TBRecebimentos})
        t->setNumbering(t == TBServico ? data::col::ENTRADAN : data::col::CODIGO);
    TBCliente->setNumbering(data::col::CODCLIENTE);
    TbVeiculo = new Table(*m_db, QStringLiteral("TBVEICULO"), {data::col::VEICULO}, this);
    m_query1 = std::make_unique<Query>(*m_db);
    Query1 = m_query1.get();
}

// The tables are deleted by hand because ~QObject() deletes children only after the members, m_db
// among them, are gone.
TModulo::~TModulo() {
    // Datasets go before the connection, which commits what is pending as it closes.
    qDeleteAll(findChildren<Table*>(Qt::FindDirectChildrenOnly));
    m_query1.reset();
    m_db.reset();
}

void TModulo::ConfirmaTransacao() {
    if (!m_db->inTransaction())
        return;
    try {
        m_db->commit();
    } catch (const DbError& e) {
        m_db->rollback();
        throw DbError(QStringLiteral("A gravação falhou e as alterações pendentes foram desfeitas.\n") +
                          e.message(),
                      e.codes(), e.systemError());
    }
}

namespace {

// A row another window is typing when a command starts: only in memory, so a rollback of the command
// has no reason to take it.
struct Pendente {
    // Not owned; the list lives only as long as one comando() call.
    Table* tabela;
    DsState estado;
    // Filled only for Edit; a row being inserted has no stored place to return to.
    Table::Bookmark marca;
    QVector<QPair<QString, QVariant>> valores;
};

QVector<Pendente> pendentes(const QList<Table*>& tabelas) {
    QVector<Pendente> out;
    for (Table* t : tabelas) {
        if (!t->editing())
            continue;
        // What the controls hold but have not written yet is part of the typing.
        try {
            emit t->updateRecord();
        } catch (const std::exception& e) {
            qWarning("Digitação em %s não lida: %s", qPrintable(t->tableName()), e.what());
        }
        Pendente p{t, t->state(), t->state() == DsState::Edit ? t->bookmark() : Table::Bookmark{}, {}};
        for (const QString& f : t->fieldNames())
            if (!t->isCalculated(f))
                p.valores.append({f, t->value(f)});
        out.append(p);
    }
    return out;
}

// Puts back what the rollback dropped; a row that cannot be put back is logged, never hidden.
void restaura(const QVector<Pendente>& lista) {
    for (const Pendente& p : lista) {
        Table& t = *p.tabela;
        // A table still in its saved state kept its row through the rollback, and a closed one has
        // nowhere to put it.
        if (!t.active() || t.state() == p.estado)
            continue;
        try {
            if (p.estado == DsState::Insert) {
                t.insert();
            } else {
                t.gotoBookmark(p.marca);
                t.edit();
            }
            // Only values that differ are set, so fields that already match are not touched again.
            for (const auto& [campo, valor] : p.valores)
                if (t.value(campo) != valor)
                    t.setValue(campo, valor);
        } catch (const std::exception& e) {
            // The try is inside the loop, so one table's failure does not keep the others from
            // getting their rows back.
            qWarning("Registro em digitação em %s não recuperado após a falha: %s", qPrintable(t.tableName()),
                     e.what());
        }
    }
}

} // namespace

void TModulo::comando(const std::function<void()>& writes) {
    // Taken before the first commit, because ConfirmaTransacao() rolls back too when it fails.
    const QVector<Pendente> antes = pendentes(findChildren<Table*>(Qt::FindDirectChildrenOnly));
    try {
        // Settles earlier work first, so the rollback further down undoes only what writes() did.
        ConfirmaTransacao();
    } catch (...) {
        restaura(antes);
        throw;
    }
    try {
        // writes() must not commit by itself, for instance through ConfirmaTransacao(): a later
        // failure could then undo only the part after that commit.
        writes();
        m_db->commit();
    } catch (...) {
        try {
            m_db->rollback();
        } catch (const Error& e) {
            // Logged and not thrown, so the caller gets the error that made the command fail.
            qWarning("Rollback após falha: %s", qPrintable(e.message()));
        }
        // Comes after the rollback, which would otherwise drop the restored rows again.
        restaura(antes);
        throw;
    }
}

QList<Table*> TModulo::desliga() {
    // Runs while everything is still open, so a failed commit leaves the datasets and the
    // connection in place.
    ConfirmaTransacao();
    QList<Table*> abertas;
    for (Table* t : findChildren<Table*>(Qt::FindDirectChildrenOnly))
        if (t->active()) {
            abertas << t;
            t->close();
        }
    // Query1 keeps its text; its prepared statement belongs to the attachment.
    m_query1Sql = Query1->sql();
    Query1->setSql(QString());
    try {
        m_db->detach();
    } catch (...) {
        // When the file cannot be released, the query text and the tables come back before the
        // error goes on; religa() belongs only after a normal return.
        Query1->setSql(m_query1Sql);
        for (Table* t : abertas)
            t->open();
        throw;
    }
    return abertas;
}

void TModulo::religa(const QList<Table*>& abertas) {
    m_db->reattach(m_settings);
    // Runs whatever m_created says, since the file may have been replaced by an older copy
    // meanwhile.
    upgradeSchema(*m_db);
    // A restored older copy may lack the day totals.
    buildDayTotals(*m_db);
    // Commits the schema steps on their own, so a later rollback of the shared transaction cannot
    // undo them.
    m_db->commit();
    Query1->setSql(m_query1Sql);
    for (Table* t : abertas)
        t->open();
}

// Overwrites Query1's text and result, so a caller still reading from Query1 must finish first.
// The number is not reserved: two desks that ask at the same time can get the same one.
qint64 TModulo::proximoCodigo(const QString& maxSql) {
    Query1->close();
    Query1->setSql(maxSql);
    Query1->open();
    // The maximum comes back under whatever alias the text gives it.
    const QVariant max = Query1->value(0);
    Query1->close();
    // max() over no rows comes back as null, which gives 1; a maximum of 41 gives 42.
    return max.isNull() ? 1 : max.toLongLong() + 1;
}

// With 120 as the highest ticket and 125 as the highest deleted one, the next is 126. An empty
// table adds a null, which the outer max() ignores.
qint64 TModulo::proximaEntrada() {
    return proximoCodigo(
        QStringLiteral("select max(n) as codigo from (select max(EntradaN) as n from TbServico "
                       "union all select max(EntradaN) from TbExclusoes)"));
}

// One entry per client: repeated names stay, and a null name becomes empty text.
QStringList TModulo::nomesClientes() {
    QStringList names;
    Query1->close();
    Query1->setSql(QStringLiteral("Select NomeFantasia from TbCliente order by NomeFantasia"));
    Query1->open();
    while (!Query1->eof()) {
        names << Query1->value(QStringLiteral("NomeFantasia")).toString();
        Query1->next();
    }
    Query1->close();
    return names;
}

} // namespace tarvona::data
