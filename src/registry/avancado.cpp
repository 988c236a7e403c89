#include "registry/avancado.h"

#include "backup/archive.h"
#include "backup/automatico.h"
#include "data/database.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "data/senha.h"
#include "export/destino.h"
#include "pixapi/ajustes.h"
#include "ui/guard.h"
#include "ui/prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace tarvona::registry {
namespace {

const char kVornex[] = "Vornex";
const char kBackup[] = "Backup";
const char kBanco[] = "Banco";
const char kSegredoPix[] = "SegredoPix"; // not a tarv.ini key: the secret is kept apart

// The client gives up on a silent server after three minutes anyway.
constexpr int kConexaoMaxima = 300;
// Taken from a default-constructed ConnectionSettings, so the hint, the refusal and the summary
// follow that struct if its default changes.
const int kConexaoPadrao = data::ConnectionSettings{}.connectTimeout;
constexpr int kPortaPadrao = 445; // smbclient's own when none is given
constexpr int kUsuarioMaximo = 63;
constexpr int kSenhaMaxima = 255;

// Empty counts as "not set"; otherwise a whole number within the bounds.
bool inteiroOuVazio(const QString& texto, qint64 minimo, qint64 maximo) {
    if (texto.isEmpty())
        return true;
    // Text that is not a number, or too long for 64 bits, clears `ok` and is refused instead of
    // passing as 0. With the bounds 1 to 65535, "0" and "65536" convert but fail the comparison.
    bool ok = false;
    const qint64 n = texto.toLongLong(&ok);
    return ok && n >= minimo && n <= maximo;
}

// Serves the closing summary: the default is put into words there while the stored value stays
// empty.
QString ou(const QString& v, const QString& padrao) {
    return v.isEmpty() ? padrao : v;
}

// Builds a folder that may not be there yet; empty when it exists now.
QString criaPasta(const QString& caminho) {
    // Something at that path that is not a folder gets its own message, since mkpath could report
    // no more than failure. mkpath also creates missing parents and succeeds when the folder is
    // already there.
    const QFileInfo info(caminho);
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 já existe e não é uma pasta.").arg(caminho);
    if (!QDir().mkpath(caminho))
        return QStringLiteral("a pasta %1 não existe e não pôde ser criada.").arg(caminho);
    return {};
}

} // namespace

AbaAvancado::AbaAvancado(Servicos& servicos, QWidget* parent) : QWidget(parent), m_servicos(servicos) {
    auto* lay = new QVBoxLayout(this);
    // Two columns: the PIX group beside the others keeps the tab within 768 lines.
    auto* colunas = new QHBoxLayout;
    lay->addLayout(colunas);
    auto* esquerda = new QVBoxLayout;
    colunas->addLayout(esquerda, 1);

    auto* entrega = new QGroupBox(QStringLiteral("Entrega ao Caixa Vornex (vale já)"), this);
    entrega->setObjectName(QStringLiteral("GrupoEntrega"));
    auto* e = new QFormLayout(entrega);
    e->addRow(QStringLiteral("Arquivo de &credenciais"),
              campo("edt_Credenciais", kVornex, "CaixaVornexCredenciais",
                    QStringLiteral("Arquivo de credenciais"),
                    QStringLiteral("do smbclient, só deste usuário (chmod 600); vazio: sem senha")));
    e->addRow(QStringLiteral("&Porta do compartilhamento"),
              campo("edt_PortaVornex", kVornex, "CaixaVornexPorta",
                    QStringLiteral("Porta do compartilhamento"),
                    QStringLiteral("1 a 65535; vazio: a porta padrão (%1)").arg(kPortaPadrao)));
    e->addRow(QStringLiteral("&Limite de tempo (segundos)"),
              campo("edt_LimiteVornex", kVornex, "CaixaVornexLimite", QStringLiteral("Limite de tempo"),
                    QStringLiteral("1 a %1 por etapa; vazio: %2")
                        .arg(exportacao::kLimiteMaximo)
                        .arg(exportacao::kLimitePadrao)));
    e->addRow(QStringLiteral("Pasta l&ocal"),
              campo("edt_PastaVornex", kVornex, "CaixaVornexPasta", QStringLiteral("Pasta local"),
                    QStringLiteral("entrega numa pasta deste computador; vazio: no compartilhamento")));
    esquerda->addWidget(entrega);

    auto* backup = new QGroupBox(QStringLiteral("Backup (vale já)"), this);
    backup->setObjectName(QStringLiteral("GrupoBackup"));
    auto* b = new QFormLayout(backup);
    b->addRow(QStringLiteral("Pas&ta do backup"),
              campo("edt_PastaBackup", kBackup, "Pasta", QStringLiteral("Pasta do backup"),
                    QStringLiteral("caminho completo; vazio: a pasta acima da pasta de dados")));
    b->addRow(QStringLiteral("Tamanho do &volume (bytes)"),
              campo("edt_TamanhoVolume", kBackup, "TamanhoVolume", QStringLiteral("Tamanho do volume"),
                    QStringLiteral("%1 ou mais; vazio ou 0: um arquivo só").arg(archive::kMinVolumeSize)));
    b->addRow(QStringLiteral("Back-ups noturnos &mantidos"),
              campo("edt_ManterBackup", kBackup, "Manter", QStringLiteral("Back-ups noturnos mantidos"),
                    QStringLiteral("1 a %1 (tarvona-backup.timer); vazio: %2")
                        .arg(backup::kMaxManter)
                        .arg(backup::kManterPadrao)));
    esquerda->addWidget(backup);

    auto* banco = new QGroupBox(QStringLiteral("Banco de dados (vale no próximo início do programa)"), this);
    banco->setObjectName(QStringLiteral("GrupoBanco"));
    auto* d = new QFormLayout(banco);
    d->addRow(
        QStringLiteral("Caminho do &banco"),
        campo("edt_CaminhoBanco", kBanco, "Caminho", QStringLiteral("Caminho do banco"),
              QStringLiteral("servidor:/pasta/DbTarvona.fdb ou /pasta/DbTarvona.fdb; vazio: o da pasta de "
                             "dados")));
    d->addRow(QStringLiteral("&Usuário"), campo("edt_UsuarioBanco", kBanco, "Usuario",
                                                QStringLiteral("Usuário"), QStringLiteral("vazio: SYSDBA")));
    m_senha = new QLineEdit(banco);
    m_senha->setObjectName(QStringLiteral("edt_SenhaBanco"));
    m_senha->setEchoMode(QLineEdit::Password);
    d->addRow(QStringLiteral("Se&nha"), m_senha);
    d->addRow(QStringLiteral("Tempo de cone&xão (segundos)"),
              campo("edt_TempoConexao", kBanco, "TempoConexao", QStringLiteral("Tempo de conexão"),
                    QStringLiteral("1 a %1; vazio: %2").arg(kConexaoMaxima).arg(kConexaoPadrao)));
    esquerda->addWidget(banco);
    esquerda->addStretch();

    const QString pix = pixapi::kSecao;
    const QByteArray secaoPix = pix.toLatin1();
    auto* grupoPix =
        new QGroupBox(QStringLiteral("PIX confirmado pela instituição (vale no próximo início)"), this);
    grupoPix->setObjectName(QStringLiteral("GrupoPixApi"));
    auto* p = new QFormLayout(grupoPix);
    p->setRowWrapPolicy(QFormLayout::WrapAllRows);
    p->addRow(QStringLiteral("Endereço da &API PIX"),
              campo("edt_PixEndereco", secaoPix.constData(), pixapi::kEndereco,
                    QStringLiteral("Endereço da API PIX"),
                    QStringLiteral("https://…/v2; vazio: só o código PIX estático")));
    p->addRow(QStringLiteral("Endereço do to&ken"),
              campo("edt_PixToken", secaoPix.constData(), pixapi::kEnderecoToken,
                    QStringLiteral("Endereço do token"), QStringLiteral("https://…/oauth/token")));
    p->addRow(QStringLiteral("Client I&D"),
              campo("edt_PixClienteId", secaoPix.constData(), pixapi::kClienteId, QStringLiteral("Client ID"),
                    QStringLiteral("dado pela instituição")));
    m_segredoPix = new QLineEdit(grupoPix);
    m_segredoPix->setObjectName(QStringLiteral("edt_PixSegredo"));
    m_segredoPix->setEchoMode(QLineEdit::Password);
    p->addRow(QStringLiteral("Client s&ecret"), m_segredoPix);
    p->addRow(QStringLiteral("Certi&ficado do cliente (PEM)"),
              campo("edt_PixCertificado", secaoPix.constData(), pixapi::kCertificado,
                    QStringLiteral("Certificado do cliente"),
                    QStringLiteral("arquivo; relativo à pasta de dados")));
    p->addRow(QStringLiteral("C&have do certificado (PEM)"),
              campo("edt_PixChaveCertificado", secaoPix.constData(), pixapi::kChaveCertificado,
                    QStringLiteral("Chave do certificado"),
                    QStringLiteral("arquivo sem senha, só deste usuário")));
    p->addRow(QStringLiteral("Autoridade certificadora (CA, PEM)"),
              campo("edt_PixCa", secaoPix.constData(), pixapi::kCa,
                    QStringLiteral("Certificados da autoridade (CA)"),
                    QStringLiteral("vazio: as autoridades do sistema")));
    p->addRow(QStringLiteral("Validade da cob&rança (segundos)"),
              campo("edt_PixValidade", secaoPix.constData(), pixapi::kValidade,
                    QStringLiteral("Validade da cobrança"), QStringLiteral("60 a 86400; vazio: 600")));
    p->addRow(QStringLiteral("&Intervalo de consulta (segundos)"),
              campo("edt_PixIntervalo", secaoPix.constData(), pixapi::kIntervalo,
                    QStringLiteral("Intervalo de consulta"), QStringLiteral("1 a 60; vazio: 2")));
    colunas->addWidget(grupoPix, 1);
    lay->addStretch();

    auto* gravar = new QPushButton(QStringLiteral("&Gravar"), this);
    gravar->setObjectName(QStringLiteral("btnGravarAvancado"));
    gravar->setAutoDefault(false);
    connect(gravar, &QPushButton::clicked, this, [this] { ui::guarded([this] { grava(); }); });
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("btnSairAvancado"));
    sair->setAutoDefault(false);
    connect(sair, &QPushButton::clicked, this, [this] { window()->close(); });
    auto* pe = new QHBoxLayout;
    pe->addStretch();
    pe->addWidget(gravar);
    pe->addWidget(sair);
    lay->addLayout(pe);
}

// Creates the editor and registers it in m_campos, which is all a new setting needs to be shown
// and saved; a rule for its value goes in valida. The tab is the first parent, and adding the row
// to a group's form layout moves the editor into that group.
QLineEdit* AbaAvancado::campo(const char* nome, const char* secao, const char* chave, const QString& rotulo,
                              const QString& dica) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(nome));
    e->setPlaceholderText(dica);
    e->setToolTip(dica);
    m_campos << Campo{e, QLatin1String(secao), QLatin1String(chave), rotulo};
    return e;
}

// Looks up by key without the section, so a key must not be used in two groups. A key that has no
// editor gives empty text, which the checks read as "not set".
QString AbaAvancado::valor(const char* chave) const {
    for (const Campo& c : m_campos)
        if (c.chave == QLatin1String(chave))
            return c.edit->text().trimmed();
    return {};
}

void AbaAvancado::recusa(const char* chave, const QString& texto) {
    QLineEdit* editor = m_senha;
    QString rotulo = QStringLiteral("Senha");
    if (QLatin1String(chave) == QLatin1String(kSegredoPix)) {
        editor = m_segredoPix;
        rotulo = QStringLiteral("Client secret");
    }
    for (const Campo& c : m_campos)
        if (c.chave == QLatin1String(chave)) {
            editor = c.edit;
            rotulo = c.rotulo;
        }
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    ui::refuse(rotulo + QStringLiteral(": ") + texto);
}

void AbaAvancado::mostra() {
    const data::IniFile ini(data::iniPath(m_servicos.dataDir()));
    for (const Campo& c : std::as_const(m_campos))
        c.edit->setText(ini.read(c.secao, c.chave).trimmed());
    const data::StoredPassword s = data::storedPassword(m_servicos.dataDir());
    m_senha->clear();
    m_senha->setPlaceholderText(!s.problem.isEmpty()
                                    ? QStringLiteral("(a senha gravada não pôde ser lida — digite-a "
                                                     "de novo)")
                                : s.stored ? QStringLiteral("(senha gravada — digite para trocar)")
                                           : QStringLiteral("(sem senha gravada — digite para gravar)"));
    const data::StoredPassword pix = data::storedSecret(m_servicos.dataDir(), pixapi::segredo());
    m_segredoPix->clear();
    m_segredoPix->setPlaceholderText(!pix.problem.isEmpty()
                                         ? QStringLiteral("(o gravado não pôde ser lido — digite-o)")
                                     : pix.stored ? QStringLiteral("(gravado — digite para trocar)")
                                                  : QStringLiteral("(nenhum gravado)"));
}

void AbaAvancado::valida() {
    for (const Campo& c : std::as_const(m_campos))
        if (exportacao::temControle(c.edit->text()))
            recusa(c.chave.toLatin1().constData(), QStringLiteral("o texto tem caracteres de controle."));
    if (exportacao::temControle(m_senha->text()))
        recusa("", QStringLiteral("o texto tem caracteres de controle."));
    if (exportacao::temControle(m_segredoPix->text()))
        recusa(kSegredoPix, QStringLiteral("o texto tem caracteres de controle."));

    const QString dir = m_servicos.dataDir();
    if (const QString cred = valor("CaixaVornexCredenciais"); !cred.isEmpty()) {
        const QString arquivo = exportacao::noDados(dir, cred);
        switch (exportacao::confereCredenciais(arquivo)) {
        case exportacao::Credenciais::Ausente:
            recusa(
                "CaixaVornexCredenciais",
                QStringLiteral("o arquivo %1 não existe.\nCrie o arquivo de credenciais do smbclient (linhas "
                               "username = ..., password = ...) ou deixe o campo vazio.")
                    .arg(arquivo));
        case exportacao::Credenciais::Aberto:
            recusa("CaixaVornexCredenciais",
                   QStringLiteral(
                       "o arquivo %1 guarda uma senha e deve pertencer a este usuário e ser legível só "
                       "por ele (chmod 600 %1).")
                       .arg(arquivo));
        case exportacao::Credenciais::Ok:
            break;
        }
    }
    if (!inteiroOuVazio(valor("CaixaVornexPorta"), 1, 65535))
        recusa("CaixaVornexPorta",
               QStringLiteral("\"%1\" não é uma porta. Digite um número de 1 a 65535, ou deixe "
                              "vazio para a porta padrão (%2).")
                   .arg(valor("CaixaVornexPorta"))
                   .arg(kPortaPadrao));
    if (!inteiroOuVazio(valor("CaixaVornexLimite"), 1, exportacao::kLimiteMaximo))
        recusa("CaixaVornexLimite",
               QStringLiteral("\"%1\" não vale. Digite os segundos de 1 a %2, ou deixe vazio "
                              "para %3.")
                   .arg(valor("CaixaVornexLimite"))
                   .arg(exportacao::kLimiteMaximo)
                   .arg(exportacao::kLimitePadrao));
    if (const QString pasta = valor("Pasta"); !pasta.isEmpty() && !QDir::isAbsolutePath(pasta))
        recusa("Pasta",
               QStringLiteral("digite o caminho completo da pasta (por exemplo /home/caixa/backup), não "
                              "\"%1\".")
                   .arg(pasta));
    if (const QString t = valor("TamanhoVolume");
        !inteiroOuVazio(t, 0, std::numeric_limits<qint32>::max()) ||
        (!t.isEmpty() && t.toLongLong() > 0 && t.toLongLong() < archive::kMinVolumeSize))
        recusa("TamanhoVolume",
               QStringLiteral("\"%1\" não vale. Digite o tamanho de cada volume em bytes, de %2 a "
                              "%3, ou 0 para um arquivo só.")
                   .arg(t)
                   .arg(archive::kMinVolumeSize)
                   .arg(std::numeric_limits<qint32>::max()));
    if (!inteiroOuVazio(valor("Manter"), 1, backup::kMaxManter))
        recusa("Manter",
               QStringLiteral("\"%1\" não vale. Digite quantos back-ups noturnos guardar, de 1 a %2, ou "
                              "deixe vazio para %3.")
                   .arg(valor("Manter"))
                   .arg(backup::kMaxManter)
                   .arg(backup::kManterPadrao));
    if (const QString caminho = valor("Caminho"); !caminho.isEmpty() && !data::isServerPath(caminho)) {
        if (!QDir::isAbsolutePath(caminho) || caminho.indexOf(QLatin1Char(':')) > 1)
            recusa("Caminho",
                   QStringLiteral("\"%1\" não é um caminho completo de arquivo (/pasta/DbTarvona.fdb) nem "
                                  "de um servidor (servidor:/pasta/DbTarvona.fdb).")
                       .arg(caminho));
        if (!QFileInfo(caminho).isFile())
            recusa("Caminho",
                   QStringLiteral("o arquivo %1 não existe. Um banco indicado aqui precisa existir; "
                                  "deixe vazio para o banco da pasta de dados.")
                       .arg(caminho));
    }
    if (valor("Usuario").size() > kUsuarioMaximo)
        recusa("Usuario", QStringLiteral("no máximo %1 caracteres.").arg(kUsuarioMaximo));
    if (m_senha->text().size() > kSenhaMaxima)
        recusa("", QStringLiteral("no máximo %1 caracteres.").arg(kSenhaMaxima));
    if (!inteiroOuVazio(valor("TempoConexao"), 1, kConexaoMaxima))
        recusa("TempoConexao",
               QStringLiteral("\"%1\" não vale. Digite os segundos de 1 a %2, ou deixe vazio para "
                              "%3.")
                   .arg(valor("TempoConexao"))
                   .arg(kConexaoMaxima)
                   .arg(kConexaoPadrao));
}

// The institution's settings as the client will take them: the same checks, the files read.
void AbaAvancado::validaPix() {
    if (valor(pixapi::kEndereco).isEmpty())
        return;
    const QString dir = m_servicos.dataDir();
    const QString segredo = !m_segredoPix->text().isEmpty()
                                ? m_segredoPix->text()
                                : data::storedSecret(dir, pixapi::segredo()).password;
    const pixapi::Configuracao c = pixapi::configuracaoDe(
        dir, valor(pixapi::kEndereco), valor(pixapi::kEnderecoToken), valor(pixapi::kClienteId), segredo,
        valor(pixapi::kCertificado), valor(pixapi::kChaveCertificado), valor(pixapi::kCa),
        valor(pixapi::kValidade), valor(pixapi::kIntervalo));
    const QString erro = pixapi::erroConfiguracao(c);
    if (erro.isEmpty())
        return;
    // The message names its field; the editor of that field takes the focus.
    const struct {
        const char* palavra;
        const char* chave;
    } campos[] = {{"API PIX", pixapi::kEndereco},
                  {"token", pixapi::kEnderecoToken},
                  {"Client ID", pixapi::kClienteId},
                  {"Client secret", kSegredoPix},
                  {"Validade", pixapi::kValidade},
                  {"Intervalo", pixapi::kIntervalo},
                  {"Chave do certificado", pixapi::kChaveCertificado},
                  {"Certificado do cliente", pixapi::kCertificado},
                  {"(CA)", pixapi::kCa}};
    const char* chave = pixapi::kEndereco;
    for (const auto& c : campos)
        if (erro.contains(QLatin1String(c.palavra))) {
            chave = c.chave;
            break;
        }
    editorDe(chave)->setFocus(Qt::OtherFocusReason);
    editorDe(chave)->selectAll();
    ui::refuse(erro);
}

QLineEdit* AbaAvancado::editorDe(const char* chave) const {
    if (QLatin1String(chave) == QLatin1String(kSegredoPix))
        return m_segredoPix;
    for (const Campo& c : m_campos)
        if (c.chave == QLatin1String(chave))
            return c.edit;
    return m_senha;
}

// Only once everything else is sound: a refused save leaves no folder behind.
void AbaAvancado::criaPastas() {
    const QString dir = m_servicos.dataDir();
    if (const QString p = valor("CaixaVornexPasta"); !p.isEmpty())
        if (const QString erro = criaPasta(exportacao::noDados(dir, p)); !erro.isEmpty())
            recusa("CaixaVornexPasta", erro);
    // valida has already required an absolute path here, so it goes to criaPasta as it is, unlike
    // the delivery folder, which passes through noDados.
    if (const QString p = valor("Pasta"); !p.isEmpty())
        if (const QString erro = criaPasta(p); !erro.isEmpty())
            recusa("Pasta", erro);
}

void AbaAvancado::grava() {
    valida();
    validaPix();
    criaPastas();
    const QString dir = m_servicos.dataDir();
    data::IniFile ini(data::iniPath(dir));
    // A key not there and left empty stays out of the file.
    for (const Campo& c : std::as_const(m_campos)) {
        const QString novo = c.edit->text().trimmed();
        if (ini.read(c.secao, c.chave).trimmed() != novo)
            ini.write(c.secao, c.chave, novo);
    }
    QString senha;
    const QString clara = ini.read(QLatin1String(kBanco), QStringLiteral("Senha"));
    const data::StoredPassword antes = data::storedPassword(dir);
    if (!m_senha->text().isEmpty()) {
        data::storePassword(dir, m_senha->text());
        m_senha->clear();
        senha = QStringLiteral("trocada (guardada cifrada)");
    } else if (!clara.isEmpty() && antes.password == clara) {
        // An older file's clear password is taken out of tarv.ini on the first save here.
        data::storePassword(dir, clara);
        senha = QStringLiteral("mantida, agora cifrada (a linha Senha= em claro saiu do tarv.ini)");
    } else if (!clara.isEmpty()) {
        // Left by an older version beside the one in use: not needed, not kept.
        ini.remove(QLatin1String(kBanco), QStringLiteral("Senha"));
        senha = QStringLiteral("mantida (a linha Senha= em claro, sem uso, saiu do tarv.ini)");
    } else {
        senha = !antes.problem.isEmpty() ? QStringLiteral("a gravada não pôde ser lida, digite-a de novo")
                : antes.stored           ? QStringLiteral("mantida")
                                         : QStringLiteral("nenhuma");
    }
    QString pix;
    if (!m_segredoPix->text().isEmpty()) {
        data::storeSecret(dir, pixapi::segredo(), m_segredoPix->text());
        m_segredoPix->clear();
    }
    // Said only when set up: without it the tab's message stays as it was.
    if (!valor(pixapi::kEndereco).isEmpty())
        pix = QStringLiteral(
                  "\nPIX confirmado pela instituição, vale no próximo início do programa: %1, Client ID "
                  "%2, segredo guardado cifrado.")
                  .arg(valor(pixapi::kEndereco), valor(pixapi::kClienteId));
    mostra();
    // The delivery settings are read from the workstation's settings at each export.
    m_servicos.carregaEstacao();

    const qint64 volume = valor("TamanhoVolume").toLongLong();
    QString texto =
        QStringLiteral(
            "Gravados no tarv.ini:\nEntrega ao Caixa Vornex, já em uso: credenciais %1, porta %2, "
            "limite de tempo %3 s, pasta local %4\nBackup, já em uso: pasta %5, %6, os %10 últimos "
            "back-ups noturnos\nBanco de dados, "
            "vale no próximo início do programa: caminho %7, usuário %8, tempo de conexão %9 s, ")
            .arg(ou(valor("CaixaVornexCredenciais"), QStringLiteral("(nenhum)")),
                 ou(valor("CaixaVornexPorta"), QStringLiteral("padrão (%1)").arg(kPortaPadrao)),
                 ou(valor("CaixaVornexLimite"), QString::number(exportacao::kLimitePadrao)),
                 ou(valor("CaixaVornexPasta"), QStringLiteral("(nenhuma: entrega no compartilhamento)")),
                 ou(valor("Pasta"), QStringLiteral("(a pasta acima da pasta de dados)")),
                 volume > 0 ? QStringLiteral("volumes de %1 bytes").arg(volume)
                            : QStringLiteral("um arquivo só"),
                 ou(valor("Caminho"), QStringLiteral("(o banco da pasta de dados)")),
                 ou(valor("Usuario"), QStringLiteral("SYSDBA")),
                 ou(valor("TempoConexao"), QString::number(kConexaoPadrao)))
            .arg(ou(valor("Manter"), QString::number(backup::kManterPadrao))) +
        QStringLiteral("senha %1.").arg(senha) + pix;
    if (!qEnvironmentVariableIsEmpty("TARVONA_DB_PASSWORD"))
        texto += QStringLiteral(
            "\nNeste computador a senha do banco vem de TARVONA_DB_PASSWORD; a gravada só vale "
            "sem ela.");
    ui::Prompt::info(texto);
}

} // namespace tarvona::registry
