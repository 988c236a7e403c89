#pragma once

#include "export/entrega.h"

#include <QDateTime>
#include <QString>

namespace tarvona {
struct Estacao;
}

// The delivery as the workstation settings describe it, and the local work folder of its files.
namespace tarvona::exportacao {

// The delivery the settings describe, or why they cannot work (names the setting).
QString destino(const Estacao& estacao, const QString& dataDir, Destino& d);

// Bound in seconds on each network step of a delivery (CaixaVornexLimite): when not set, and at most.
constexpr int kLimitePadrao = 5;
constexpr int kLimiteMaximo = 120;

// Control characters (line breaks included) in a setting's text: they would change the commands and
// paths it goes into.
bool temControle(const QString& s);

// A setting's file or folder as the delivery takes it: a relative one is in the data folder.
QString noDados(const QString& dataDir, const QString& caminho);

// Whether smbclient's credentials file (full path) can be used: it holds a password, so like ssh with
// its keys one that others can read is not.
enum class Credenciais { Ok, Ausente, Aberto };
Credenciais confereCredenciais(const QString& arquivo);

// Work files live in a subfolder of the data folder of their own (the backup takes only the folder's
// own files); those older than 30 days are deleted at each export (limpaTrabalho, `agora` a
// wall-clock reading).
QString pastaTrabalho(const QString& dataDir);
void limpaTrabalho(const QString& pasta, const QDateTime& agora);

} // namespace tarvona::exportacao
