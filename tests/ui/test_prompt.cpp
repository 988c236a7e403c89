// The prompt service as windows use it: which button Enter presses, the three-way question of a
// window left with unsaved edits, and where file dialogs open.
#include "ui/prompt.h"
#include "ui/traducao.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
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
        ui::instalaTraducoesQt(*QCoreApplication::instance());
    }
    void init() {
        Prompt::clear();
        Prompt::setTestMode(false);
        QSettings().clear();
    }

    // A real box: Enter presses Não on a question that destroys data, Sim on any other.
    void enterNaCaixa_data() {
        QTest::addColumn<bool>("destroi");
        QTest::addColumn<bool>("sim");
        QTest::addRow("a restore: Enter keeps the data") << true << false;
        QTest::addRow("an ordinary question: Enter says Sim") << false << true;
    }
    void enterNaCaixa() {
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

    // Queued Enter gives what the default button would, so window tests can press it too.
    void enterEnfileirado() {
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
    void dialogoReal() {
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
