#include "reports/arquivocontabil.h"

#include "core/codepage.h"
#include "core/formats.h"
#include "core/gravacao.h"
#include "data/totaisdia.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace tarvona::reports {

namespace {

// The day column that orders an export: the filter's own, or the entry day.
QString colunaOrdem(const Selecao& s) {
    return colunaData(s.filtro).toUpper();
}

QString onde(const Selecao& s) {
    return s.condicao.trimmed().isEmpty() ? QString()
                                          : QStringLiteral(" WHERE (") + s.condicao + QLatin1Char(')');
}

QString decimal(Money m) {
    return fmt::f8(m).trimmed();
}

QString periodoTexto(const Selecao& s) {
    if (!temPeriodo(s.filtro))
        return QStringLiteral("todos os dias");
    return QStringLiteral("%1 a %2").arg(fmt::date(s.de), fmt::date(s.ate));
}

// Reads every row of a select, forward only; `linha` returns false to stop early (then false).
bool percorre(data::Statement& st, const std::function<bool(const QVector<QVariant>&)>& linha) {
    st.bind({});
    st.open();
    QVector<QVariant> row;
    try {
        while (st.fetch(row))
            if (!linha(row)) {
                st.closeCursor();
                return false;
            }
    } catch (...) {
        try {
            st.closeCursor();
        } catch (const std::exception&) {
            // the first failure is the one to report
        }
        throw;
    }
    st.closeCursor();
    return true;
}

// Progress every few rows, so a cancel is seen at once without slowing the loop.
class Contador {
public:
    explicit Contador(const Progresso& p) : m_p(p) {}
    bool mais() {
        ++m_n;
        return !m_p || (m_n % 64) != 0 || m_p(m_n);
    }
    bool fim() { return !m_p || m_p(m_n); }

private:
    const Progresso& m_p;
    qint64 m_n = 0;
};

enum class Tipo { Texto, Inteiro, Dinheiro, Data, Hora, QtdHora };

struct Coluna {
    const char* campo;
    const char* titulo;
    Tipo tipo;
};

const Coluna kCsv[] = {
    {"ENTRADAN", "Entrada Nº", Tipo::Inteiro},
    {"PLACA", "Placa", Tipo::Texto},
    {"VEICULO", "Veículo", Tipo::Texto},
    {"TIPO", "Tipo", Tipo::Texto},
    {"CONVENIO", "Convênio", Tipo::Texto},
    {"DATAENTRADA", "Data entrada", Tipo::Data},
    {"HORAENTRADA", "Hora entrada", Tipo::Hora},
    {"DATASAIDA", "Data saída", Tipo::Data},
    {"HORASAIDA", "Hora saída", Tipo::Hora},
    {"QTDDIAS", "Qtd Dias", Tipo::Inteiro},
    {"QTDHORA", "Qtd Hora", Tipo::QtdHora},
    {"ESPECIE", "Espécie", Tipo::Texto},
    {"ITENS", "Itens", Tipo::Texto},
    {"VRHORA", "Vr Hora", Tipo::Dinheiro},
    {"VRDIARIA", "Vr Diária", Tipo::Dinheiro},
    {"VRITENS", "Vr Itens", Tipo::Dinheiro},
    {"VRCERA", "Vr Cera", Tipo::Dinheiro},
    {"VRMOTOR", "Vr Motor", Tipo::Dinheiro},
    {"VRTERCEIRO", "Vr Terceiro", Tipo::Dinheiro},
    {"SUBTOTAL", "Subtotal", Tipo::Dinheiro},
    {"DESCONTO", "Desconto", Tipo::Dinheiro},
    {"TOTAL", "Total", Tipo::Dinheiro},
};

// The grid's columns, as the PDF table shows them.
struct ColunaPdf {
    const char* campo;
    const char* titulo;
    Tipo tipo;
    double largura; // share of the line
    Qt::Alignment alinhamento;
};

const ColunaPdf kPdf[] = {
    {"PLACA", "PLACA", Tipo::Texto, 1.0, Qt::AlignLeft},
    {"DATAENTRADA", "Data entrada", Tipo::Data, 1.25, Qt::AlignRight},
    {"DATASAIDA", "Data saída", Tipo::Data, 1.2, Qt::AlignRight},
    {"QTDDIAS", "Qtd Dias", Tipo::Inteiro, 0.95, Qt::AlignRight},
    {"HORAENTRADA", "Hora entrada", Tipo::Hora, 1.3, Qt::AlignRight},
    {"HORASAIDA", "Hora saída", Tipo::Hora, 1.15, Qt::AlignRight},
    {"QTDHORA", "Qtd Hora", Tipo::QtdHora, 0.9, Qt::AlignRight},
    {"TOTAL", "TOTAL", Tipo::Dinheiro, 1.2, Qt::AlignRight},
    {"TIPO", "TIPO", Tipo::Texto, 0.6, Qt::AlignHCenter},
};

// Money plain for spreadsheets (CSV), grouped as on screen (PDF).
QString texto(const QVariant& v, Tipo tipo, bool agrupado = false) {
    if (v.isNull())
        return {};
    switch (tipo) {
    case Tipo::Dinheiro:
        return agrupado ? fmt::money(v.value<Money>()) : decimal(v.value<Money>());
    case Tipo::Data:
        return fmt::date(v.toDate());
    case Tipo::Hora:
        return fmt::time(v.toTime());
    case Tipo::QtdHora:
        return qtdHora(v);
    case Tipo::Inteiro:
        return QString::number(v.toLongLong());
    case Tipo::Texto:
        break;
    }
    return v.toString().trimmed();
}

template <typename C, std::size_t N> QString selectDe(const C (&cols)[N], const Selecao& s) {
    QStringList campos;
    for (const C& c : cols)
        campos << QLatin1String(c.campo);
    return QStringLiteral("SELECT %1 FROM TBSERVICO%2 ORDER BY %3")
        .arg(campos.join(QStringLiteral(", ")), onde(s), colunaOrdem(s));
}

QList<QPair<QString, Money>> linhasTotais(const Selecao& s) {
    const Totais& t = s.totais;
    return {
        {QStringLiteral("Lavador"), t.lavador},       {QStringLiteral("Estacionamento"), t.estacionamento},
        {QStringLiteral("Descontos"), t.desconto},    {QStringLiteral("Total"), t.total},
        {QStringLiteral("Total cobrado"), t.cobrado},
    };
}

[[noreturn]] void falhaArquivo(const QString& caminho, const QString& motivo) {
    throw Error(QStringLiteral("Não foi possível gravar o arquivo %1:\r%2").arg(caminho, motivo));
}

// --- chart -------------------------------------------------------------------------------------

struct Barra {
    QString rotulo;
    Money valor;
};

// Bars per day up to two months, per month beyond: a bar of a ten-year period would be thinner than
// the pen.
QVector<Barra> barras(const Selecao& s, const QVector<QPair<QDate, Money>>& dias, bool* porMes) {
    QDate ini, fim;
    if (temPeriodo(s.filtro)) {
        ini = s.de;
        fim = s.ate;
    } else if (!dias.isEmpty()) {
        ini = dias.first().first;
        fim = dias.last().first;
    }
    *porMes = false;
    QVector<Barra> out;
    if (!ini.isValid() || !fim.isValid() || ini > fim)
        return out;
    *porMes = ini.daysTo(fim) >= 62;
    auto chave = [&](const QDate& d) { return *porMes ? QDate(d.year(), d.month(), 1) : d; };
    QVector<QDate> chaves;
    for (QDate d = chave(ini); d <= fim; d = *porMes ? d.addMonths(1) : d.addDays(1)) {
        chaves << d;
        out << Barra{*porMes ? d.toString(QStringLiteral("MM/yyyy")) : d.toString(QStringLiteral("dd/MM")),
                     {}};
    }
    for (const auto& [dia, valor] : dias) {
        const QDate k = chave(dia);
        const auto it = std::lower_bound(chaves.cbegin(), chaves.cend(), k);
        if (it != chaves.cend() && *it == k)
            out[it - chaves.cbegin()].valor += valor;
    }
    return out;
}

void desenhaGrafico(QPainter& p, const QRectF& area, const QVector<Barra>& bs, bool porMes, double px) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(10);
    f.setBold(true);
    p.setFont(f);
    const double titulo = p.fontMetrics().height() * 1.3;
    p.drawText(QRectF(area.left(), area.top(), area.width(), titulo), Qt::AlignLeft | Qt::AlignVCenter,
               porMes ? QStringLiteral("Valor cobrado por mês") : QStringLiteral("Valor cobrado por dia"));
    f.setPointSizeF(7);
    f.setBold(false);
    p.setFont(f);
    const double linha = p.fontMetrics().height();
    Money maior;
    for (const Barra& b : bs)
        maior = std::max(maior, b.valor);
    const QRectF plot(area.left() + 22 * px, area.top() + titulo + linha / 2, area.width() - 22 * px,
                      area.height() - titulo - 2 * linha);
    if (bs.isEmpty() || maior.cents() <= 0) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("Nenhum valor cobrado no período."));
        return;
    }
    p.setPen(QPen(Qt::gray, 0.2 * px));
    for (int i = 0; i <= 4; ++i) {
        const double y = plot.bottom() - plot.height() * i / 4;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const Money v = Money::fromCents(static_cast<int64_t>(std::llround(maior.cents() * (i / 4.0))));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), y - linha / 2, 21 * px, linha), Qt::AlignRight | Qt::AlignVCenter,
                   fmt::currency(v));
        p.setPen(QPen(Qt::gray, 0.2 * px));
    }
    const double passo = plot.width() / bs.size();
    const double folga = passo > 2 * px ? passo * 0.15 : 0;
    const int cada = std::max<int>(1, static_cast<int>(std::ceil(bs.size() / 12.0)));
    for (int i = 0; i < bs.size(); ++i) {
        const double h =
            plot.height() * static_cast<double>(bs[i].valor.cents()) / static_cast<double>(maior.cents());
        const double x = plot.left() + passo * i;
        if (h > 0)
            p.fillRect(QRectF(x + folga, plot.bottom() - h, passo - 2 * folga, h), QColor(0x45, 0x7b, 0x9d));
        if (i % cada == 0) {
            p.setPen(Qt::black);
            p.drawText(QRectF(x - 6 * px, plot.bottom() + linha * 0.2, passo + 12 * px, linha),
                       Qt::AlignHCenter | Qt::AlignTop, bs[i].rotulo);
        }
    }
    p.setPen(QPen(Qt::black, 0.3 * px));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
}

} // namespace

QString celulaCsv(const QString& t) {
    QString v = t;
    // A cell a spreadsheet would take for a formula is kept as text.
    if (!v.isEmpty() && QStringLiteral("=+-@\t\r").contains(v.front()))
        v.prepend(QLatin1Char('\''));
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')) ||
        v.contains(QLatin1Char('\r')))
        v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return v;
}

bool exportaCsv(data::Database& db, const Selecao& s, const QString& caminho, const Progresso& progresso) {
    QSaveFile arq(caminho);
    if (!arq.open(QIODevice::WriteOnly))
        falhaArquivo(caminho, arq.errorString());
    QByteArray buf;
    qint64 total = 0;
    auto linha = [&](const QStringList& campos) {
        buf += encode(campos.join(QLatin1Char(';')));
        buf += "\r\n";
        if (buf.size() >= 1 << 16) {
            total += buf.size();
            arq.write(buf);
            buf.clear();
        }
    };
    QStringList cab;
    for (const Coluna& c : kCsv)
        cab << QString::fromUtf8(c.titulo);
    linha(cab);
    Contador n(progresso);
    const bool inteiro = percorre(db.statement(selectDe(kCsv, s)), [&](const QVector<QVariant>& row) {
        QStringList campos;
        for (int i = 0; i < row.size(); ++i) {
            const Tipo tipo = kCsv[i].tipo;
            campos << (tipo == Tipo::Texto ? celulaCsv(texto(row[i], tipo)) : texto(row[i], tipo));
        }
        linha(campos);
        return n.mais();
    });
    if (!inteiro || !n.fim()) {
        arq.cancelWriting();
        return false;
    }
    linha({});
    linha({QStringLiteral("Filtro"), celulaCsv(nomeFiltro(s.filtro))});
    linha({QStringLiteral("Período"), periodoTexto(s)});
    linha({QStringLiteral("Entradas"), QString::number(s.totais.tickets)});
    for (const auto& [nome, valor] : linhasTotais(s))
        linha({nome, decimal(valor)});
    total += buf.size();
    arq.write(buf);
    QString motivo;
    if (!confirmaGravacao(arq, &motivo, total))
        falhaArquivo(caminho, motivo);
    return true;
}

QVector<QPair<QDate, Money>> cobradoPorDia(data::Database& db, const Selecao& s) {
    QVector<QPair<QDate, Money>> out;
    // The "Analítico" period from the day totals: ten years without reading every ticket. The
    // dataset gives its condition in parentheses.
    const QString periodo = condicao(Filtro::Analitico, s.de, s.ate), c = s.condicao.trimmed();
    if (s.filtro == Filtro::Analitico &&
        (c == periodo || c == QLatin1Char('(') + periodo + QLatin1Char(')')) &&
        data::dayTotalsReady(db, data::kTotalDia)) {
        data::readDayTotalsByDay(db, data::kTotalDia, QStringLiteral("SUM(COBRADO), SUM(TICKETS)"), s.de,
                                 s.ate, [&](const QVector<QVariant>& row) {
                                     if (row[2].toLongLong() > 0)
                                         out.append({row[0].toDate(), row[1].value<Money>()});
                                 });
        return out;
    }
    const QString col = colunaOrdem(s);
    QString sql =
        QStringLiteral("SELECT %1, COALESCE(SUM(TOTAL), 0) FROM TBSERVICO WHERE %1 IS NOT NULL").arg(col);
    if (!s.condicao.trimmed().isEmpty())
        sql += QStringLiteral(" AND (") + s.condicao + QLatin1Char(')');
    sql += QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(col);
    percorre(db.statement(sql), [&](const QVector<QVariant>& row) {
        out.append({row[0].toDate(), row[1].value<Money>()});
        return true;
    });
    return out;
}

bool exportaPdf(data::Database& db, const Selecao& s, const QString& caminho, const Progresso& progresso) {
    bool porMes = false;
    const QVector<Barra> bs = barras(s, cobradoPorDia(db, s), &porMes);

    QSaveFile arq(caminho);
    if (!arq.open(QIODevice::WriteOnly))
        falhaArquivo(caminho, arq.errorString());
    QPdfWriter pdf(&arq);
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter));
    pdf.setTitle(QStringLiteral("Relatório de movimentação"));
    pdf.setCreator(QStringLiteral("Tarvona"));
    QPainter p;
    if (!p.begin(&pdf))
        falhaArquivo(caminho, QStringLiteral("o gerador de PDF não iniciou."));
    const double px = pdf.resolution() / 25.4; // pixels per millimetre
    const double largura = pdf.width(), altura = pdf.height();
    QFont normal(QStringLiteral("DejaVu Sans"));
    normal.setPointSizeF(8.5);
    QFont negrito = normal;
    negrito.setBold(true);

    int pagina = 1;
    auto rodape = [&] {
        p.setFont(normal);
        p.setPen(Qt::black);
        const double h = p.fontMetrics().height();
        p.drawText(QRectF(0, altura - h, largura, h), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Página %1").arg(pagina));
        p.drawText(QRectF(0, altura - h, largura, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Emitido em %1").arg(fmt::dateTime(s.emitido)));
    };

    // Header, totals and chart.
    double y = 0;
    QFont titulo = negrito;
    titulo.setPointSizeF(15);
    p.setFont(titulo);
    double h = p.fontMetrics().height();
    p.drawText(QRectF(0, y, largura, h), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Relatório de movimentação"));
    y += h * 1.3;
    p.setFont(normal);
    h = p.fontMetrics().height() * 1.25;
    // The shop, as the receipt's header names it.
    QStringList cabecalho;
    percorre(db.statement(QStringLiteral("SELECT FIRST 1 NOME, ENDERECO FROM TBVALOR")),
             [&](const QVector<QVariant>& row) {
                 for (const QVariant& v : row)
                     if (!v.toString().trimmed().isEmpty())
                         cabecalho << v.toString().trimmed();
                 return false;
             });
    cabecalho << QStringLiteral("Filtro: ") + nomeFiltro(s.filtro)
              << QStringLiteral("Período: ") + periodoTexto(s);
    for (const QString& t : cabecalho) {
        p.drawText(QRectF(0, y, largura, h), Qt::AlignLeft | Qt::AlignVCenter, t);
        y += h;
    }
    y += h * 0.5;
    QList<QPair<QString, QString>> resumo{{QStringLiteral("Entradas"), QString::number(s.totais.tickets)}};
    for (const auto& [nome, valor] : linhasTotais(s))
        resumo.append({nome, fmt::currency(valor)});
    for (const auto& [nome, valor] : resumo) {
        p.setFont(nome.startsWith(QLatin1String("Total")) ? negrito : normal);
        p.drawText(QRectF(0, y, 45 * px, h), Qt::AlignLeft | Qt::AlignVCenter, nome);
        p.drawText(QRectF(45 * px, y, 35 * px, h), Qt::AlignRight | Qt::AlignVCenter, valor);
        y += h;
    }
    y += h;
    const double grafico = 65 * px;
    desenhaGrafico(p, QRectF(0, y, largura, grafico), bs, porMes, px);
    y += grafico + h;

    // The table of tickets.
    double soma = 0;
    for (const ColunaPdf& c : kPdf)
        soma += c.largura;
    QVector<QRectF> cols;
    double x = 0;
    for (const ColunaPdf& c : kPdf) {
        const double w = largura * c.largura / soma;
        cols << QRectF(x, 0, w, 0);
        x += w;
    }
    p.setFont(normal);
    const double lh = p.fontMetrics().height() * 1.3;
    const double pad = 1.2 * px;
    const double limite = altura - lh * 1.5; // the footer's room
    QFont titulos = negrito;
    titulos.setPointSizeF(7.5);
    auto cabecalhoTabela = [&] {
        p.fillRect(QRectF(0, y, largura, lh), QColor(0xdd, 0xe4, 0xec));
        p.setFont(titulos);
        p.setPen(Qt::black);
        for (int i = 0; i < cols.size(); ++i)
            p.drawText(QRectF(cols[i].left() + pad, y, cols[i].width() - 2 * pad, lh),
                       kPdf[i].alinhamento | Qt::AlignVCenter, QString::fromUtf8(kPdf[i].titulo));
        y += lh;
        p.setFont(normal);
    };
    if (y + 2 * lh > limite) {
        rodape();
        pdf.newPage();
        ++pagina;
        y = 0;
    }
    cabecalhoTabela();
    Contador n(progresso);
    const bool inteiro = percorre(db.statement(selectDe(kPdf, s)), [&](const QVector<QVariant>& row) {
        if (y + lh > limite) {
            rodape();
            pdf.newPage();
            ++pagina;
            y = 0;
            cabecalhoTabela();
        }
        for (int i = 0; i < cols.size(); ++i)
            p.drawText(QRectF(cols[i].left() + pad, y, cols[i].width() - 2 * pad, lh),
                       kPdf[i].alinhamento | Qt::AlignVCenter, texto(row[i], kPdf[i].tipo, true));
        y += lh;
        return n.mais();
    });
    if (!inteiro || !n.fim()) {
        p.end();
        arq.cancelWriting();
        return false;
    }
    if (s.totais.tickets == 0)
        p.drawText(QRectF(0, y, largura, lh), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Nenhuma entrada no período."));
    rodape();
    if (!p.end()) {
        arq.cancelWriting();
        falhaArquivo(caminho, QStringLiteral("o gerador de PDF falhou."));
    }
    QString motivo;
    if (!confirmaGravacao(arq, &motivo))
        falhaArquivo(caminho, motivo);
    return true;
}

} // namespace tarvona::reports
