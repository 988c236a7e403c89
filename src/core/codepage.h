#pragma once

#include <QByteArray>
#include <QString>

namespace tarvona {

// Single-byte code pages for texts that leave the program (ini file, printer, archive names).
enum class CodePage { Windows1252, Cp850, Cp860 };

QByteArray encode(const QString& text, CodePage cp = CodePage::Windows1252);
QString decode(const QByteArray& bytes, CodePage cp = CodePage::Windows1252);

// "1252", "cp850", "CP860", "windows-1252"...; Windows1252 for anything else.
CodePage codePageFromName(const QString& name);

} // namespace tarvona
