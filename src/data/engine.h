#pragma once

// The engine's interfaces for the data layer's own files (not for the layers above).
#include "data/database.h"

#include <firebird/Interface.h>

namespace tarvona::data {

Firebird::IMaster* masterInterface();

// A status wrapper that throws FbException and releases its status object.
class Status : public Firebird::ThrowStatusWrapper {
public:
    Status() : ThrowStatusWrapper(masterInterface()->getStatus()) {}
    ~Status() { dispose(); }
};

struct EngineStatus {
    QVector<long> codes;
    int systemError = 0;
    QByteArray ioOperation; // "read", "write", "open", ... of an I/O error
};

// The isc_* codes of a status vector, without their arguments, and the system's errno if any.
EngineStatus engineStatus(Firebird::IStatus* status);

// The server part of a server path, as written ("host" or "host/port").
QString serverOf(const QString& database);

// What an engine failure means for the attendant, first match in this order.
enum class Fault { Other, Damaged, InUse, DiskFull, WriteFailed, LockConflict, CallEnded, ConnectionLost };
// callEnded: the call watch ended the call; serverAttached: attached to a database on a server.
Fault faultOf(const DbError& seen, bool callEnded, bool serverAttached);
// The sentence of ours that says the fault; empty for Other.
QString faultSentence(Fault fault, const QString& database, int responseTimeout);

} // namespace tarvona::data
