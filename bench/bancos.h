#pragma once

// Generated databases shared by the benchmarks.
#include <QString>

namespace tarvona::bench {

// A database with `tickets` tickets in `dir`, generated once and reused by later runs (--keep).
QString bancoGerado(const QString& dir, qint64 tickets);

// A data folder `work/nome` holding a copy of `db`, on disk before any timing: the write-back of a
// large copy would otherwise slow down the commits being timed.
QString pastaDeExecucao(const QString& work, const QString& db, const QString& nome);

} // namespace tarvona::bench
