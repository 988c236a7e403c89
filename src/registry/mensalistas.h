#pragma once

#include "data/modulo.h"
#include "desk/rules/mensalidade.h"

#include <QDate>
#include <QVector>

#include <optional>

// Monthly customers in the database: the register, the plates each active one holds, and the monthly
// fee received as a cash receipt "Mensalidade". No widgets and no questions; the writes run inside one
// command (Servicos::comando) and print after it.
namespace tarvona::mensal {

inline const QString kNatureza = QStringLiteral("Mensalidade");

struct Mensalista {
    qint64 codigo = 0;
    QString nome, documento, fone, obs;
    QStringList placas; // stored, normalised
    Money valor;
    int diaVencimento = 0;
    QDate inicio, pagoAte, cancelado;
    bool ativo = true;
    int meses() const { return mesesPagos(inicio, diaVencimento, pagoAte); }
};

std::optional<Mensalista> leMensalista(data::Database& db, qint64 codigo);
// The active customer holding the plate (as typed), if any.
std::optional<Mensalista> mensalistaDaPlaca(data::Database& db, const QString& placa);
// The grace in days (TBVALOR.CARENCIAMENSAL, kCarenciaPadrao when empty).
int carencia(data::Database& db);

// Saves the form as customer `codigo` (0: a new one, numbered by the shared numbered insert) and gives
// it its plates. Throws Error, naming the field, on a bad form or on a plate another active customer
// holds (naming that customer); throws when another booth saved the same plate meanwhile. "Pago até"
// of a new customer is the day before its start; a changed start or due day of a customer who has
// received months is refused (the receipts hold the months). Returns the code.
qint64 gravaMensalista(data::TModulo& modulo, const Cadastro& form, const QString& obs, qint64 codigo);
// Cancels the plan on `dia`: its plates are free for another customer; its tickets keep its code.
void cancelaMensalista(data::TModulo& modulo, qint64 codigo, const QDate& dia);

enum class Forma { Dinheiro, Pix };
// Receives `meses` months: one receipt "Mensalidade" of the price times the months, "pago até" moved
// on. The customer's row is locked first, so a second booth receiving the same months waits and is
// then refused. Throws Error on zero months, a cancelled customer, or that conflict.
Recibo recebeMensalidade(data::TModulo& modulo, qint64 codigo, int meses, Forma forma,
                         const QDateTime& agora);

// The lists.
enum class Lista { Vencendo, Vencidos, Ativos };
struct Linha {
    Mensalista m;
    int dias = 0; // days to the due date (Vencendo) or past it (Vencidos)
};
// Vencendo: "pago até" within the next 7 days of `hoje` (today included); Vencidos: before `hoje`;
// Ativos: every active customer. By "pago até", then name.
QVector<Linha> lista(data::Database& db, Lista qual, const QDate& hoje);
QString tituloLista(Lista qual);
QStringList linhasLista(Lista qual, const QVector<Linha>& linhas, const QDate& hoje); // receipt printer
QString csvLista(const QVector<Linha>& linhas);                                       // ';' separated

} // namespace tarvona::mensal
