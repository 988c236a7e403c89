#pragma once

#include "core/clock.h"
#include "support/ajudantes.h"
#include "support/balcao.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace tarvona::teste {

// A ticket row: the columns given override a parked private hourly ticket of 14/12/2026 08:00.
// Values are SQL literals.
inline QString ticket(int n, const QMap<QString, QString>& cols = {}) {
    QMap<QString, QString> v{{"ENTRADAN", QString::number(n)},
                             {"PLACA", QStringLiteral("'AAA%1'").arg(n, 4, 10, QLatin1Char('0'))},
                             {"VEICULO", "'GOL'"},
                             {"TIPO", "'P'"},
                             {"ESPECIE", "'H'"},
                             {"CONVENIO", "'Particular'"},
                             {"DATAENTRADA", "'2026-12-14'"},
                             {"HORAENTRADA", "'08:00:00'"}};
    for (auto it = cols.cbegin(); it != cols.cend(); ++it)
        v[it.key()] = it.value();
    return QStringLiteral("INSERT INTO TBSERVICO (%1) VALUES (%2)")
        .arg(v.keys().join(", "), v.values().join(", "));
}

// A closed ticket: entry and exit on the days given (yyyy-mm-dd).
inline QString fechado(int n, const QString& entrada, const QString& saida,
                       QMap<QString, QString> cols = {}) {
    cols.insert("DATAENTRADA", QLatin1Char('\'') + entrada + QLatin1Char('\''));
    if (!cols.contains("DATASAIDA"))
        cols.insert("DATASAIDA", QLatin1Char('\'') + saida + QLatin1Char('\''));
    if (!cols.contains("HORASAIDA"))
        cols.insert("HORASAIDA", "'10:00:00'");
    return ticket(n, cols);
}

inline QString exclusao(int codigo, const QString& dia, const QString& motivo,
                        const QString& placa = QStringLiteral("XYZ1234")) {
    // The deleted entry's number differs from the row's own code.
    return QStringLiteral(
               "INSERT INTO TBEXCLUSOES (CODIGO, ENTRADAN, DATAEXCLUSAO, HORAEXCLUSAO, JUSTIFICATIVA, "
               "VALOR, VEICULO, PLACA) "
               "VALUES (%1, %2, '%3', '11:30:00', '%4', 12.50, 'UNO', '%5')")
        .arg(codigo)
        .arg(codigo + 100)
        .arg(dia, motivo, placa);
}

// The program started on a fresh copy of an empty database holding the rows given, its desk shown.
class Programa {
public:
    QTemporaryDir dir;
    QString modelo;
    int n = 0;
    std::unique_ptr<data::TModulo> m;
    std::unique_ptr<Servicos> servicos;
    std::unique_ptr<app::TFrmPrincipal> principal;
    desk::TFLancamento* balcao = nullptr;

    void prepara() {
        ui::Prompt::setTestMode(true);
        // Dates must not depend on the zone: run under one with daylight saving.
        qputenv("TZ", "America/Sao_Paulo");
        modelo = criaModelo(dir.filePath(QStringLiteral("modelo")));
    }
    bool abre(const QStringList& linhas) {
        const QString pasta = dir.filePath(QString::number(++n));
        balcao =
            abreBalcao(modelo, pasta, linhas, QStringLiteral("file:") + QDir(pasta).filePath("cupons.txt"), m,
                       servicos, principal);
        return balcao != nullptr;
    }
    void fecha() {
        principal.reset(); // takes the desk with it
        balcao = nullptr;
        servicos.reset();
        m.reset();
    }
    QString pasta() const { return dir.filePath(QString::number(n)); }
};

// The numbers in `coluna` of every row the dataset lists, in ascending order.
inline QList<int> listados(data::Table& t, const QString& coluna) {
    QList<int> out;
    for (t.first(); !t.eof(); t.next())
        out << static_cast<int>(t.integer(coluna));
    std::sort(out.begin(), out.end());
    return out;
}

// Runs `dentro` once the modal window that `abre` opens is up, then closes that window.
inline void comModal(const std::function<void()>& abre, const std::function<void(QDialog&)>& dentro) {
    bool visto = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        visto = true;
        dentro(*d);
        d->close();
    });
    abre();
    QVERIFY2(visto, "nenhuma janela modal abriu");
}

} // namespace tarvona::teste
