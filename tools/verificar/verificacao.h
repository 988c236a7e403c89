#pragma once

#include <QString>
#include <QVector>

namespace tarvona::data {
class Database;
}

namespace tarvona::tools {

// One broken rule of the ledger, with the rows involved.
struct Violacao {
    QString regra;   // which rule, in a few words
    QString detalhe; // the rows, by their numbers
};

// Checks the rules the ledger keeps on every database, whatever wrote it:
// - each closed ticket settled exactly once as its type requires (a private ticket by one cash
//   receipt, an agreement ticket by one charge, a prepaid one by one prepaid receipt), and no
//   receipt or charge naming a ticket that is not there;
// - each closed receipt in exactly one cash closing, and each closing's total the sum of its
//   receipts (closings from before receipts named them: per day);
// - PIX marked only on private receipts, and each closing's PIX part the sum of its PIX receipts;
// - a PIX confirmed by the institution marked PIX, with its txid, end-to-end id and moment; no
//   end-to-end id or txid on two receipts;
// - each charge reachable by its client's current short name;
// - no number used twice: tickets with the deletion log, receipts, closings, charges;
// - the charge explained with a ticket adds up to its total;
// - the drawer: each movement in at most one closing that exists, a closing's float and withdrawals the
//   sums of its movements (a closed movement changed or deleted breaks it), its expected cash float +
//   cash receipts - withdrawals, its difference count - expected, and only its booth's rows (or rows
//   of no booth) in it.
// Reads only; works on databases made before the closing number or the deleted number were kept.
QVector<Violacao> verificaBanco(data::Database& db);

// The violations as the command-line tool prints them, one a line; empty when there are none.
QString descreve(const QVector<Violacao>& violacoes);

} // namespace tarvona::tools
