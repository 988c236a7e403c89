/*
 * Runs a numbered write again with a higher number while the database reports a duplicate key, up
 * to a fixed number of tries.
 */
#include "data/numeracao.h"

#include <algorithm>

namespace tarvona::data {

qint64 gravaNumerado(Database& db, const QString& tabela, const QString& coluna, qint64 numero,
                     const std::function<void(qint64)>& grava) {
    for (int tentativa = 1;; ++tentativa) {
        try {
            grava(numero);
            return numero;
        } catch (const DbError& e) {
            if (!e.duplicateKey())
                throw;
            if (tentativa >= kTentativasNumero)
                throw DbError(
                    QStringLiteral("Outra estação gravou o mesmo número em %1 %2 vezes seguidas; nada "
                                   "foi gravado. Tente de novo.")
                        .arg(tabela)
                        .arg(kTentativasNumero),
                    e.codes(), e.systemError());
            const QVariant max = db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(coluna, tabela));
            // Moves past the refused number even when the maximum lags behind: 12 refused with a
            // maximum of 10 gives 13, with 15 it gives 16.
            numero = std::max(max.toLongLong(), numero) + 1;
        }
    }
}

} // namespace tarvona::data
