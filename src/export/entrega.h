#pragma once

#include <QString>

namespace tarvona::exportacao {

// Where the pick-up file goes: a share of the point-of-sale computer, reached with smbclient (no mount,
// no root), or a local folder (a share the owner mounted, or a folder the point-of-sale computer reads).
struct Destino {
    // The share //nome/drive, the folder inside it ("MOV\RECEP"; empty: the share's root).
    QString nome, drive, caminho;
    int porta = 0;       // 0: the standard port
    QString credenciais; // smbclient authentication file; empty: no password
    int limiteMs = 5000; // bound on each smbclient run
    QString smbclient = QStringLiteral("smbclient");

    // A local folder; when set, the share is not used. It is never created here.
    QString pasta;
    // Mount points the owner declared, and what is mounted now: a declared mount point with nothing
    // mounted on it is refused rather than filled on the local disk.
    QString fstab = QStringLiteral("/etc/fstab");
    QString montagens = QStringLiteral("/proc/self/mounts");
};

// What became of a pick-up file. A failure can leave it unknown (a lost reply, no answer in time): then
// the pick-up folder is looked at before anything is decided, and only a look that fails leaves it so.
enum class Estado { Entregue, NaoEntregue, Incerto };

struct Resultado {
    Estado estado = Estado::NaoEntregue;
    // Why it failed, in Portuguese, for the message box and the status bar. Also set when the file
    // was found delivered after a failure: what failed.
    QString detalhe;
    bool ok() const { return estado == Estado::Entregue; }
};

// Copies the complete local file `arquivo` into the pick-up folder as `nome`: written under a temporary
// name and renamed once complete, so the point-of-sale system never reads half a file; a pick-up file
// already there is never replaced. After a failure the temporary file is removed and the folder is
// looked at (see confere): a rename whose reply was lost is found delivered.
Resultado entrega(const QString& arquivo, const QString& nome, const Destino& destino);

// Whether the pick-up file `nome` of sale `entrada` is in the pick-up folder: there (and carrying that
// sale) is Entregue; otherwise its temporary file is removed and it is NaoEntregue (detalhe says when
// another file holds the name); Incerto when the folder cannot be read or the temporary file stays.
Resultado confere(const QString& nome, qint64 entrada, const Destino& destino);

// The declared mount point (fstab) holding `pasta` with nothing mounted on it; empty when none.
QString montagemAusente(const QString& pasta, const QString& fstab, const QString& montagens);

// Renames without ever replacing `para`; false (with errno's text in `erro`) when it exists or fails.
bool renomeiaSemSubstituir(const QString& de, const QString& para, QString& erro);

} // namespace tarvona::exportacao
