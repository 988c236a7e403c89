#include "registry/mensalistas.h"
#include "data/colunas.h"

#include "core/errors.h"
#include "core/formats.h"
#include "data/codigos.h"
#include "data/numeracao.h"
#include "printing/lines.h"

namespace tarvona::mensal {

namespace cod = data::codigo;

namespace {

const QString kCampos = QStringLiteral(
    "CODIGO, NOME, DOCUMENTO, FONE, PLACA1, PLACA2, PLACA3, VALOR, DIAVENC, INICIO, PAGOATE, SITUACAO, "
    "CANCELADO, OBS");

Mensalista deLinha(const QVector<QVariant>& r) {
    Mensalista m;
    m.codigo = r[0].toLongLong();
    m.nome = r[1].toString();
    m.documento = r[2].toString();
    m.fone = r[3].toString();
    for (int i = 4; i < 7; ++i)
        if (!r[i].toString().isEmpty())
            m.placas << r[i].toString();
    m.valor = r[7].isNull() ? Money() : r[7].value<Money>();
    m.diaVencimento = r[8].toInt();
    m.inicio = r[9].toDate();
    m.pagoAte = r[10].toDate();
    m.ativo = r[11].toString() != cod::kCancelado;
    m.cancelado = r[12].toDate();
    m.obs = r[13].toString();
    return m;
}

QVariant ouNulo(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

[[noreturn]] void outraEstacao() {
    throw Error(QStringLiteral("Este mensalista está sendo gravado em outra estação; nada foi gravado. "
                               "Tente de novo em instantes."));
}

// Runs `fn`; a lock conflict or a key another booth took meanwhile becomes the attendant's message.
template <typename F> void semConflito(F&& fn, const std::function<void(const data::DbError&)>& chave = {}) {
    try {
        fn();
    } catch (const data::DbError& e) {
        if (e.duplicateKey() && chave)
            chave(e);
        if (e.lockConflict() || e.duplicateKey())
            outraEstacao();
        throw;
    }
}

} // namespace

std::optional<Mensalista> leMensalista(data::Database& db, qint64 codigo) {
    const QVector<QVariant> r =
        db.row(QStringLiteral("SELECT %1 FROM TBMENSALISTA WHERE CODIGO = ?").arg(kCampos), {codigo});
    if (r.isEmpty())
        return std::nullopt;
    return deLinha(r);
}

std::optional<Mensalista> mensalistaDaPlaca(data::Database& db, const QString& placa) {
    const QString p = normalizaPlaca(placa);
    if (p.isEmpty())
        return std::nullopt;
    const QVariant codigo =
        db.scalar(QStringLiteral("SELECT CODMENSAL FROM TBMENSALPLACA WHERE PLACA = ?"), {p});
    if (codigo.isNull())
        return std::nullopt;
    auto m = leMensalista(db, codigo.toLongLong());
    if (m && !m->ativo)
        return std::nullopt;
    return m;
}

int carencia(data::Database& db) {
    const QVariant v = db.scalar(QStringLiteral("SELECT FIRST 1 CARENCIAMENSAL FROM TBVALOR"));
    return v.isNull() ? kCarenciaPadrao : std::max(0, v.toInt());
}

qint64 gravaMensalista(data::TModulo& modulo, const Cadastro& form, const QString& obs, qint64 codigo) {
    if (auto e = erroCadastro(form))
        throw Error(*e);
    const QString nota = obs.trimmed();
    if (nota.size() > 200)
        throw Error(QStringLiteral("O campo Observação tem mais de 200 letras."));
    if (form.nome.trimmed().size() > 60)
        throw Error(QStringLiteral("O campo Nome tem mais de 60 letras."));
    if (form.fone.trimmed().size() > 20)
        throw Error(QStringLiteral("O campo Telefone tem mais de 20 caracteres."));
    data::Database& db = modulo.db();
    const QStringList placas = placasDe(form);
    const auto dono = [&](const QString& placa) -> std::optional<QString> {
        const QVector<QVariant> r = db.row(
            QStringLiteral("SELECT m.CODIGO, m.NOME FROM TBMENSALPLACA p JOIN TBMENSALISTA m ON m.CODIGO = "
                           "p.CODMENSAL WHERE p.PLACA = ? AND p.CODMENSAL <> ?"),
            {placa, codigo});
        if (r.isEmpty())
            return std::nullopt;
        return QStringLiteral("A placa %1 já é do mensalista %2 (código %3): cancele-o ou tire a placa "
                              "dele antes.")
            .arg(placa, r[1].toString())
            .arg(r[0].toLongLong());
    };
    for (const QString& p : placas)
        if (auto e = dono(p))
            throw Error(*e);
    QVector<QVariant> valores{form.nome.trimmed(), form.documento.trimmed(), ouNulo(form.fone.trimmed())};
    for (int i = 0; i < kMaxPlacas; ++i)
        valores << (i < placas.size() ? QVariant(placas[i]) : QVariant());
    valores << QVariant::fromValue(*Money::parse(form.valor)) << form.diaVencimento << form.inicio;
    if (codigo == 0) {
        valores << pagoAte(form.inicio, form.diaVencimento, 0) << cod::kAtivo << ouNulo(nota);
        data::Statement& ins = db.statement(
            QStringLiteral("INSERT INTO TBMENSALISTA (CODIGO, NOME, DOCUMENTO, FONE, PLACA1, PLACA2, PLACA3, "
                           "VALOR, DIAVENC, INICIO, PAGOATE, SITUACAO, OBS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?)"));
        codigo = data::gravaNumerado(
            db, QStringLiteral("TBMENSALISTA"), data::col::CODIGO,
            modulo.proximoCodigo(QStringLiteral("select max(Codigo) as Codigo from TbMensalista")),
            [&](qint64 n) {
                ins.bind(QVector<QVariant>{n} + valores);
                ins.execute();
            });
    } else {
        std::optional<Mensalista> antes;
        semConflito([&] {
            // Locks the row: a receipt of another booth cannot move "pago até" under this save.
            const QVector<QVariant> r =
                db.row(QStringLiteral("SELECT %1 FROM TBMENSALISTA WHERE CODIGO = ? WITH LOCK").arg(kCampos),
                       {codigo});
            if (!r.isEmpty())
                antes = deLinha(r);
        });
        if (!antes)
            throw Error(QStringLiteral("O mensalista %1 foi excluído em outra estação.").arg(codigo));
        if (!antes->ativo)
            throw Error(
                QStringLiteral("O mensalista %1 está cancelado: seus dados não mudam mais.").arg(codigo));
        QDate ate = antes->pagoAte;
        if (form.inicio != antes->inicio || form.diaVencimento != antes->diaVencimento) {
            if (antes->meses() > 0)
                throw Error(
                    QStringLiteral("Os campos Início e Dia de vencimento não mudam depois da primeira "
                                   "mensalidade recebida."));
            ate = pagoAte(form.inicio, form.diaVencimento, 0);
        }
        valores << ate << ouNulo(nota) << codigo;
        data::Statement& up = db.statement(QStringLiteral(
            "UPDATE TBMENSALISTA SET NOME = ?, DOCUMENTO = ?, FONE = ?, PLACA1 = ?, PLACA2 = ?, "
            "PLACA3 = ?, VALOR = ?, DIAVENC = ?, INICIO = ?, PAGOATE = ?, OBS = ? WHERE CODIGO = ?"));
        semConflito([&] {
            up.bind(valores);
            up.execute();
        });
        semConflito([&] {
            data::Statement& del =
                db.statement(QStringLiteral("DELETE FROM TBMENSALPLACA WHERE CODMENSAL = ?"));
            del.bind({codigo});
            del.execute();
        });
    }
    data::Statement& placa =
        db.statement(QStringLiteral("INSERT INTO TBMENSALPLACA (PLACA, CODMENSAL) VALUES (?, ?)"));
    for (const QString& p : placas)
        semConflito(
            [&] {
                placa.bind({p, codigo});
                placa.execute();
            },
            [&](const data::DbError&) {
                // Committed by another booth after the check above.
                if (auto e = dono(p))
                    throw Error(*e);
            });
    return codigo;
}

void cancelaMensalista(data::TModulo& modulo, qint64 codigo, const QDate& dia) {
    data::Database& db = modulo.db();
    data::Statement& up = db.statement(QStringLiteral(
        "UPDATE TBMENSALISTA SET SITUACAO = ?, CANCELADO = ? WHERE CODIGO = ? AND SITUACAO = ?"));
    quint64 n = 0;
    semConflito([&] {
        up.bind({cod::kCancelado, dia, codigo, cod::kAtivo});
        n = up.execute();
    });
    if (n == 0)
        throw Error(QStringLiteral("O mensalista %1 já está cancelado ou não existe mais.").arg(codigo));
    data::Statement& del = db.statement(QStringLiteral("DELETE FROM TBMENSALPLACA WHERE CODMENSAL = ?"));
    semConflito([&] {
        del.bind({codigo});
        del.execute();
    });
}

Recibo recebeMensalidade(data::TModulo& modulo, qint64 codigo, int meses, Forma forma,
                         const QDateTime& agora) {
    if (auto e = erroMeses(meses))
        throw Error(*e);
    data::Database& db = modulo.db();
    std::optional<Mensalista> m;
    semConflito([&] {
        const QVector<QVariant> r = db.row(
            QStringLiteral("SELECT %1 FROM TBMENSALISTA WHERE CODIGO = ? WITH LOCK").arg(kCampos), {codigo});
        if (!r.isEmpty())
            m = deLinha(r);
    });
    if (!m)
        throw Error(QStringLiteral("O mensalista %1 não existe mais.").arg(codigo));
    if (!m->ativo)
        throw Error(QStringLiteral("O mensalista %1 (%2) está cancelado: não recebe mensalidade.")
                        .arg(codigo)
                        .arg(m->nome));
    const int antes = m->meses();
    if (antes < 0)
        throw Error(
            QStringLiteral("O \"pago até\" do mensalista %1 não confere com as mensalidades recebidas.")
                .arg(codigo));
    Recibo r;
    r.codigo = codigo;
    r.nome = m->nome;
    r.placas = m->placas.join(u' ');
    r.meses = meses;
    r.de = m->pagoAte;
    r.ate = pagoAte(m->inicio, m->diaVencimento, antes + meses);
    r.valor = m->valor.times(meses);
    r.forma = forma == Forma::Pix ? QStringLiteral("PIX") : QStringLiteral("Dinheiro");
    r.momento = agora;
    data::Statement& up =
        db.statement(QStringLiteral("UPDATE TBMENSALISTA SET PAGOATE = ? WHERE CODIGO = ? AND PAGOATE = ?"));
    up.bind({r.ate, codigo, r.de});
    if (up.execute() != 1)
        outraEstacao();
    data::Statement& ins = db.statement(QStringLiteral(
        "INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, CLIENTE, VALOR, FORMA, ESTACAO, CODMENSAL, "
        "MESES, REFDE, REFATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    data::gravaNumerado(
        db, QStringLiteral("TBRECEBIMENTOS"), data::col::CODIGO,
        modulo.proximoCodigo(QStringLiteral("Select max(Codigo) as codigo from TbRecebimentos")),
        [&](qint64 n) {
            semConflito([&] {
                ins.bind({n, agora.date(), kNatureza, m->nome.left(60), QVariant::fromValue(r.valor),
                          forma == Forma::Pix ? QVariant(cod::kPix) : QVariant(), ouNulo(modulo.estacao()),
                          codigo, meses, r.de, r.ate});
                ins.execute();
            });
        });
    return r;
}

QVector<Linha> lista(data::Database& db, Lista qual, const QDate& hoje) {
    QString onde = QStringLiteral("SITUACAO = 'A'");
    QVector<QVariant> p;
    if (qual == Lista::Vencendo) {
        onde += QStringLiteral(" AND PAGOATE >= ? AND PAGOATE < ?");
        p << hoje << hoje.addDays(7);
    } else if (qual == Lista::Vencidos) {
        onde += QStringLiteral(" AND PAGOATE < ?");
        p << hoje;
    }
    data::Statement& s =
        db.statement(QStringLiteral("SELECT %1 FROM TBMENSALISTA WHERE %2 ORDER BY PAGOATE, NOME, CODIGO")
                         .arg(kCampos, onde));
    s.bind(p);
    s.open();
    QVector<Linha> out;
    QVector<QVariant> r;
    while (s.fetch(r)) {
        Linha l{deLinha(r), 0};
        l.dias = qual == Lista::Vencidos ? diasVencidos(l.m.pagoAte, hoje) : int(hoje.daysTo(l.m.pagoAte));
        out << l;
    }
    s.closeCursor();
    return out;
}

QString tituloLista(Lista qual) {
    switch (qual) {
    case Lista::Vencendo:
        return QStringLiteral("Vencendo nos próximos 7 dias");
    case Lista::Vencidos:
        return QStringLiteral("Vencidos");
    case Lista::Ativos:
        break;
    }
    return QStringLiteral("Todos os ativos");
}

QStringList linhasLista(Lista qual, const QVector<Linha>& linhas, const QDate& hoje) {
    const QString m(kMargem);
    QStringList l{m + centraliza(QStringLiteral("MENSALISTAS"), kCampo),
                  m + centraliza(tituloLista(qual) + QStringLiteral(" - ") + fmt::date(hoje), kCampo),
                  regua()};
    Money soma;
    for (const Linha& x : linhas) {
        l << m + alinhaEsquerda(QStringLiteral("%1 %2").arg(x.m.codigo).arg(x.m.nome), 30) +
                 QLatin1Char(' ') + fmt::date(x.m.pagoAte) +
                 (qual == Lista::Vencidos ? QStringLiteral(" %1d").arg(x.dias) : QString());
        l << m + QStringLiteral("   ") + x.m.placas.join(u' ') + QStringLiteral("  ") +
                 fmt::currency(x.m.valor);
        soma += x.m.valor;
    }
    l << regua()
      << m + QStringLiteral("Mensalistas: %1   Mensal: %2").arg(linhas.size()).arg(fmt::currency(soma));
    return l;
}

QString csvLista(const QVector<Linha>& linhas) {
    const auto campo = [](QString s) {
        if (s.contains(u';') || s.contains(u'"') || s.contains(u'\n'))
            s = u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
        return s;
    };
    QString out = QStringLiteral("Codigo;Nome;CPF/CNPJ;Telefone;Placas;Valor;Dia;Pago ate;Dias\r\n");
    for (const Linha& x : linhas)
        out += QStringList{QString::number(x.m.codigo),
                           campo(x.m.nome),
                           campo(x.m.documento),
                           campo(x.m.fone),
                           x.m.placas.join(u' '),
                           fmt::money(x.m.valor),
                           QString::number(x.m.diaVencimento),
                           fmt::date(x.m.pagoAte),
                           QString::number(x.dias)}
                   .join(u';') +
               QStringLiteral("\r\n");
    return out;
}

} // namespace tarvona::mensal
