#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace tarvona::desk {

// A barcode scanner on the desk: digits and Enter in a quick burst, wherever the focus is. The
// digits go to the exit-number box followed by Enter, as F1, the number and Enter do.
//
// A burst is told apart by the times the keys carry: at least kMinDigitos digits, each within
// kIntervaloMs of the one before, and Enter as quickly after them. Digits are held back while they
// may still be a burst and handed on, in order, to where they were typed as soon as they cannot be
// (a slower key, any other key, or a pause). Keys without a time (sent by the program
// itself) and auto-repeated keys are never part of a burst.
class LeitorCodigo : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinDigitos = 4;
    static constexpr int kIntervaloMs = 35;

    LeitorCodigo(QWidget* janela, QLineEdit* numSaida);
    ~LeitorCodigo() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tecla {
        QPointer<QObject> destino;
        int key;
        Qt::KeyboardModifiers modificadores;
        QString texto;
        quint64 instante;
    };
    bool tecla(QObject* destino, QKeyEvent* k);
    void solta();
    void lido(const QString& digitos);
    void envia(QObject* destino, int key, Qt::KeyboardModifiers mod, const QString& texto, quint64 instante);

    QWidget* m_janela;
    QPointer<QLineEdit> m_numSaida;
    QVector<Tecla> m_retidas;
    QTimer m_prazo;
    bool m_reenviando = false;
};

} // namespace tarvona::desk
