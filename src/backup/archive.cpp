/*
 * Translates between the archive format and the file system: volume names, packed dates, progress
 * figures and paths. The functions share no state, so they can be called in any order. On backup
 * storedName gives a path its archive form; on restore restoreTarget cuts such a name into parts
 * and joins them again as a local path, refusing a bad name instead of repairing it.
 */
#include "backup/archive.h"

namespace tarvona::archive {
namespace {

// The parts of a stored name below its drive or root, without empty and "." parts.
QStringList storedComponents(const QString& stored, bool& hasRoot) {
    QStringView rest(stored);
    hasRoot = false;
    if (rest.size() >= 2 && rest[1] == QLatin1Char(':') && rest[0].isLetter()) {
        rest = rest.mid(2);
        hasRoot = true;
    }
    if (!rest.isEmpty() && (rest[0] == QLatin1Char('\\') || rest[0] == QLatin1Char('/')))
        hasRoot = true;
    QStringList parts;
    // Both separators split, so a ".." between backslashes also becomes a part of its own that
    // restoreTarget can see.
    for (QStringView part : rest.tokenize(u'\\')) {
        for (QStringView p : part.tokenize(u'/'))
            if (!p.isEmpty() && p != u".")
                parts.append(p.toString());
    }
    return parts;
}

} // namespace

QString diskNumberText(int disk) {
    return (QStringLiteral("00") + QString::number(disk)).right(3);
}

QString volumeName(const QString& archiveName, const QString& numberText) {
    const qsizetype slash = archiveName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = archiveName.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash: "/a.b/set" becomes "/a.b/set.002", "/a/set.bak"
    // becomes "/a/set.002".
    return (dot > slash ? archiveName.left(dot) : archiveName) + QLatin1Char('.') + numberText;
}

quint32 toDosDateTime(const QDateTime& moment) {
    const QDateTime local = moment.toLocalTime();
    QDate d = local.date();
    QTime t = local.time();
    if (d.year() < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0);
    } else if (d.year() > 2107) {
        d = QDate(2107, 12, 31);
        t = QTime(23, 59, 58);
    }
    const quint32 date = quint32(d.year() - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    // Seconds are halved to fit five bits, so 59 is stored as 29 and comes back as 58.
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | time;
}

QDateTime fromDosDateTime(quint32 value) {
    const quint32 date = value >> 16;
    const quint32 time = value & 0xFFFF;
    const QDate d(int(date >> 9) + 1980, int(date >> 5 & 0x0F), int(date & 0x1F));
    const QTime t(int(time >> 11), int(time >> 5 & 0x3F), int(time & 0x1F) * 2);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

int percentage(quint32 done, quint32 total) {
    if (total == 0)
        return 100;
    // 64 bits, because done * 100 can overflow 32. Halves go to the even number: 1 of 8 (12.5)
    // gives 12, 3 of 8 (37.5) gives 38.
    const quint64 scaled = quint64(done) * 100;
    quint64 q = scaled / total;
    const quint64 twice = (scaled % total) * 2;
    if (twice > total || (twice == total && (q & 1)))
        ++q;
    return q > 100 ? 100 : int(q);
}

QString storedName(const QString& absolutePath) {
    QString name = absolutePath;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return name.startsWith(QLatin1Char('\\')) ? QStringLiteral("c:") + name : name;
}

std::optional<QString> restoreTarget(const QString& stored, const QString& restorePath, bool fullPath) {
    bool root = false;
    const QStringList parts = storedComponents(stored, root);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString& p : parts)
        if (p == QLatin1String("..") || p.contains(QChar(0)))
            return std::nullopt;
    // With no restore path the file returns to its own place, "c:\home\a" to "/home/a", and
    // fullPath has no effect.
    if (restorePath.isEmpty())
        return (root ? QStringLiteral("/") : QString()) + parts.join(QLatin1Char('/'));
    QString base = restorePath;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Without fullPath only the last part is kept, so files of the same name from different
    // folders get the same target.
    return base + (fullPath ? parts.join(QLatin1Char('/')) : parts.last());
}

bool wildcardMatch(QStringView pattern, QStringView name) {
    // Iterative match with one backtrack point for the last '*'.
    qsizetype p = 0, n = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star >= 0) {
            // Mismatch after a '*': let that star take one more character and try the rest of the
            // pattern again.
            p = star + 1;
            n = ++mark;
        } else {
            break;
        }
    }
    if (n == name.size()) {
        while (p < pattern.size() && pattern[p] == u'*')
            ++p;
        if (p == pattern.size())
            return true;
    }
    // "*.*" fails on "leiame" for want of a dot, then is tried as "*" and matches.
    return pattern.endsWith(u".*") && wildcardMatch(pattern.chopped(2), name);
}

} // namespace tarvona::archive
