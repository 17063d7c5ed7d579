#include "QtPlatform.h"

#include "Cp1251.h"

namespace platform {

QString ToQString(std::string_view cp1251) {
    QString out(static_cast<qsizetype>(cp1251.size()), Qt::Uninitialized);
    QChar* p = out.data();
    // Every Windows-1251 character lies in the Basic Multilingual Plane: one UTF-16 unit.
    for (char c : cp1251)
        *p++ = QChar(static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

std::string FromQString(const QString& s) {
    std::string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    for (QChar c : s) {
        // A surrogate half is never in the code page, so a character beyond the BMP gives "??".
        int code = cp1251::FromUnicode(c.unicode());
        out += code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
}

} // namespace platform
