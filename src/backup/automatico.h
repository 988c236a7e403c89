#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvona::backup {

// Where the automatic archive lives and how large its volumes are: [Backup] Pasta and
// TamanhoVolume of tarv.ini; the data folder's parent and one file (0) when not set.
QString pastaAutomatica(const QString& dataDir);
qint32 tamanhoVolume(const QString& dataDir);

// How many nightly archives are kept: [Backup] Manter of tarv.ini, 1 to kMaxManter; kManterPadrao
// when not set. A value that is not such a number is nullopt (the run refuses it).
inline constexpr int kManterPadrao = 7;
inline constexpr int kMaxManter = 999;
std::optional<int> manter(const QString& dataDir);

// The nightly backup: the data folder into "tarvona-AAAA-MM-DD-HHMMSS.bck" in pastaAutomatica(), with
// the data folder's lock held (a program open on it makes the run fail, never copy a database in
// use). Only after the new archive is whole are the oldest nightly archives beyond manter() deleted,
// with their volumes; no other file of the folder is touched. A failed run removes what it wrote.
struct Noturno {
    bool ok = false;
    QString arquivo;      // the archive written
    QString motivo;       // why it failed, in Portuguese, for the journal and the next start
    QStringList apagados; // old archives deleted
};
Noturno executaNoturno(const QString& dataDir, const QDateTime& agora);

// The nightly archives of a folder, oldest first.
QStringList arquivosNoturnos(const QString& pasta);

// The mark a failed nightly run leaves for the program's next start, in the user's state folder
// ($XDG_STATE_HOME/Tarvona, else ~/.local/state/Tarvona), not in the data folder, so that no archive
// carries it and no restore brings an old one back. A successful run of the same folder removes it.
QString marcaFalhaPath();
void gravaFalha(const QString& dataDir, const QDateTime& quando, const QString& motivo);
void limpaFalha(const QString& dataDir);
// "O último back-up automático falhou em 04/01/2027 03:00: motivo" when the mark is there and names
// this data folder; empty otherwise.
QString avisoFalha(const QString& dataDir);

} // namespace tarvona::backup
