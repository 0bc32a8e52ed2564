#pragma once

#include <QString>

namespace nv {

/// Reads a value enclosed up to `close`, starting at i on the opening
/// character; a doubled closing character stands for itself. Leaves i just
/// after the closing character (or at the end of an unclosed value).
inline QString readEnclosed(const QString &s, qsizetype &i, QChar close)
{
    const qsizetype n = s.size();
    QString v;
    ++i;
    while (i < n) {
        if (s[i] == close) {
            if (i + 1 < n && s[i + 1] == close) {
                v += close;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        v += s[i++];
    }
    return v;
}

} // namespace nv
