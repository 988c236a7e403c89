#include "registry/parametros.h"

#include "printing/port.h"

namespace tarvona::registry {

Recusa erroParametros(const Estacao& e) {
    if (e.CaixaVornexLoja.trimmed().size() > 3)
        return {QStringLiteral("A Loja tem no máximo 3 caracteres (\"%1\" tem %2).")
                    .arg(e.CaixaVornexLoja)
                    .arg(e.CaixaVornexLoja.trimmed().size()),
                &Estacao::CaixaVornexLoja};
    if (e.CaixaVornexTerminal.trimmed().size() > 3)
        return {QStringLiteral("O Terminal tem no máximo 3 caracteres (\"%1\" tem %2).")
                    .arg(e.CaixaVornexTerminal)
                    .arg(e.CaixaVornexTerminal.trimmed().size()),
                &Estacao::CaixaVornexTerminal};
    if (!e.Porta.trimmed().isEmpty() && !parsePort(e.Porta))
        return {
            QStringLiteral("A porta da impressora \"%1\" não é válida.\nUse uma destas formas: COM1 a COM999 "
                           "(porta serial), /dev/... (dispositivo), endereço:porta (impressora de rede, por "
                           "exemplo 192.168.0.50:9100) ou file:CAMINHO (arquivo). Vazia, vale COM2.")
                .arg(e.Porta),
            &Estacao::Porta};
    // The PIX receiver, when given or when the receipts are to carry its QR code.
    if (!e.PixChave.trimmed().isEmpty() || ligado(e.QrPix).value_or(false)) {
        QString Estacao::*campo = nullptr;
        const QString erro = erroPix(e, &campo);
        if (!erro.isEmpty())
            return {erro, campo};
    }
    return {};
}

} // namespace tarvona::registry
