#pragma once

#include "export/entrega.h"
#include "export/registros.h"

#include <optional>

namespace tarvona {
class Servicos;
struct Estacao;
} // namespace tarvona

namespace tarvona::data {
class Database;
}

namespace tarvona::exportacao {

// The desk's export command: writes the sale's two records into a work file under the data folder,
// waits one second (blocking, no events meanwhile) and delivers the pick-up file, recorded as pending
// before and as delivered after; a sale exported before asks first, and one left pending is first
// looked for in the pick-up folder (found: delivered, nothing sent again). Shows the outcome; on any
// failure shows the error with its reason, repeats it in the status bar and stops (Abort). `venda` is
// empty when the desk has no current ticket.
void exporta(Servicos& servicos, const std::optional<Venda>& venda);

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
// own files); those older than 30 days are deleted at each export.
QString pastaTrabalho(const QString& dataDir);

} // namespace tarvona::exportacao
