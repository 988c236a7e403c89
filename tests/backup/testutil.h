/*
 * Builds the byte patterns the backup tests compare against and takes finished volumes apart
 * again. Integers are written and read little-endian by hand, and payloads are repeatable, so an
 * expected archive can be spelled out byte by byte. Two walkers, describe() and blocksOf(), follow
 * the same layout: a title header or a leading segment, then entries until an end mark or a link
 * to the next volume. The first reports bytes that do not fit, the second just collects blocks and
 * expects a well-formed volume.
 */
#pragma once

#include "backup/archive.h"
#include "backup/backupfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

namespace testutil {

// Works on the unsigned value so that the shifts are well defined for negative lengths too: -16384
// becomes the bytes 00 C0 FF FF.
inline QByteArray le32(qint32 v) {
    const auto u = quint32(v);
    const char b[4] = {char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24 & 0xFF)};
    return QByteArray(b, 4);
}

// The prefix counts bytes and no terminator follows; an empty text is just four zero bytes.
inline QByteArray text(const QByteArray& bytes) {
    return le32(qint32(bytes.size())) + bytes;
}

inline QByteArray marker() {
    return QByteArray(tarvona::archive::kSegmentMarker, 4);
}

// The same length and seed give the same bytes on each run, so a failure can be repeated. Data
// like this hardly compresses, unlike that of textBytes().
inline QByteArray randomBytes(qsizetype n, quint32 seed = 7) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (auto& c : b)
        c = char(gen.bounded(256));
    return b;
}

// Text-like bytes that compress well.
inline QByteArray textBytes(qsizetype n) {
    QByteArray b;
    b.reserve(n);
    int line = 0;
    while (b.size() < n)
        b += "ticket " + QByteArray::number(line++) + " ABC-1234 entrada 08:15 saida 10:40\r\n";
    // The loop adds whole lines and may overshoot; the cut makes the size exactly n.
    b.truncate(n);
    return b;
}

// A failed check returns from this helper only: the test is marked as failed, but its caller goes
// on with the next statement.
inline void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(data), data.size());
}

// A file that cannot be opened reads like an empty one, so check existence separately where the
// difference matters.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ReadWrite opens the file for the time change without truncating it, so the contents stay.
inline void setMTime(const QString& path, const QDateTime& when) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

inline qint32 dosDate(const QString& path) {
    return qint32(tarvona::archive::toDosDateTime(QFileInfo(path).lastModified()));
}

} // namespace testutil

namespace testutil {

// A volume's structure in words, independent of the component's reader: "header 'T' total=5
// count=1 | entry NAME | seg [z -16384] | next NEXT:DISK002". Compressed blocks show as z.
inline QString describe(const QByteArray& bytes, bool firstVolume) {
    qsizetype pos = 0;
    bool ok = true;
    // Running short returns 0 as well as clearing ok, and 0 also ends the block loop in segment().
    auto int32 = [&]() -> qint32 {
        if (pos + 4 > bytes.size()) {
            ok = false;
            return 0;
        }
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + pos);
        pos += 4;
        return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
    };
    // A negative or overlong length leaves pos where it is, so the BROKEN text points at the spot
    // that failed.
    auto chunk = [&](qint32 n) {
        if (n < 0 || pos + n > bytes.size()) {
            ok = false;
            return QByteArray();
        }
        pos += n;
        return bytes.mid(pos - n, n);
    };
    QStringList out;
    auto segment = [&] {
        if (chunk(4) != marker()) {
            ok = false;
            return;
        }
        QStringList blocks;
        // The sign tells how a block is stored and the magnitude how many bytes follow: -16384 is
        // followed by 16384 bytes. Zero ends the segment.
        for (qint32 l = int32(); ok && l != 0; l = int32()) {
            blocks << (l > 0 ? QStringLiteral("z") : QString::number(l));
            chunk(std::abs(l));
        }
        out << QStringLiteral("seg [%1]").arg(blocks.join(' '));
    };
    if (firstVolume) {
        const QByteArray title = chunk(int32());
        const qint32 total = int32();
        const qint32 count = int32();
        out << QStringLiteral("header '%1' total=%2 count=%3")
                   .arg(QString::fromLatin1(title))
                   .arg(total)
                   .arg(count);
    } else {
        segment();
    }
    while (ok && pos < bytes.size()) {
        const qint32 n = int32();
        if (n == 0) {
            out << QStringLiteral("end");
            break;
        }
        const QByteArray name = chunk(n);
        // A link to the next volume has neither the four bytes nor the segment of an entry, so it
        // must be recognised before those are read.
        if (name.startsWith("NEXT:DISK")) {
            out << QStringLiteral("next ") + QString::fromLatin1(name);
            break;
        }
        int32();
        out << QStringLiteral("entry ") + QString::fromLatin1(name);
        segment();
    }
    // Bytes left over after the end mark or the link count as broken too.
    if (!ok || pos != bytes.size())
        out << QStringLiteral("BROKEN at %1 of %2").arg(pos).arg(bytes.size());
    return out.join(QStringLiteral(" | "));
}

// The blocks of every segment in a volume, in order: archive length and the bytes as stored.
inline QList<QPair<qint32, QByteArray>> blocksOf(const QByteArray& bytes, bool firstVolume) {
    QList<QPair<qint32, QByteArray>> out;
    qsizetype pos = 0;
    auto int32 = [&]() -> qint32 {
        if (pos + 4 > bytes.size())
            return 0;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + pos);
        pos += 4;
        return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
    };
    auto segment = [&] {
        // Steps over the marker without comparing it; describe() is the one that checks it.
        pos += 4;
        for (qint32 l = int32(); l != 0 && pos + std::abs(l) <= bytes.size(); l = int32()) {
            out.append({l, bytes.mid(pos, std::abs(l))});
            pos += std::abs(l);
        }
    };
    if (firstVolume) {
        const qint32 title = int32();
        // Skips the title and the two integers after it: a title of one byte puts pos at 4 + 1 + 8
        // = 13.
        pos += title + 8;
    } else {
        segment();
    }
    while (pos < bytes.size()) {
        const qint32 n = int32();
        if (n <= 0 || pos + n > bytes.size() || bytes.mid(pos, n).startsWith("NEXT:DISK"))
            break;
        pos += n + 4;
        segment();
    }
    return out;
}

} // namespace testutil
