#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

namespace tarvona::data {
class Database;
}

namespace tarvona::tools {

struct GeradorOpcoes {
    qint64 tickets = 10000;
    int parked = 300; // the newest tickets still parked
    int years = 10;   // tickets spread over this many years up to `today`
    int clients = 40;
    uint64_t seed = 1;
    QDate today = QDate::currentDate();
};

struct GeradorResumo {
    qint64 tickets = 0, receipts = 0, receivables = 0, closings = 0;
};

// Fills an empty database (tables already created) with reproducible, realistic data.
GeradorResumo gerarDados(data::Database& db, const GeradorOpcoes& opcoes);

} // namespace tarvona::tools
