#pragma once

#include "data/database.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QRegularExpression>
#include <QString>

namespace tarvona::teste {

// The engine's own housekeeping, through its service manager (this process's engine for a local
// file, the server's for a server path), as the administration tools run it: a sweep, and the record
// statistics that count the back versions a table holds.
class ServicoMotor {
public:
    explicit ServicoMotor(const data::ConnectionSettings& banco) : m_banco(banco) {}

    // Sweeps the database: every record version no transaction can still see is removed.
    void varre() {
        executa([](Firebird::IXpbBuilder* spb, Firebird::ThrowStatusWrapper& st) {
            spb->insertTag(&st, isc_action_svc_repair);
            return isc_spb_rpr_sweep_db;
        });
    }

    // Back versions of the table's records, by the record statistics; -1 when the table is not listed.
    qint64 versoesAntigas(const QString& tabela) {
        const QString saida = executa([&](Firebird::IXpbBuilder* spb, Firebird::ThrowStatusWrapper& st) {
            spb->insertTag(&st, isc_action_svc_db_stats);
            spb->insertString(&st, isc_spb_sts_table, tabela.toUtf8().constData());
            return isc_spb_sts_data_pages | isc_spb_sts_record_versions;
        });
        const QRegularExpression re(QStringLiteral("^%1 \\(\\d+\\)\\s*$[\\s\\S]*?total versions: (\\d+)")
                                        .arg(QRegularExpression::escape(tabela)),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(saida);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    }

    const QString& ultimaSaida() const { return m_saida; }

private:
    // Starts one action (the function adds its tag and returns its options) and reads its output to
    // the end; an engine error is thrown as DbError.
    template <typename Acao> QString executa(Acao acao) {
        Firebird::IMaster* master = Firebird::fb_get_master_interface();
        Firebird::IStatus* status = master->getStatus();
        Firebird::ThrowStatusWrapper st(status);
        Firebird::IUtil* util = master->getUtilInterface();
        Firebird::IProvider* prov = master->getDispatcher();
        Firebird::IService* svc = nullptr;
        m_saida.clear();
        const bool remoto = data::isServerPath(m_banco.database);
        const int dois = static_cast<int>(m_banco.database.indexOf(QLatin1Char(':')));
        const QByteArray gerente =
            remoto ? (m_banco.database.left(dois) + QStringLiteral(":service_mgr")).toUtf8()
                   : QByteArray("service_mgr");
        const QByteArray arquivo = (remoto ? m_banco.database.mid(dois + 1) : m_banco.database).toUtf8();
        try {
            Firebird::IXpbBuilder* ligar =
                util->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
            ligar->insertString(&st, isc_spb_user_name, m_banco.user.toUtf8().constData());
            if (!m_banco.password.isEmpty())
                ligar->insertString(&st, isc_spb_password, m_banco.password.toUtf8().constData());
            svc = prov->attachServiceManager(&st, gerente.constData(), ligar->getBufferLength(&st),
                                             ligar->getBuffer(&st));
            ligar->dispose();
            Firebird::IXpbBuilder* spb =
                util->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
            const int opcoes = acao(spb, st);
            spb->insertString(&st, isc_spb_dbname, arquivo.constData());
            spb->insertInt(&st, isc_spb_options, opcoes);
            svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
            spb->dispose();
            // One line at a time until the service has nothing more to say.
            const unsigned char pede[] = {isc_info_svc_line};
            for (;;) {
                unsigned char buf[8192] = {};
                svc->query(&st, 0, nullptr, sizeof pede, pede, sizeof buf, buf);
                if (buf[0] != isc_info_svc_line)
                    break;
                const int n = buf[1] | buf[2] << 8;
                if (n == 0)
                    break;
                m_saida += QString::fromUtf8(reinterpret_cast<const char*>(buf + 3), n) + QLatin1Char('\n');
            }
            svc->detach(&st);
            svc = nullptr;
        } catch (const Firebird::FbException& e) {
            char texto[1024];
            util->formatStatus(texto, sizeof texto, e.getStatus());
            if (svc)
                svc->release();
            prov->release();
            status->dispose();
            throw data::DbError(QStringLiteral("Serviço do Firebird: ") + QString::fromUtf8(texto));
        }
        prov->release();
        status->dispose();
        return m_saida;
    }

    data::ConnectionSettings m_banco;
    QString m_saida;
};

} // namespace tarvona::teste
