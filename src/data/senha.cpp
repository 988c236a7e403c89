#include "data/senha.h"

#include "core/errors.h"
#include "core/gravacao.h"
#include "data/inifile.h"
#include "data/paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <vector>

namespace tarvona::data {
namespace {

const QString kSecao = QStringLiteral("Banco");
const QString kCifrada = QStringLiteral("SenhaCifrada");
const QString kClara = QStringLiteral("Senha");
constexpr QFileDevice::Permissions kSoDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// One call both hides and restores, since x ^ k ^ k = x: 0x41 ^ 0x13 = 0x52, and 0x52 ^ 0x13 =
// 0x41. b must be at least as long as a.
QByteArray misturado(const QByteArray& a, const QByteArray& b) {
    QByteArray out(a.size(), '\0');
    for (qsizetype i = 0; i < a.size(); ++i)
        out[i] = static_cast<char>(a[i] ^ b[i]);
    return out;
}

// Draws whole 32-bit numbers and cuts the excess: 10 bytes take 10 / 4 + 1 = 3 numbers, 12 bytes,
// of which 10 are kept.
QByteArray bloco(qsizetype bytes) {
    std::vector<quint32> sorteio(static_cast<size_t>(bytes / 4 + 1));
    QRandomGenerator::system()->fillRange(sorteio.data(), static_cast<qsizetype>(sorteio.size()));
    return QByteArray(reinterpret_cast<const char*>(sorteio.data()), bytes);
}

void gravaChave(const QString& caminho, const QByteArray& chave) {
    // Owner only before a byte is written: the pad is never readable by others, not even briefly.
    gravaArquivo(caminho, chave, kSoDono);
}

} // namespace

QString keyPath(const QString& dir) {
    return QDir(dir).filePath(QStringLiteral("tarv.chave"));
}

StoredPassword storedSecret(const QString& dir, const Segredo& g) {
    const IniFile ini(iniPath(dir));
    StoredPassword s;
    const QString cifrada = ini.read(g.secao, g.chave).trimmed();
    if (cifrada.isEmpty())
        return s;
    s.stored = true;
    const auto lida =
        QByteArray::fromBase64Encoding(cifrada.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& cifra = lida.decoded;
    QFile f(QDir(dir).filePath(g.arquivo));
    if (!lida) {
        s.problem = QStringLiteral("o valor %1 gravado no tarv.ini (%2) está danificado").arg(g.de, g.chave);
    } else if (!f.open(QIODevice::ReadOnly)) {
        s.problem = QStringLiteral("o arquivo de chave %1 %2 não pôde ser lido (%3)")
                        .arg(f.fileName(), g.de, f.errorString());
    } else {
        const QByteArray chave = f.read(cifra.size() + 1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString senha = chave.size() == cifra.size() ? utf8(misturado(cifra, chave)) : QString();
        if (chave.size() != cifra.size() || utf8.hasError())
            s.problem = QStringLiteral("o arquivo de chave %1 não é o %2 gravado no tarv.ini")
                            .arg(f.fileName(), g.de);
        else
            s.password = senha;
    }
    if (!s.problem.isEmpty())
        s.problem += QStringLiteral("; grave de novo em Cadastros, aba Avançado");
    return s;
}

StoredPassword storedPassword(const QString& dir) {
    StoredPassword s = storedSecret(
        dir, {kSecao, kCifrada, QStringLiteral("tarv.chave"), QStringLiteral("da senha do banco")});
    if (s.stored && s.problem.isEmpty())
        return s;
    // Files written before the password was kept apart.
    const QString clara = IniFile(iniPath(dir)).read(kSecao, kClara);
    if (!clara.isEmpty()) {
        s.stored = true;
        s.password = clara;
        s.problem.clear();
    }
    return s;
}

void storeSecret(const QString& dir, const Segredo& g, const QString& valor) {
    const QString caminho = QDir(dir).filePath(g.arquivo);
    IniFile ini(iniPath(dir));
    if (valor.isEmpty()) {
        ini.remove(g.secao, g.chave);
        QFile::remove(caminho);
        return;
    }
    const QByteArray clara = valor.toUtf8();
    const QByteArray chave = bloco(clara.size());
    QFile antiga(caminho);
    const bool tinha = antiga.open(QIODevice::ReadOnly);
    const QByteArray chaveAntiga = tinha ? antiga.readAll() : QByteArray();
    antiga.close();
    gravaChave(caminho, chave);
    try {
        ini.write(g.secao, g.chave, QString::fromLatin1(misturado(clara, chave).toBase64()));
    } catch (const Error&) {
        // The value still in tarv.ini goes with the earlier key.
        if (tinha)
            gravaChave(caminho, chaveAntiga);
        else
            QFile::remove(caminho);
        throw;
    }
}

void storePassword(const QString& dir, const QString& password) {
    storeSecret(dir, {kSecao, kCifrada, QStringLiteral("tarv.chave"), QStringLiteral("da senha do banco")},
                password);
    IniFile(iniPath(dir)).remove(kSecao, kClara);
}

} // namespace tarvona::data
