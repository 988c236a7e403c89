#pragma once

#include "backup/instancia.h"

#include <QString>
#include <QStringList>

#include <memory>

// Putting a restored folder in the place of a data folder so that no crash, at any moment, leaves
// the data folder missing or mixed. Beside the data folder D:
//   D.restaurando  the folder being restored; once complete and validated it gets a mark file (the
//                  commit point), which names the folder it was written in: no other counts
//   D.anterior     the folder the last restore replaced
//   D.descartada   an older D.anterior on its way out
// The mark is the journal: with it the swap is finished, without it undone. In one step where the
// file system exchanges two names at once (renameat2 RENAME_EXCHANGE), else by two renames.
namespace tarvona::troca {

QString staging(const QString& dir);
QString previous(const QString& dir);
QString discarded(const QString& dir);
inline constexpr char kMarkName[] = ".tarvona-restauracao";

// A folder path as the swap renames it: the folder a symbolic link leads to, without "." and ".."
// parts or a closing slash; the absolute clean path when it does not exist yet.
QString canonicalFolder(const QString& dir);

// What recover() did, in Portuguese for the operator; empty when there was nothing to do.
struct Outcome {
    enum Kind { Nothing, Finished, Undone, Failed } kind = Nothing;
    QString text;
};

// Finishes a swap whose staging folder was marked complete, or removes a staging folder that was
// not; clears a leftover D.descartada. Run before anything opens the data folder. Leaves alone
// (Nothing) folders another process has locked.
Outcome recover(const QString& dir);

// One restore into the staging folder of `dir` and its swap, holding the locks of both folders.
class StagedRestore {
public:
    explicit StagedRestore(const QString& dir);
    ~StagedRestore();
    StagedRestore(const StagedRestore&) = delete;
    StagedRestore& operator=(const StagedRestore&) = delete;

    // Finishes or undoes an earlier interrupted swap, locks the data folder and a new, empty
    // staging folder (owner only); false with the reason.
    bool begin(QString* why);
    const QString& dir() const { return m_dir; }
    QString stagingDir() const { return staging(m_dir); }

    // Copies into the staging folder what the data folder holds and the staging folder lacks,
    // sub-folders included, with their dates; the lock file stays out.
    bool carry(QString* why);

    // Marks the staging folder complete and puts it in place; the previous folder becomes
    // D.anterior. False with the reason and the data folder unchanged when a rename fails.
    bool swapIn(QString* why);

    // After swapIn: puts the previous folder back (the restored one goes to D.recusada).
    bool swapBack(QString* why);

    // Removes the staging folder (nothing happens when it is already in place).
    void abandon();

private:
    QString m_dir;
    std::shared_ptr<FolderLock> m_lock;
    std::shared_ptr<FolderLock> m_stagingLock;
    bool m_swapped = false;
};

// Writes the mark that makes the staging folder count as complete and validated, naming that folder;
// only the swap itself (and a test that stands for a swap killed just after it) calls it.
bool markComplete(const QString& stagingFolder, QString* why);

// Test hook, compiled only with TARVONA_TEST_HOOKS: a process whose TARVONA_TESTE_ETAPA names `step`
// is killed (SIGKILL) on reaching it.
void step(const char* name);

} // namespace tarvona::troca
