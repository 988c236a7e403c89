#pragma once

#include <QString>

namespace tarvona::data {

// A Windows-style profile file: names match without regard to case, missing reads as empty text,
// a write replaces one key's line and keeps every other line. Windows-1252 on disk; a file saved as
// UTF-8 (valid UTF-8, or with the byte-order mark) is read as UTF-8 and written back the same way.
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

private:
    QString m_path;
};

} // namespace tarvona::data
