#pragma once

#include <QString>

namespace tarvona::data {

// The database password of tarv.ini's [Banco], never kept there in clear: SenhaCifrada holds it
// XOR a one-time pad of the same length, and the pad is the key file beside tarv.ini (tarv.chave,
// readable by its owner only). A copy of tarv.ini alone does not give the password away.
QString keyPath(const QString& dataDir); // tarv.chave in the data folder

struct StoredPassword {
    QString password;
    bool stored = false; // SenhaCifrada or a clear Senha= is there
    QString problem;     // why SenhaCifrada could not be read, in Portuguese; empty when it could
};
// SenhaCifrada with its key, else the clear Senha= of older files. A missing or mismatched key is
// reported in `problem` with an empty password.
StoredPassword storedPassword(const QString& dataDir);

// Another secret of tarv.ini kept the same way: `secao`/`chave` holds it XOR the pad in `arquivo`
// beside tarv.ini (readable by its owner only); `de` names it in a problem ("do segredo do PIX").
struct Segredo {
    QString secao, chave, arquivo, de;
};
StoredPassword storedSecret(const QString& dataDir, const Segredo& segredo);
// Stores a new value (a fresh pad), or with an empty value removes the key and its pad.
void storeSecret(const QString& dataDir, const Segredo& segredo, const QString& valor);

// Stores a new password: a fresh pad in the key file, SenhaCifrada in tarv.ini, a clear Senha= line
// removed; every other line of tarv.ini kept. Throws Error naming the file; the earlier key is put
// back when tarv.ini cannot be written.
void storePassword(const QString& dataDir, const QString& password);

} // namespace tarvona::data
