#pragma once
// The one crossing between core text (UTF-8 bytes in std::string) and Qt's QString.
#include <QString>
#include <cstddef>
#include <string>

namespace plat {

inline QString toQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string fromQ(const QString& s) { return s.toUtf8().toStdString(); }

// The first `limit` whole characters of a text, as an edit's length limit counts them. A limit of 0
// or less means no limit.
inline std::string CutToLength(const std::string& s, int limit) {
    if (limit <= 0 || s.size() <= static_cast<std::size_t>(limit)) return s;  // bytes never undercount
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == static_cast<std::size_t>(limit))
            return s.substr(0, i);
    return s;
}

// The first `max` bytes of a text, never splitting a character: a cut one reads back as a replacement
// mark.
inline std::string CutToBytes(const std::string& s, std::size_t max) {
    if (s.size() <= max) return s;
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace plat
