#include "data/inifile.h"

#include "core/codepage.h"
#include "core/errors.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace tarvona::data {
namespace {

QString sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']')))
        return t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
    return {};
}

bool isSection(const QString& line) { return line.trimmed().startsWith(QLatin1Char('[')); }

// The key of a "key=value" line, or empty for comments and other lines.
QString keyOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq <= 0 ? QString() : t.left(eq).trimmed();
}

QStringList readLines(const QString& path, QString* eol) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = decode(f.readAll());
    if (eol)
        *eol = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n')) ? QStringLiteral("\r\n")
                                                                                        : QStringLiteral("\n");
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString IniFile::read(const QString& section, const QString& key) const {
    const QStringList lines = readLines(m_path, nullptr);
    bool inSection = false;
    for (const QString& line : lines) {
        if (isSection(line)) {
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || keyOf(line).compare(key, Qt::CaseInsensitive) != 0 || keyOf(line).isEmpty())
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
    QString eol = QStringLiteral("\r\n");
    QStringList lines = readLines(m_path, &eol);
    const QString entry = key + QLatin1Char('=') + value;
    qsizetype start = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isSection(lines[i]) && sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0) {
            start = i;
            break;
        }
    if (start < 0) {
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        qsizetype end = start + 1;
        while (end < lines.size() && !isSection(lines[end]))
            ++end;
        qsizetype found = -1, lastFilled = start;
        for (qsizetype i = start + 1; i < end; ++i) {
            if (!lines[i].trimmed().isEmpty())
                lastFilled = i;
            if (found < 0 && keyOf(lines[i]).compare(key, Qt::CaseInsensitive) == 0 && !keyOf(lines[i]).isEmpty())
                found = i;
        }
        if (found >= 0)
            lines[found] = entry;
        else
            lines.insert(lastFilled + 1, entry);
    }
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(m_path, f.errorString()));
    f.write(encode(lines.join(eol) + eol));
    if (!f.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(m_path, f.errorString()));
}

} // namespace tarvona::data
