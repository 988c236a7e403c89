#pragma once

#include <QString>

class QObject;

namespace tarvona {
class Servicos;
}

namespace tarvona::desk {

// The PIX charge through the institution, when tarv.ini's PixApi section sets it up: its client and
// watch, owned by `dono`, handed to the services object. Returns what is wrong with the settings, in
// Portuguese (the static code is used then); empty when on, or when not set up at all.
QString ligaCobrancaPix(Servicos& servicos, QObject* dono);

} // namespace tarvona::desk
