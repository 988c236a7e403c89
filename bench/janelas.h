#pragma once

// The window benchmarks: each window adds a file of its own under bench/janelas/ that registers a
// suite with TARVONA_BENCH_JANELA. A suite opens its window on the shared program (data module and
// services over a copy of the generated database, offscreen) and times each operation against the
// bare SQL the operation cannot avoid, measured in the same run.
#include "data/modulo.h"
#include "services/servicos.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarvona::bench {

class Bancada {
public:
    // `vazio`: the same program over an empty database, for the cost of building a dialog.
    Bancada(data::TModulo& modulo, Servicos& servicos, Servicos& vazio, int repeat)
        : m_modulo(modulo), m_servicos(servicos), m_vazio(vazio), m_repeat(repeat) {}

    data::TModulo& modulo() const { return m_modulo; }
    Servicos& servicos() const { return m_servicos; }
    Servicos& vazio() const { return m_vazio; }
    // The newest day of the generated data; the clock is set to it, 18:00.
    QDate hoje() const;

    // Times `op` and `sql` in turns, `repeat` times each, and prints
    // op=NAME ms=MEDIAN sql_ms=MEDIAN ratio=MS/SQL_MS. `op` drives the window as the attendant
    // would (keys or clicks, events drained); `sql` runs only the statements the operation needs.
    // `prepara`, when given, runs untimed before each `op` and each `sql` (for example to put
    // back what a writing operation changed).
    void mede(const QString& nome, const std::function<void()>& op, const std::function<void()>& sql,
              const std::function<void()>& prepara = {});
    // For an operation that builds a dialog: `abre` runs on the program and, for the dialog's own
    // cost (widgets, layout, painting), on the empty twin, whose statements read nothing; `prepara`
    // runs before each of the three. Prints
    // op=NAME ms=MEDIAN sql_ms=MEDIAN dialog_ms=MEDIAN ratio=(MS-DIALOG_MS)/SQL_MS: the ratio of what
    // the data adds to the SQL it needs.
    void medeDialogo(const QString& nome, const std::function<void(Servicos&)>& abre,
                     const std::function<void()>& sql, const std::function<void()>& prepara = {});

    double maxRatio() const { return m_maxRatio; }
    // The operations measured over the bar (see bench_windows.cpp).
    const QStringList& fora() const { return m_fora; }

private:
    data::TModulo& m_modulo;
    Servicos& m_servicos;
    Servicos& m_vazio;
    int m_repeat;
    double m_maxRatio = 0;
    QStringList m_fora;
};

// Runs every statement of `sql` with its parameters and reads every row (the bare SQL of a
// measurement); returns the rows read.
qint64 leTudo(data::Database& db, const QString& sql, const QVector<QVariant>& params = {}, int limit = -1);

// The first page of a selection in a dataset's order as the server gives it cheapest: walking the
// order's index (`ordem`: the ORDER BY columns, the first one plain), or, for a selection of a few
// thousand rows at most, sorting the selection. Returns the statement to time.
// `colunas` is the select list; `tabela` may be a join.
QString primeiraPagina(data::Database& db, const QString& tabela, const QString& condicao,
                       const QString& ordem, int linhas, const QString& colunas = QStringLiteral("*"));

// Lets layouts, repaints and deferred deletes run to the end.
void drena();

using Suite = std::function<void(Bancada&)>;
struct RegistraJanela {
    RegistraJanela(const char* nome, Suite suite);
};

} // namespace tarvona::bench

#define TARVONA_BENCH_JANELA(nome, fn) static const tarvona::bench::RegistraJanela registra_##fn(nome, fn)
