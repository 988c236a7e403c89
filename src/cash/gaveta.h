#pragma once

#include "core/money.h"
#include "data/modulo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// A booth's cash drawer: the float put in and the cash taken out during the day, each a numbered row
// of TBMOVIMENTOS, and the booth's settings for its closing. No widgets and no questions.
namespace tarvona::cash {

// The most a movement or a count may hold: more is a typing slip, not money in a drawer.
inline constexpr Money kMaximoGaveta = Money::fromUnits(100000);

enum class TipoMovimento { Suprimento, Sangria };

struct Movimento {
    qint64 codigo = 0;
    TipoMovimento tipo = TipoMovimento::Suprimento;
    Money valor;
    QString motivo, estacao, atendente;
    QDateTime momento;
    qint64 codCaixa = 0; // the closing that took it; 0 while open
};

QString nomeTipo(TipoMovimento tipo); // "Suprimento", "Sangria"

// An amount typed in `campo`: refused with Error naming the field when it is not a number, when it
// is negative, zero (unless `zeroAceito`) or above kMaximoGaveta.
Money valorDigitado(const QString& texto, const QString& campo, bool zeroAceito = false);
// The attendant's name, trimmed; a name of only blanks is refused naming the field.
QString nomeAtendente(const QString& texto);

// The booth's rows: those it wrote and those written before booths were named (no workstation).
QString condicaoEstacao(const QString& estacao);

// What the drawer of `estacao` should hold now: the open floats, the open cash receipts (PIX is not
// in the drawer) and the open withdrawals.
struct Gaveta {
    Money suprimento, dinheiro, sangrias;
    Money saldo() const { return suprimento + dinheiro - sangrias; }
};
Gaveta gavetaAberta(data::Database& db, const QString& estacao);

// Writes a movement of the modulo's booth, numbered by the shared numbered insert. Run it inside one
// command and print after it. Refuses (Error, nothing written) a bad amount, a withdrawal without a
// reason, a blank attendant and a withdrawal larger than the drawer holds (naming both figures).
Movimento registraMovimento(data::TModulo& modulo, TipoMovimento tipo, Money valor, const QString& motivo,
                            const QString& atendente, const QDateTime& agora);
// A movement by its number; codigo 0 when there is none.
Movimento leMovimento(data::Database& db, qint64 codigo);
// The envelope receipt's lines: kind, number, amount, reason, booth, attendant and a line to sign.
QStringList linhasMovimento(const Movimento& m);

// The booth's settings in tarv.ini (section Caixa): its name (the machine's name when none is set,
// at most 30 characters) and whether the closing is counted blind (off unless set).
struct ConfigCaixa {
    QString estacao;
    bool cego = false;
};
ConfigCaixa leConfigCaixa(const QString& iniPath);
// Writes the keys that differ from what the file gives now; throws Error naming the file.
void gravaConfigCaixa(const QString& iniPath, const ConfigCaixa& config);
inline constexpr int kEstacaoMax = 30;
inline constexpr int kAtendenteMax = 40;
inline constexpr int kMotivoMax = 100;

} // namespace tarvona::cash
