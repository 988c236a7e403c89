#include "desk/dialogoimp.h"

#include "data/colunas.h"
#include "desk/lancamento.h"
#include "ui/guard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvona::desk {

TFDialogoImp::TFDialogoImp(TFLancamento& desk, const QByteArray& codigoPix)
    : QDialog(&desk), m_desk(desk), m_codigoPix(codigoPix) {
    setObjectName(QStringLiteral("FDialogoImp"));
    setWindowTitle(QStringLiteral("Deseja Imprimir Recibo?"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* lay = new QVBoxLayout(this);
    auto destaque = [this](const char* nome, const char* cor) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(nome));
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(QLatin1String(cor)));
        return l;
    };
    Label1 = destaque("Label1", "blue");
    Label3 = destaque("Label3", "blue");
    Label2 = destaque("Label2", "black");
    // The payment is recorded before this dialog: only the paper is the choice here.
    Label2->setText(QStringLiteral("O recebimento já foi registrado; escolha se o recibo será impresso"));
    lay->addWidget(Label1);
    lay->addWidget(Label3);
    lay->addWidget(Label2);

    auto* grupo = new QGroupBox(QStringLiteral("Selecione a mensagem de rodapé da impressão"), this);
    auto* layGrupo = new QVBoxLayout(grupo);
    data::Table& valores = *desk.modulo().TBValores;
    const bool aberta = valores.active();
    QStringList comentarios;
    ui::guarded([&] {
        if (!aberta)
            valores.open();
        for (const char* c : {"COMENTARIO1", "COMENTARIO2", "COMENTARIO3"})
            comentarios << valores.text(QLatin1String(c));
        if (!aberta)
            valores.close();
    });
    comentarios.resize(3);
    QRadioButton** opcoes[] = {&RbMensagem1, &RbMensagem2, &RbMensagem3};
    for (int i = 0; i < 3; ++i) {
        *opcoes[i] = new QRadioButton(comentarios[i], grupo);
        (*opcoes[i])->setObjectName(QStringLiteral("RbMensagem%1").arg(i + 1));
        layGrupo->addWidget(*opcoes[i]);
    }
    RbMensagem1->setChecked(true);
    lay->addWidget(grupo);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    Button2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("&Imprimir..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    botoes->addWidget(Button2);
    botoes->addWidget(Button1);
    lay->addLayout(botoes);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    setFixedSize(sizeHint());
}

void TFDialogoImp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const data::Table& servico = *m_desk.modulo().TBServico;
    Label1->setText(QStringLiteral("Entrada Nº ") + servico.text(data::col::ENTRADAN));
    Label3->setText(QStringLiteral("Placa:     ") + servico.text(data::col::PLACA));
}

QString TFDialogoImp::mensagemEscolhida() const {
    // The button's text is the comment itself. When it is empty, ImprimeCupomSaida falls back to
    // the comments of the settings row.
    for (QRadioButton* r : {RbMensagem1, RbMensagem2, RbMensagem3})
        if (r->isChecked())
            return r->text();
    return {};
}

void TFDialogoImp::Button1Click() {
    // The comment the attendant picked is the one printed.
    ui::guarded([this] { m_desk.ImprimeCupomSaida(mensagemEscolhida(), m_codigoPix); });
    accept();
}

void TFDialogoImp::Button2Click() {
    // Drops the single-ticket filter the desk set before opening the dialog. The window's close
    // button does not pass through here; the desk's own scope guard restores the list in that
    // case.
    ui::guarded([this] { m_desk.modulo().TBServico->setFiltered(false); });
    reject();
}

} // namespace tarvona::desk
