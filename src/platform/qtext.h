#pragma once
// The one crossing between core text (UTF-8 bytes in std::string) and Qt's QString.
#include <QString>
#include <string>

namespace plat {

inline QString toQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string fromQ(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace plat
