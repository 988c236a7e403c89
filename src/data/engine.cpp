#include "data/engine.h"

#include "data/startup.h"

using namespace Firebird;

namespace tarvona::data {

IMaster* masterInterface() {
    static IMaster* m = (engineLockFolder(), fb_get_master_interface());
    return m;
}

// The isc_* codes of a status vector, without their arguments, and the system's errno if any.
EngineStatus engineStatus(IStatus* status) {
    EngineStatus out;
    const ISC_STATUS* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const ISC_STATUS tag = *v++;
        if (tag == isc_arg_gds)
            out.codes << static_cast<long>(*v++);
        else if (tag == isc_arg_string && out.ioOperation.isEmpty() && !out.codes.isEmpty() &&
                 out.codes.last() == isc_io_error)
            out.ioOperation = reinterpret_cast<const char*>(*v++);
        else if (tag == isc_arg_unix && !out.systemError)
            out.systemError = static_cast<int>(*v++);
        else if (tag == isc_arg_cstring)
            v += 2;
        else
            ++v;
    }
    // A failed read or write of the file is often named by its operation only: give it its code.
    if (out.ioOperation == "read" && !out.codes.contains(isc_io_read_err))
        out.codes << isc_io_read_err;
    if (out.ioOperation == "write" && !out.codes.contains(isc_io_write_err))
        out.codes << isc_io_write_err;
    return out;
}

QString serverOf(const QString& database) {
    return database.left(database.indexOf(QLatin1Char(':')));
}

} // namespace tarvona::data
