#include "desk/rules/pricesheet.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/gravacao.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace tarvona::desk {
namespace {

[[noreturn]] void falha(const QString& path, const QString& motivo) {
    throw Error(QStringLiteral("Não foi possível gravar a tabela de preços em %1:\r%2").arg(path, motivo));
}

} // namespace

void writePriceSheet(const QString& path, const PriceTable& t, const SheetHeader& h) {
    QSaveFile arq(path);
    if (!arq.open(QIODevice::WriteOnly))
        falha(path, QStringLiteral("a pasta não existe ou não aceita gravação."));
    QPdfWriter pdf(&arq);
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter));
    pdf.setTitle(QStringLiteral("Tabela de Preços"));
    pdf.setCreator(QStringLiteral("Tarvona"));
    QPainter p;
    if (!p.begin(&pdf))
        falha(path, QStringLiteral("o gerador de PDF não iniciou."));
    const double largura = pdf.width(), altura = pdf.height();
    auto fonte = [](double pontos, bool negrito) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(pontos);
        f.setBold(negrito);
        return f;
    };
    double y = 0;
    auto texto = [&](const QString& s, const QFont& f, Qt::Alignment a = Qt::AlignHCenter) {
        p.setFont(f);
        const double alt = p.fontMetrics().height() * 1.15;
        p.drawText(QRectF(0, y, largura, alt), a | Qt::AlignVCenter, s);
        y += alt;
    };

    texto(QStringLiteral("Tabela de Preços"), fonte(30, true));
    if (!h.nome.isEmpty())
        texto(h.nome, fonte(16, true));
    if (!h.endereco.isEmpty())
        texto(h.endereco, fonte(12, false));
    y += 40;

    // The stays as rows, the day types as columns.
    const QFont cab = fonte(15, true), corpo = fonte(15, false), titulos = fonte(12, true);
    p.setFont(corpo);
    const double linha = p.fontMetrics().height() * 1.35;
    const double colRotulo = largura * 0.31, colDia = (largura - colRotulo) / t.days.size();
    auto celula = [&](int col, const QString& s, const QFont& f, Qt::Alignment a) {
        p.setFont(f);
        const double x = col < 0 ? 0 : colRotulo + col * colDia;
        const double w = col < 0 ? colRotulo : colDia;
        p.drawText(QRectF(x + 20, y, w - 40, linha), a | Qt::AlignVCenter, s);
    };
    p.fillRect(QRectF(0, y, largura, linha), QColor(225, 225, 225));
    celula(-1, QStringLiteral("Permanência"), titulos, Qt::AlignLeft);
    for (int c = 0; c < t.days.size(); ++c)
        celula(c, t.days[c].title, titulos, Qt::AlignRight);
    y += linha;
    auto fila = [&](const QString& rotulo, const QStringList& valores, bool negrito, int n) {
        if (n % 2 == 1)
            p.fillRect(QRectF(0, y, largura, linha), QColor(245, 245, 245));
        celula(-1, rotulo, negrito ? cab : corpo, Qt::AlignLeft);
        for (int c = 0; c < valores.size(); ++c)
            celula(c, valores[c], negrito ? cab : corpo, Qt::AlignRight);
        y += linha;
    };
    int n = 0;
    for (qsizetype i = 0; i < t.minutes.size(); ++i) {
        QStringList v;
        for (const PriceTable::Day& d : t.days)
            v << fmt::currency(d.prices[i]);
        fila(QStringLiteral("Até ") + stayLabel(t.minutes[i]), v, false, n++);
    }
    QStringList diaria, teto;
    bool temTeto = false;
    for (const PriceTable::Day& d : t.days) {
        diaria << fmt::currency(d.daily);
        teto << (d.cap ? fmt::currency(*d.cap) : QStringLiteral("-"));
        temTeto = temTeto || d.cap.has_value();
    }
    fila(QStringLiteral("Diária"), diaria, true, n++);
    if (temTeto)
        fila(QStringLiteral("Máximo por 24 h"), teto, true, n++);
    p.setPen(QPen(Qt::black, 4));
    p.drawLine(QPointF(0, y), QPointF(largura, y));
    y += 50;

    texto(t.toleranceMin > 0 ? QStringLiteral("Tolerância: %1 minutos sem cobrança").arg(t.toleranceMin)
                             : QStringLiteral("Sem tolerância"),
          fonte(20, true));
    y += 30;
    if (!t.washItems.isEmpty()) {
        texto(QStringLiteral("Lavagem"), fonte(16, true), Qt::AlignLeft);
        n = 0;
        for (const auto& [rotulo, preco] : t.washItems)
            fila(rotulo, {QString(), QString(), fmt::currency(preco)}, false, n++);
        y += 30;
    }
    texto(QStringLiteral("Formas de pagamento: ") + t.payments.join(QStringLiteral(", ")), fonte(16, true));

    p.setFont(fonte(9, false));
    const double hr = p.fontMetrics().height();
    p.drawText(QRectF(0, altura - hr, largura, hr), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Emitida em ") + fmt::dateTime(h.emitida));
    if (!p.end()) {
        arq.cancelWriting();
        falha(path, QStringLiteral("o PDF não foi concluído."));
    }
    QString motivo;
    if (!confirmaGravacao(arq, &motivo))
        falha(path, QStringLiteral("o disco recusou a gravação (%1).").arg(motivo));
}

} // namespace tarvona::desk
