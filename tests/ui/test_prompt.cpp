// The prompt service as windows use it: which button Enter presses, the three-way question of a
// window left with unsaved edits, and where file dialogs open.
#include "ui/pagamento.h"
#include "ui/prompt.h"
#include "ui/traducao.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace tarvona;
using ui::Prompt;

class TestPrompt : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

    // Answers the box or dialog that opens next by running `fn` on it.
    static void quandoAbrir(std::function<void(QWidget*)> fn) {
        QTimer::singleShot(0, [fn] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            fn(QApplication::activeModalWidget());
        });
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // The user's settings of this run alone: the same test may run at once elsewhere on the machine.
        QVERIFY(m_config.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        ui::instalaTraducoesQt(*QCoreApplication::instance());
    }
    void init() {
        Prompt::clear();
        Prompt::setTestMode(false);
        QSettings().clear();
    }

    // A real box: Enter presses Não on a question that destroys data, Sim on any other.
    void enterInARealBox_data() {
        QTest::addColumn<bool>("destroi");
        QTest::addColumn<bool>("sim");
        QTest::addRow("a restore: Enter keeps the data") << true << false;
        QTest::addRow("an ordinary question: Enter says Sim") << false << true;
    }
    void enterInARealBox() {
        QFETCH(bool, destroi);
        QFETCH(bool, sim);
        QString padrao;
        quandoAbrir([&padrao](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            padrao = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool resposta = destroi ? Prompt::yesDestroys(QStringLiteral("Restaurar?"))
                                      : Prompt::yes(QStringLiteral("Imprimir?"));
        QCOMPARE(resposta, sim);
        QCOMPARE(padrao, sim ? QStringLiteral("&Sim") : QStringLiteral("&Não"));
        QCOMPARE(Prompt::asked().last().padrao, destroi ? Prompt::Default::No : Prompt::Default::First);
    }

    void saveChangesQuestion_data() {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("resposta");
        QTest::addRow("Enter saves") << int(Qt::Key_Return) << int(Prompt::Answer::Yes);
        QTest::addRow("N (Não) drops the edits") << int(Qt::Key_N) << int(Prompt::Answer::No);
        QTest::addRow("Esc stays in the window") << int(Qt::Key_Escape) << int(Prompt::Answer::Cancel);
    }
    void saveChangesQuestion() {
        QFETCH(int, tecla);
        QFETCH(int, resposta);
        QString texto;
        QStringList botoes;
        quandoAbrir([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            texto = box->text();
            for (QAbstractButton* b : box->buttons())
                botoes << b->text();
            QTest::keyClick(box, Qt::Key(tecla));
        });
        QCOMPARE(int(Prompt::saveChanges(QStringLiteral("Valores"))), resposta);
        QCOMPARE(texto, QStringLiteral("Gravar as alterações de Valores?"));
        botoes.sort();
        QCOMPARE(botoes, QStringList({"&Não", "&Sim", "Cancelar"}));
    }

    // The payment question by keys: cash first, the change shown as typed; P for PIX; a short amount
    // refused with its message, the box kept; Esc gives up.
    void paymentByKeys_data() {
        QTest::addColumn<QString>(
            "teclas"); // typed into the box; '>' Enter, '^' Esc, 'P' and 'D' the method keys
        QTest::addColumn<QString>("trocoVisto");
        QTest::addColumn<int>("metodo"); // -1: given up
        QTest::addColumn<qint64>("recebido");
        QTest::addRow("Enter at once: exact cash")
            << ">"
            << "Troco: R$ 0,00" << int(pagamento::Metodo::Dinheiro) << 1250LL;
        QTest::addRow("100 typed: change of 87,50")
            << "100>"
            << "Troco: R$ 87,50" << int(pagamento::Metodo::Dinheiro) << 10000LL;
        QTest::addRow("P chooses PIX") << "P>"
                                       << "PIX: R$ 12,50" << int(pagamento::Metodo::Pix) << 1250LL;
        QTest::addRow("P then D is cash again")
            << "PD20>"
            << "Troco: R$ 7,50" << int(pagamento::Metodo::Dinheiro) << 2000LL;
        QTest::addRow("Esc gives up") << "50^"
                                      << "Troco: R$ 37,50" << -1 << 0LL;
    }
    void paymentByKeys() {
        QFETCH(QString, teclas);
        QFETCH(QString, trocoVisto);
        QFETCH(int, metodo);
        QFETCH(qint64, recebido);
        QString troco;
        quandoAbrir([&](QWidget* w) {
            auto* dlg = qobject_cast<ui::TFPagamento*>(w);
            QVERIFY(dlg);
            for (const QChar c : teclas) {
                QWidget* alvo = dlg->focusWidget() ? dlg->focusWidget() : dlg;
                if (c == QLatin1Char('>') || c == QLatin1Char('^'))
                    troco = dlg->findChild<QLabel*>("LbTroco")->text();
                if (c == QLatin1Char('>'))
                    QTest::keyClick(alvo, Qt::Key_Return);
                else if (c == QLatin1Char('^'))
                    QTest::keyClick(alvo, Qt::Key_Escape);
                else
                    QTest::keyClicks(alvo, QString(c).toLower());
            }
        });
        const auto p = Prompt::payment(QStringLiteral("Deseja registrar Fechamento?"),
                                       QStringLiteral("Fechamento"), Money::fromCents(1250));
        QCOMPARE(troco, trocoVisto);
        QCOMPARE(p.has_value(), metodo >= 0);
        if (p) {
            QCOMPARE(int(p->metodo), metodo);
            QCOMPARE(p->recebido.cents(), recebido);
            QCOMPARE(p->devido.cents(), 1250);
        }
    }

    void shortPaymentRefused() {
        QString aviso, depois;
        quandoAbrir([&](QWidget* w) {
            auto* dlg = qobject_cast<ui::TFPagamento*>(w);
            QVERIFY(dlg);
            auto* caixa = dlg->findChild<QLineEdit*>("EditRecebido");
            QTest::keyClicks(caixa, "10");
            QTimer::singleShot(0, [&aviso] {
                QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                aviso = box->text();
                box->accept();
            });
            QTest::keyClick(caixa, Qt::Key_Return);
            QTRY_COMPARE(QApplication::activeModalWidget(), dlg);
            depois = caixa->selectedText();
            QTest::keyClicks(caixa, "15");
            QTest::keyClick(caixa, Qt::Key_Return);
        });
        const auto p =
            Prompt::payment(QStringLiteral("Pagar?"), QStringLiteral("Pagamento"), Money::fromCents(1250));
        QVERIFY2(
            aviso.contains(QStringLiteral("O campo Dinheiro tem R$ 10,00, menos que o total de R$ 12,50")),
            qPrintable(aviso));
        QCOMPARE(depois, QStringLiteral("10"));
        QVERIFY(p);
        QCOMPARE(p->recebido.cents(), 1500);
    }

    // Queued Enter gives what the default button would, so window tests can press it too.
    void queuedEnter() {
        Prompt::setTestMode(true);
        Prompt::queueEnter();
        QVERIFY(!Prompt::yesDestroys(QStringLiteral("Excluir?")));
        Prompt::queueEnter();
        QVERIFY(Prompt::yes(QStringLiteral("Imprimir?")));
        Prompt::queueEnter();
        QCOMPARE(Prompt::saveChanges(QStringLiteral("Clientes")), Prompt::Answer::Yes);
    }

    // First in the documents folder; then in the folder last used for that kind of file, each kind
    // its own; back to the documents folder when that folder is gone.
    void folderByKindOfFile() {
        Prompt::setTestMode(true);
        const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QTemporaryDir tmp;
        QVERIFY(QDir().mkpath(tmp.filePath("pdfs")));
        QVERIFY(QDir().mkpath(tmp.filePath("copias")));

        Prompt::queueFile(tmp.filePath("pdfs/dia.pdf"));
        Prompt::saveFile(QStringLiteral("Exportar PDF"), QStringLiteral("pdf"), QStringLiteral("dia.pdf"),
                         {});
        QCOMPARE(Prompt::asked().last().text, QDir(documentos).filePath("dia.pdf"));

        Prompt::queueFile(QString()); // cancelled: remembers nothing
        Prompt::openFile(QStringLiteral("Restaurando Back-up"), QStringLiteral("backup"), {});
        QCOMPARE(Prompt::asked().last().text, documentos);
        Prompt::queueFile(tmp.filePath("copias/a.bck"));
        Prompt::openFile(QStringLiteral("Restaurando Back-up"), QStringLiteral("backup"), {});

        Prompt::queueFile(QString());
        Prompt::saveFile(QStringLiteral("Exportar PDF"), QStringLiteral("pdf"), QStringLiteral("mes.pdf"),
                         {});
        QCOMPARE(Prompt::asked().last().text, tmp.filePath("pdfs/mes.pdf"));
        QCOMPARE(Prompt::pastaDoTipo(QStringLiteral("backup")), tmp.filePath("copias"));
        QCOMPARE(Prompt::pastaDoTipo(QStringLiteral("csv")), documentos);

        QVERIFY(QDir(tmp.filePath("copias")).removeRecursively());
        QCOMPARE(Prompt::pastaDoTipo(QStringLiteral("backup")), documentos);
    }

    // The real dialog opens where the kind's folder is and names folders in Portuguese.
    void realFileDialog() {
        QTemporaryDir tmp;
        QVERIFY(QDir().mkpath(tmp.filePath("copias/antigas")));
        QSettings().setValue("Pastas/backup", tmp.filePath("copias"));
        QString pasta, tipo;
        quandoAbrir([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            pasta = dlg->directory().absolutePath();
            auto* lista = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(lista);
            QAbstractItemModel* m = lista->model();
            QTRY_VERIFY(m->rowCount(lista->rootIndex()) == 1);
            tipo = m->index(0, 2, lista->rootIndex()).data().toString();
            dlg->reject();
        });
        QCOMPARE(Prompt::openFile(QStringLiteral("Restaurando Back-up"), QStringLiteral("backup"),
                                  QStringLiteral("Back-up (*.bck)")),
                 QString());
        QCOMPARE(pasta, tmp.filePath("copias"));
        QCOMPARE(tipo, QStringLiteral("Pasta"));
    }
};

QTEST_MAIN(TestPrompt)
#include "test_prompt.moc"
