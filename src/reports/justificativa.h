#pragma once

#include "services/servicos.h"

#include <QDialog>

class QDateEdit;

namespace tarvona::reports {

// The deletion log: every deleted ticket with the reason typed, narrowed to days of deletion.
class TFJustificativa : public QDialog {
    Q_OBJECT
public:
    explicit TFJustificativa(Servicos& servicos, QWidget* parent = nullptr);

    void Button1Click(); // the days chosen (also when either calendar closes)
    void Button2Click(); // every row

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    data::Table& m_exclusoes;
    QDateEdit *Data1, *Data2;
    QList<QObject*> m_calendarios;
};

} // namespace tarvona::reports
