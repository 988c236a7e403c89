#include "data/preservacondicao.h"

namespace tarvona::data {

namespace {

struct Condicao {
    QString filter;
    bool filtered = false;
    bool active = false;
    Table::Bookmark row;
};

void restaura(Table& t, const Condicao& c) {
    if (t.editing())
        t.cancel();
    if (!c.active) {
        t.close();
        t.setFilter(c.filter);
        t.setFiltered(c.filtered);
        return;
    }
    // Closed first so the two settings cost one re-read.
    t.close();
    t.setFilter(c.filter);
    t.setFiltered(c.filtered);
    t.open();
    if (c.row.isValid() && t.bookmarkValid(c.row)) {
        try {
            t.gotoBookmark(c.row);
        } catch (const DbError&) {
            t.first(); // the row left the selection meanwhile
        }
    }
}

} // namespace

void preservaCondicao(Table& table, const std::function<void()>& body) {
    Condicao c{table.filter(), table.filtered(), table.active(), {}};
    if (c.active && !table.isEmpty())
        c.row = table.bookmark();
    try {
        body();
    } catch (...) {
        try {
            restaura(table, c);
        } catch (const Error& e) {
            qWarning("Condição de %s não restaurada: %s", qPrintable(table.tableName()),
                     qPrintable(e.message()));
        }
        throw;
    }
    restaura(table, c);
}

} // namespace tarvona::data
