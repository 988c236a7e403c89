#pragma once

#include <QString>

// Code letters stored in the tables, named once.
namespace tarvona::data::codigo {

// TBSERVICO.TIPO: the customer type of a ticket.
inline const QString kParticular = QStringLiteral("P");
inline const QString kConvenio = QStringLiteral("C");
inline const QString kPrePago = QStringLiteral("G");
inline const QString kMensalista = QStringLiteral("M"); // CODCLIENTE is the TBMENSALISTA code

// TBSERVICO.ESPECIE: how a ticket is charged.
inline const QString kPorHora = QStringLiteral("H");
inline const QString kDiaria = QStringLiteral("D");

// TBVALOR.TIPODIA: the kind of day the prices are for.
inline const QString kDiaUtil = QStringLiteral("U");
inline const QString kFimDeSemana = QStringLiteral("D");
inline const QString kFeriado = QStringLiteral("F");

// TBSERVICO.MENSAL: how a monthly customer's ticket was settled.
inline const QString kMensalCoberto = QStringLiteral("C");
inline const QString kMensalParticular = QStringLiteral("P");
inline const QString kMensalDevido = QStringLiteral("D");

// TBMENSALISTA.SITUACAO.
inline const QString kAtivo = QStringLiteral("A");
inline const QString kCancelado = QStringLiteral("C");

// TBRECEBIMENTOS.FORMA: PIX; empty is cash.
inline const QString kPix = QStringLiteral("P");

} // namespace tarvona::data::codigo
