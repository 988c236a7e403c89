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

struct Resultado {
    bool ok = false;
    QString detalhe; // why it failed, for the status bar
};

// Copies the complete local file `arquivo` into the pick-up folder as `nome`: written under a temporary
// name and renamed once complete, so the point-of-sale system never reads half a file; a pick-up file
// already there is never replaced.
Resultado entrega(const QString& arquivo, const QString& nome, const Destino& destino);

// The declared mount point (fstab) holding `pasta` with nothing mounted on it; empty when none.
QString montagemAusente(const QString& pasta, const QString& fstab, const QString& montagens);

// Renames without ever replacing `para`; false (with errno's text in `erro`) when it exists or fails.
bool renomeiaSemSubstituir(const QString& de, const QString& para, QString& erro);

} // namespace tarvona::exportacao
