/*
 * Runs the engine's full validation of one database file through the Firebird services API and
 * returns what it reported as one text. One parameter block attaches to the service manager and a
 * second starts the repair action; the output is then polled line by line until an empty reply. An
 * engine exception at any of these steps becomes one more line of the same report, so the caller
 * has a single result to look at.
 */
#include "data/validacao.h"

#include "data/startup.h"

#include <QFile>
#include <QStringList>

#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace tarvona::data {
namespace {

QString statusText(IUtil* util, IStatus* status) {
    char buf[2048];
    util->formatStatus(buf, sizeof buf, status);
    return QString::fromUtf8(buf).trimmed();
}

} // namespace

QString validationFailure(const QString& databaseFile, const QString& user) {
    engineLockFolder();
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    IProvider* prov = master->getDispatcher();
    ThrowStatusWrapper st(master->getStatus());
    IService* svc = nullptr;
    IXpbBuilder* spb = nullptr;
    QStringList report;
    try {
        spb = util->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&st, isc_spb_user_name, user.toUtf8().constData());
        // The engine in this process, never a server that happens to run here.
        spb->insertString(&st, isc_spb_config, "Providers=Engine12");
        svc = prov->attachServiceManager(&st, "service_mgr", spb->getBufferLength(&st), spb->getBuffer(&st));
        spb->dispose();
        spb = util->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        spb->insertTag(&st, isc_action_svc_repair);
        spb->insertString(&st, isc_spb_dbname, QFile::encodeName(databaseFile).constData());
        spb->insertInt(&st, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
        svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
        spb->dispose();
        // Cleared so that the handler does not dispose the block a second time when a query or the
        // detach throws.
        spb = nullptr;
        // A sound file gives no output at all; each problem found is a line.
        const unsigned char items[] = {isc_info_svc_line};
        for (;;) {
            unsigned char out[4096];
            svc->query(&st, 0, nullptr, sizeof items, items, sizeof out, out);
            if (out[0] != isc_info_svc_line)
                break;
            // The length is two bytes, low byte first: 0x2C, 0x01 reads as 44 + 256 = 300.
            const int length = int(out[1]) | int(out[2]) << 8;
            // Zero ends the output. Three header bytes leave room for 4093 bytes of text, so a
            // greater length would read past the buffer.
            if (length == 0 || length > int(sizeof out) - 3)
                break;
            const QString line = QString::fromUtf8(reinterpret_cast<const char*>(out + 3), length).trimmed();
            if (!line.isEmpty())
                report << line;
        }
        svc->detach(&st);
        svc = nullptr;
    } catch (const FbException& e) {
        report << statusText(util, e.getStatus());
        if (spb)
            spb->dispose();
        if (svc)
            svc->release();
    }
    prov->release();
    st.dispose();
    return report.join(QLatin1Char('\n'));
}

} // namespace tarvona::data
