#include "data/inifile.h"

#include "core/codepage.h"
#include "core/errors.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace tarvona::data {
namespace {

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
    return eq <= 0 ? QString() : t.left(eq).trimmed();
}

// How the file is written on disk; a write keeps it.
enum class Encoding { Windows1252, Utf8, Utf8WithMark };

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// A file saved by a UTF-8 editor reads as UTF-8 (with or without the mark); anything else is the
// ANSI code page the file has always been written in.
QString decodeFile(const QByteArray& bytes, Encoding* encoding) {
    if (bytes.startsWith(kUtf8Mark)) {
        *encoding = Encoding::Utf8WithMark;
        return QString::fromUtf8(bytes.mid(kUtf8Mark.size()));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii && !utf8.hasError()) {
        *encoding = Encoding::Utf8;
        return text;
    }
    *encoding = Encoding::Windows1252;
    return decode(bytes);
}

QByteArray encodeFile(const QString& text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8WithMark:
        return kUtf8Mark + text.toUtf8();
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Windows1252:
        break;
    }
    return encode(text);
}

QStringList readLines(const QString& path, QString* eol, Encoding* encoding) {
    Encoding found = Encoding::Windows1252;
    if (encoding)
        *encoding = found;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = decodeFile(f.readAll(), &found);
    if (encoding)
        *encoding = found;
    if (eol)
        *eol = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n'))
                   ? QStringLiteral("\r\n")
                   : QStringLiteral("\n");
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeLines(const QString& path, const QStringList& lines, const QString& eol, Encoding encoding) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, f.errorString()));
    f.write(encodeFile(lines.join(eol) + eol, encoding));
    if (!f.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, f.errorString()));
}

} // namespace

QString IniFile::read(const QString& section, const QString& key) const {
    const QStringList lines = readLines(m_path, nullptr, nullptr);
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
    Encoding encoding = Encoding::Windows1252;
    QStringList lines = readLines(m_path, &eol, &encoding);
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
            if (found < 0 && keyOf(lines[i]).compare(key, Qt::CaseInsensitive) == 0 &&
                !keyOf(lines[i]).isEmpty())
                found = i;
        }
        if (found >= 0)
            lines[found] = entry;
        else
            lines.insert(lastFilled + 1, entry);
    }
    writeLines(m_path, lines, eol, encoding);
}

void IniFile::remove(const QString& section, const QString& key) {
    QString eol = QStringLiteral("\r\n");
    Encoding encoding = Encoding::Windows1252;
    QStringList lines = readLines(m_path, &eol, &encoding);
    bool inSection = false, removed = false;
    for (qsizetype i = 0; i < lines.size();) {
        if (isSection(lines[i]))
            inSection = sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && !keyOf(lines[i]).isEmpty() &&
                 keyOf(lines[i]).compare(key, Qt::CaseInsensitive) == 0) {
            lines.removeAt(i);
            removed = true;
            continue;
        }
        ++i;
    }
    if (removed)
        writeLines(m_path, lines, eol, encoding);
}

} // namespace tarvona::data
