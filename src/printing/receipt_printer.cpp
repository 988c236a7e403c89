#include "printing/receipt_printer.h"

#include "printing/codigos.h"

#include <QRegularExpression>

namespace tarvona {

namespace {

std::optional<CodePage> paginaDe(const QString& texto) {
    static const QRegularExpression nome(QStringLiteral("^(?:cp|ibm|pc|windows-?)?(1252|850|860)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = nome.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) == u"850"   ? CodePage::Cp850
           : m.captured(1) == u"860" ? CodePage::Cp860
                                     : CodePage::Windows1252;
}

} // namespace

QString ReceiptPrinter::configura(const QString& paginaCodigo, const QString& tabelaCodigo,
                                  const QString& corte) {
    QStringList erros;

    m_codePage = CodePage::Windows1252;
    if (!paginaCodigo.trimmed().isEmpty()) {
        if (const auto cp = paginaDe(paginaCodigo))
            m_codePage = *cp;
        else
            erros << QStringLiteral("PaginaCodigo=\"%1\" (use 1252, 850 ou 860)").arg(paginaCodigo);
    }

    std::optional<int> tabela;
    if (!tabelaCodigo.trimmed().isEmpty()) {
        bool ok = false;
        const int n = tabelaCodigo.trimmed().toInt(&ok);
        if (ok && n >= 0 && n <= 255)
            tabela = n;
        else
            erros << QStringLiteral("TabelaCodigo=\"%1\" (use um número de 0 a 255)").arg(tabelaCodigo);
    }
    m_impressora.setTabelaCaracteres(tabela);

    m_corte = Corte::Nenhum;
    const QString c = corte.trimmed().toLower();
    if (c == u"total" || c == u"s" || c == u"sim")
        m_corte = Corte::Total;
    else if (c == u"parcial")
        m_corte = Corte::Parcial;
    else if (!c.isEmpty() && c != u"nenhum" && c != u"n" && c != u"nao" && c != u"não")
        erros << QStringLiteral("Corte=\"%1\" (use Total, Parcial ou Nenhum)").arg(corte);

    QString erro;
    if (!erros.isEmpty())
        erro = QStringLiteral("Configuração inválida da impressora em tarv.ini, seção Impressora: %1.")
                   .arg(erros.join(QStringLiteral("; ")));
    m_impressora.setErroConfiguracao(erro);
    return erro;
}

void ReceiptPrinter::imprimeLinha(const QString& text) {
    m_impressora.enviaComando(expandeCodigos(text, m_codePage));
}

void ReceiptPrinter::imprimeCabecalho(const QString& flag, const CabecalhoDados& dados, qint64 entradaN) {
    // A receipt cut short by an error left the printer active.
    m_impressora.desativar();
    // ativar() does nothing on an active printer, so without the close above the new receipt would
    // follow the unsent rest of the old one with no reset.
    m_impressora.ativar();
    for (const QString& linha : linhasCabecalho(flag, dados, entradaN))
        imprimeLinha(linha);
}

void ReceiptPrinter::imprimeQrCode(const QByteArray& dados) {
    const QByteArray comando = comandoQrCode(dados);
    if (!comando.isEmpty())
        m_impressora.enviaBruto(comando);
}

void ReceiptPrinter::imprimeCodigoBarras(const QByteArray& dados) {
    const QByteArray comando = comandoCodigoBarras(dados);
    if (!comando.isEmpty())
        m_impressora.enviaBruto(comando);
}

void ReceiptPrinter::finalizaCupom() {
    for (int i = 0; i < 10; ++i)
        imprimeLinha(QStringLiteral(" "));
    QByteArray corte;
    if (m_corte == Corte::Total)
        corte = QByteArray("\x1dV\x00", 3); // GS V 0
    else if (m_corte == Corte::Parcial)
        corte = QByteArray("\x1dV\x01", 3); // GS V 1
    m_impressora.encerra(corte);
}

} // namespace tarvona
