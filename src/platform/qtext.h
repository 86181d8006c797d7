#pragma once
// The one crossing between core text (UTF-8 bytes in std::string) and Qt's QString.
#include <QString>
#include <cstddef>
#include <string>

namespace plat {

inline QString toQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string fromQ(const QString& s) { return s.toUtf8().toStdString(); }

// The first `limit` characters of a text, counted as an edit's length limit counts them, without
// splitting a character in two. A limit of 0 or less means no limit.
inline std::string CutToLength(const std::string& s, int limit) {
    if (limit <= 0 || s.size() <= static_cast<std::size_t>(limit)) return s;  // bytes never undercount
    QString q = toQ(s);
    if (q.size() <= limit) return s;
    q.truncate(q.at(limit).isLowSurrogate() ? limit - 1 : limit);
    return fromQ(q);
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
