#pragma once

#include "core/money.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tarvona::exportacao {

// The sale handed to the point-of-sale system.
struct Venda {
    qint64 entradaN = 0;
    Money total; // a ticket without TOTAL sells 0,00
};

// The two fixed-width records of one sale (C line, P line, each ended by CR LF) in Windows-1252, or
// what does not fit: the point-of-sale system reads the fields by position, so a value wider than its
// column would shift every later one.
struct Movimento {
    QByteArray conteudo;
    QString erro; // empty when the records were built; names the setting or value at fault
};
// `loja` and `terminal` as read from the settings (the terminal also names the pick-up file).
Movimento registros(const QString& loja, const QString& terminal, const Venda& venda);

// The moment's date and time digits, yyyyMMddhhmmss, from one clock reading.
QString carimbo(const QDateTime& momento);
// Mov_Pdv_Esc_<carimbo>.txt
QString arquivoTrabalho(const QDateTime& momento);
// Terminal<terminal as read>_Mov_Pdv_Esc_<carimbo>.est
QString arquivoRecolha(const QString& terminal, const QDateTime& momento);
// The name the pick-up file is written under until it is complete: nothing of the pick-up name's
// pattern (no "Terminal" start, no "_Mov_Pdv_Esc_", no .est), so the point-of-sale system never takes
// it, complete or not; still one name per pick-up file.
QString arquivoTemporario(const QString& recolha);
// The entry number a pick-up file's C line carries; -1 when it is not such a file.
qint64 entradaDoMovimento(const QByteArray& conteudo);
// The pick-up folder as the point-of-sale computer names it: \\NOME\DRIVE\CAMINHO\ in capitals.
QString pastaRecolha(const QString& nome, const QString& drive, const QString& caminho);

} // namespace tarvona::exportacao
