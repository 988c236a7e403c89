#pragma once

#include <QString>

namespace tarvona::backup {

// What the engine found in a database file, checked in a child process (tarvona-validar): a damaged
// file can crash the engine, and a crash there is a refusal here, never the end of the caller.
struct Validacao {
    bool sound = false;
    QString text; // empty when sound; otherwise in Portuguese, the engine's own report after it
};
Validacao validaBanco(const QString& databaseFile);

// The child program: beside the running program, or in ../libexec/tarvona/ from it (installed),
// else where the build put it; TARVONA_VALIDADOR overrides them.
QString programaValidador();

} // namespace tarvona::backup
