#include "data/inifile.h"

#include "core/codepage.h"
#include "core/errors.h"
#include "core/gravacao.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvona::data {
namespace {

// The text up to the first closing bracket, trimmed: "[ Banco ] x" gives "Banco". A bracket that
// is not closed gives an empty name.
QString sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']')))
        return t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
    return {};
}

bool isSection(const QString& line) {
    return line.trimmed().startsWith(QLatin1Char('['));
}

// The key of a "key=value" line, or empty for comments and other lines.
QString keyOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // Covers both a line without '=' (-1) and one that starts with it (0). Only the first '='
    // splits, so a value may contain more.
    return eq <= 0 ? QString() : t.left(eq).trimmed();
}

bool isKey(const QString& line, const QString& key) {
    const QString k = keyOf(line);
    return !k.isEmpty() && k.compare(key, Qt::CaseInsensitive) == 0;
}

// How the file is written on disk; a write keeps it.
enum class Encoding { Windows1252, Utf8, Utf8WithMark, Utf16LE, Utf16BE };

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// One line as it stands in the file: its bytes, ending included, are written back untouched unless
// the line itself is edited, so bytes the code page leaves undefined survive a write of another key.
struct Line {
    QByteArray raw;
    QString text;   // without its ending
    QString ending; // CR LF, LF, CR, or empty for a last line without one
};

struct Content {
    bool exists = false;
    Encoding encoding = Encoding::Windows1252;
    QByteArray mark;                      // the byte-order mark the file began with
    QString eol = QStringLiteral("\r\n"); // the ending new lines get: the file's first, else CR LF
    QVector<Line> lines;
};

QByteArray encodeText(const QString& text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8WithMark:
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf16LE:
        return QStringEncoder(QStringEncoder::Utf16LE)(text);
    case Encoding::Utf16BE:
        return QStringEncoder(QStringEncoder::Utf16BE)(text);
    case Encoding::Windows1252:
        break;
    }
    return encode(text);
}

[[noreturn]] void unreadable(const QString& path, const QString& why) {
    throw Error(QStringLiteral("O arquivo de configuração %1 não pôde ser lido: %2.")
                    .arg(QDir::toNativeSeparators(path), why));
}

// Lines end in CR LF, LF or a lone CR (an old Mac editor's).
template <typename Unit, typename Text> QVector<QPair<qsizetype, qsizetype>> splitLines(const Text& t) {
    QVector<QPair<qsizetype, qsizetype>> out; // start, length with the ending
    qsizetype start = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const Unit c = t[i];
        if (c == Unit(u'\n') || c == Unit(u'\r')) {
            if (c == Unit(u'\r') && i + 1 < t.size() && t[i + 1] == Unit(u'\n'))
                ++i;
            out.append({start, i + 1 - start});
            start = i + 1;
        }
    }
    if (start < t.size())
        out.append({start, t.size() - start});
    return out;
}

template <typename Text> QString endingOf(const Text& line) {
    using Unit = std::remove_cvref_t<decltype(line[0])>;
    const qsizetype n = line.size();
    if (n > 0 && line[n - 1] == Unit(u'\n'))
        return n > 1 && line[n - 2] == Unit(u'\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
    if (n > 0 && line[n - 1] == Unit(u'\r'))
        return QStringLiteral("\r");
    return {};
}

Content parse(const QString& path, const QByteArray& bytes) {
    Content c;
    c.exists = true;
    bool first = true;
    QByteArray body = bytes;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
        (bytes.size() >= 2 && (bytes[0] == 0) != (bytes[1] == 0))) {
        // UTF-16, as Windows' Notepad saves "Unicode": with its mark, or ASCII text with every other byte 0.
        const bool big = bytes.startsWith("\xFE\xFF") || (!bytes.startsWith("\xFF\xFE") && bytes[0] == 0);
        c.encoding = big ? Encoding::Utf16BE : Encoding::Utf16LE;
        if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
            c.mark = bytes.left(2);
        body = bytes.mid(c.mark.size());
        QStringDecoder d(big ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                         QStringDecoder::Flag::Stateless);
        const QString text = d(body);
        if (d.hasError() || body.size() % 2 != 0)
            unreadable(path, QStringLiteral("o texto em UTF-16 está danificado"));
        for (const auto& [start, n] : splitLines<QChar>(text)) {
            const QString line = text.mid(start, n);
            const QString ending = endingOf(line);
            c.lines.append({encodeText(line, c.encoding), line.chopped(ending.size()), ending});
            if (first && !ending.isEmpty()) {
                c.eol = ending;
                first = false;
            }
        }
    } else {
        if (bytes.contains('\0'))
            unreadable(path, QStringLiteral("contém bytes nulos: não é um arquivo de texto"));
        if (bytes.startsWith(kUtf8Mark)) {
            c.encoding = Encoding::Utf8WithMark;
            c.mark = kUtf8Mark;
            body = bytes.mid(kUtf8Mark.size());
        } else {
            // A file saved by a UTF-8 editor reads as UTF-8; anything else is the ANSI code page the
            // file has always been written in.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)QString(utf8(bytes));
            const bool ascii =
                std::all_of(bytes.cbegin(), bytes.cend(), [](char ch) { return (ch & 0x80) == 0; });
            c.encoding = !ascii && !utf8.hasError() ? Encoding::Utf8 : Encoding::Windows1252;
        }
        for (const auto& [start, n] : splitLines<char>(body)) {
            const QByteArray raw = body.mid(start, n);
            const QString ending = endingOf(raw);
            const QByteArray bare = raw.chopped(ending.size());
            c.lines.append(
                {raw, c.encoding == Encoding::Windows1252 ? decode(bare) : QString::fromUtf8(bare), ending});
            if (first && !ending.isEmpty()) {
                c.eol = ending;
                first = false;
            }
        }
    }
    return c;
}

// What the file was when it was read: a change of any of these is a new file to read.
struct Stamp {
    quint64 dev = 0, ino = 0;
    qint64 size = -1, mtimeNs = 0, ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const struct stat& st) {
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

QMutex g_cacheLock;
QHash<QString, QPair<Stamp, Content>> g_cache;

// The file's lines, read again only when it changed: every setting is read once per change, not
// once per key.
Content load(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // A FIFO would block the start for ever, a device (/dev/zero) never ends.
    if (!S_ISREG(st.st_mode))
        unreadable(path, S_ISDIR(st.st_mode)    ? QStringLiteral("é uma pasta, não um arquivo")
                         : S_ISFIFO(st.st_mode) ? QStringLiteral("é um FIFO, não um arquivo comum")
                                                : QStringLiteral("é um dispositivo, não um arquivo comum"));
    if (st.st_size > IniFile::kMaxFile)
        unreadable(path, QStringLiteral("tem %1 bytes, mais que os %2 KB que um arquivo de configuração "
                                        "verdadeiro nunca alcança")
                             .arg(qint64(st.st_size))
                             .arg(IniFile::kMaxFile / 1024));
    {
        QMutexLocker locker(&g_cacheLock);
        const auto hit = g_cache.constFind(path);
        if (hit != g_cache.cend() && hit->first == stampOf(st))
            return hit->second;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        unreadable(path, QStringLiteral("não é um arquivo comum"));
    }
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            unreadable(path, QString::fromLocal8Bit(std::strerror(error)));
        }
        if (n == 0)
            break;
        bytes.append(buf, qsizetype(n));
        if (bytes.size() > IniFile::kMaxFile) {
            ::close(fd);
            unreadable(path, QStringLiteral("passa de %1 KB").arg(IniFile::kMaxFile / 1024));
        }
    }
    ::close(fd);
    Content c = parse(path, bytes);
    QMutexLocker locker(&g_cacheLock);
    g_cache.insert(path, {stampOf(opened), c});
    return c;
}

void store(const QString& path, const Content& c) {
    QByteArray bytes = c.mark;
    for (const Line& l : c.lines)
        bytes += l.raw;
    gravaArquivo(path, bytes);
    QMutexLocker locker(&g_cacheLock);
    g_cache.remove(path);
}

Line newLine(const QString& text, const Content& c) {
    return {encodeText(text + c.eol, c.encoding), text, c.eol};
}

} // namespace

QString IniFile::read(const QString& section, const QString& key) const {
    const Content c = load(m_path);
    bool inSection = false;
    for (const Line& l : c.lines) {
        const QString& line = l.text;
        if (isSection(line)) {
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || !isKey(line, key))
            continue;
        QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.left(kMaxValue);
    }
    return {};
}

void IniFile::write(const QString& section, const QString& key, const QString& value) {
    Content c = load(m_path);
    const QString entry = key + QLatin1Char('=') + value;
    // A last line without its ending gets one before anything follows it.
    const auto endLast = [&] {
        if (!c.lines.isEmpty() && c.lines.last().ending.isEmpty()) {
            c.lines.last().raw += encodeText(c.eol, c.encoding);
            c.lines.last().ending = c.eol;
        }
    };
    qsizetype start = -1;
    for (qsizetype i = 0; i < c.lines.size(); ++i)
        if (isSection(c.lines[i].text) &&
            sectionName(c.lines[i].text).compare(section, Qt::CaseInsensitive) == 0) {
            start = i;
            break;
        }
    if (start < 0) {
        endLast();
        c.lines << newLine(QLatin1Char('[') + section + QLatin1Char(']'), c) << newLine(entry, c);
    } else {
        qsizetype end = start + 1;
        while (end < c.lines.size() && !isSection(c.lines[end].text))
            ++end;
        qsizetype found = -1, lastFilled = start;
        for (qsizetype i = start + 1; i < end; ++i) {
            if (!c.lines[i].text.trimmed().isEmpty())
                lastFilled = i;
            if (found < 0 && isKey(c.lines[i].text, key))
                found = i;
        }
        if (found >= 0) {
            // The line keeps its own ending.
            const QString ending = c.lines[found].ending.isEmpty() ? c.eol : c.lines[found].ending;
            c.lines[found] = {encodeText(entry + ending, c.encoding), entry, ending};
        } else {
            if (lastFilled + 1 == c.lines.size())
                endLast();
            c.lines.insert(lastFilled + 1, newLine(entry, c));
        }
    }
    store(m_path, c);
}

void IniFile::remove(const QString& section, const QString& key) {
    Content c = load(m_path);
    bool inSection = false, removed = false;
    for (qsizetype i = 0; i < c.lines.size();) {
        if (isSection(c.lines[i].text))
            inSection = sectionName(c.lines[i].text).compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && isKey(c.lines[i].text, key)) {
            c.lines.removeAt(i);
            removed = true;
            continue;
        }
        ++i;
    }
    if (removed)
        store(m_path, c);
}

} // namespace tarvona::data
