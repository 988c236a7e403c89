#pragma once

#include <QString>

// Column names read or written in many places, named once: a misspelt name fails at build time.
namespace tarvona::data::col {

// TBSERVICO: one ticket.
inline const QString ENTRADAN = QStringLiteral("ENTRADAN");
inline const QString PLACA = QStringLiteral("PLACA");
inline const QString VEICULO = QStringLiteral("VEICULO");
inline const QString TIPO = QStringLiteral("TIPO");
inline const QString ESPECIE = QStringLiteral("ESPECIE");
inline const QString CONVENIO = QStringLiteral("CONVENIO");
inline const QString CODCLIENTE = QStringLiteral("CODCLIENTE");
inline const QString ITENS = QStringLiteral("ITENS");
inline const QString COMPLEMENTO = QStringLiteral("COMPLEMENTO");
inline const QString DATAENTRADA = QStringLiteral("DATAENTRADA");
inline const QString HORAENTRADA = QStringLiteral("HORAENTRADA");
inline const QString DATASAIDA = QStringLiteral("DATASAIDA");
inline const QString HORASAIDA = QStringLiteral("HORASAIDA");
inline const QString VENCPAGO = QStringLiteral("VENCPAGO");
inline const QString HORAVENCPAGO = QStringLiteral("HORAVENCPAGO");
inline const QString QTDDIAS = QStringLiteral("QTDDIAS");
inline const QString QTDHORA = QStringLiteral("QTDHORA");
inline const QString VRDIARIA = QStringLiteral("VRDIARIA");
inline const QString VRHORA = QStringLiteral("VRHORA");
inline const QString VRITENS = QStringLiteral("VRITENS");
inline const QString VRCERA = QStringLiteral("VRCERA");
inline const QString VRMOTOR = QStringLiteral("VRMOTOR");
inline const QString VRTERCEIRO = QStringLiteral("VRTERCEIRO");
inline const QString SUBTOTAL = QStringLiteral("SUBTOTAL");
inline const QString DESCONTO = QStringLiteral("DESCONTO");
inline const QString TOTAL = QStringLiteral("TOTAL");
// How the closing reached TOTAL, as the desk and the receipt show it.
inline const QString CALCULO = QStringLiteral("CALCULO");

// TBRECEBIMENTOS and TBRECEBER: cash receipts and agreement receivables.
inline const QString CODIGO = QStringLiteral("CODIGO");
// Short common words such as DATA, VALOR and TOTAL are kept apart from other identifiers by the
// col namespace. A macro of the same name would still replace them, because macros know nothing of
// namespaces.
inline const QString DATA = QStringLiteral("DATA");
inline const QString CLIENTE = QStringLiteral("CLIENTE");
inline const QString NATUREZA = QStringLiteral("NATUREZA");
inline const QString VALOR = QStringLiteral("VALOR");
inline const QString FECHADO = QStringLiteral("FECHADO");
inline const QString SITUACAO = QStringLiteral("SITUACAO");
inline const QString FANTASIA = QStringLiteral("FANTASIA");

// TBVALOR: the settings row.
inline const QString TIPODIA = QStringLiteral("TIPODIA");
inline const QString VRINTERNA = QStringLiteral("VRINTERNA");
inline const QString VREXTERNA = QStringLiteral("VREXTERNA");
inline const QString VRCOMPLETA = QStringLiteral("VRCOMPLETA");

// TBCLIENTE.
inline const QString NOMEFANTASIA = QStringLiteral("NOMEFANTASIA");

} // namespace tarvona::data::col
