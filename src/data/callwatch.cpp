// The call watch: a call a server leaves unanswered is ended from a thread of its own.
#include "data/engine.h"

#include <algorithm>
#include <chrono>

using namespace Firebird;

namespace tarvona::data {

namespace {

qint64 relogioMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

Database::Call::Call(Database& db) : m_db(db) {
    qint64 livre = 0;
    m_outer = m_db.m_callStart.compare_exchange_strong(livre, std::max<qint64>(relogioMs(), 1));
    if (m_outer)
        m_db.m_callEnded = false;
}

Database::Call::~Call() {
    if (!m_outer)
        return;
    m_db.m_callStart = 0;
    // The watch may be closing this call's connection right now: the attachment stays until it is done.
    while (m_db.m_callBusy)
        std::this_thread::yield();
}

void Database::startCallWatch() {
    const qint64 limite = static_cast<qint64>(m_settings.responseTimeout) * 1000;
    m_callWatch = std::thread([this, limite] {
        std::unique_lock<std::mutex> lk(m_callMutex);
        while (!m_callWatchStop) {
            m_callWake.wait_for(lk, std::chrono::milliseconds(200));
            const qint64 inicio = m_callStart;
            if (inicio == 0 || relogioMs() - inicio < limite)
                continue;
            m_callBusy = true;
            // Still the same call: the screen's thread is inside it, so the attachment stays put.
            if (m_callStart == inicio && m_att && !m_callEnded) {
                m_callEnded = true;
                try {
                    Status st;
                    m_att->cancelOperation(&st, fb_cancel_abort);
                } catch (...) {
                    // The connection is closed either way for the call waiting on it.
                }
            }
            m_callBusy = false;
        }
    });
}

void Database::stopCallWatch() {
    if (!m_callWatch.joinable())
        return;
    try {
        {
            std::lock_guard<std::mutex> lk(m_callMutex);
            m_callWatchStop = true;
        }
        m_callWake.notify_all();
        m_callWatch.join();
    } catch (const std::system_error& e) {
        qWarning("Vigia das chamadas ao servidor: %s", e.what());
    }
}

} // namespace tarvona::data
