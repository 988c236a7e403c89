#pragma once

#include <QString>

namespace tarvona::data {

// A Windows-style profile file: names match without regard to case, missing reads as empty text,
// a write replaces one key's line and keeps every other line byte for byte. Windows-1252 on disk; a
// file saved as UTF-8 (valid UTF-8, or with the byte-order mark) or UTF-16 is read so and written
// back the same way; lines may end in CR LF, LF or CR. The file is read once per change. A file that
// cannot be read (not a regular file, larger than kMaxFile, not text) throws Error saying why; a
// write that fails keeps the old file and throws Error with the reason.
class IniFile {
public:
    explicit IniFile(const QString& path) : m_path(path) {}
    const QString& path() const { return m_path; }

    QString read(const QString& section, const QString& key) const;
    void write(const QString& section, const QString& key,
               const QString& value); // throws Error naming the file
    // Drops the key's lines from the section, every other line kept; no write when it is not there.
    void remove(const QString& section, const QString& key); // throws Error naming the file

    static constexpr int kMaxValue = 2047;
    static constexpr qint64 kMaxFile = 1 << 20;

private:
    QString m_path;
};

} // namespace tarvona::data
