#include "settings/Settings.h"

#include "settings/AtomicFile.h"
#include "settings/ProfileText.h"
#include "text/Encoding.h"

#include <QDir>

#include <cmath>

namespace nv {
namespace {

/// The reader's buffer holds 255 bytes: at most 254 bytes of value.
constexpr int ValueBytes = 254;

QString trimSpaces(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

/// "//" starts a comment: the character in front of it goes too, so that
/// "value //comment" reads as "value".
QString cutComment(const QString &value)
{
    const qsizetype i = value.indexOf(QStringLiteral("//"));
    if (i < 0)
        return value;
    // For "value //comment" i is 6 and p is 7, so 5 characters stay. For "a//b" i is 1 and p is 2,
    // which gives empty text.
    const qsizetype p = i + 1; // position counted from 1
    return p >= 3 ? value.left(p - 2) : QString();
}

/// A value is one line: line breaks would start new keys or sections.
QString oneLine(const QString &value)
{
    QString v = value;
    v.remove(u'\r');
    v.remove(u'\n');
    return v;
}

} // namespace

QString settingsPath()
{
    return QDir(appFolder()).filePath(QStringLiteral("Server.INI"));
}

QString stripChar(const QString &text, int code)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() != code)
            out += c;
    return out;
}

namespace {

/// A value written in quotes, as the Windows profile reader gives it: one
/// pair of matching quotes (" or ') around the value, blanks outside them
/// aside, is dropped; any other value is kept as it stands.
QByteArray unquoted(const QByteArray &raw)
{
    qsizetype b = 0, e = raw.size();
    while (b < e && raw[b] == ' ')
        ++b;
    while (e > b && raw[e - 1] == ' ')
        --e;
    if (e - b >= 2 && (raw[b] == '"' || raw[b] == '\'') && raw[e - 1] == raw[b])
        return raw.mid(b + 1, e - b - 2);
    return raw;
}

/// A value as the reader gives it: the raw bytes of the key (or the
/// default) without surrounding quotes, cut to 254 bytes, the comment cut
/// off, NULs removed, spaces trimmed.
QString cleanValue(const std::optional<QByteArray> &raw, const QString &def)
{
    const QByteArray bytes = profile::cutCp936(raw ? unquoted(*raw) : toCp936(def), ValueBytes);
    QString value = cutComment(fromCp936(bytes));
    value = stripChar(value, 0);
    return trimSpaces(value);
}

QByteArray wholeFile(const QString &file)
{
    // A file that cannot be read counts as empty, so each lookup in a snapshot of it falls back to
    // its default.
    QByteArray content;
    return readWholeFile(file, content) ? content : QByteArray();
}

} // namespace

QString readProfileValue(const QString &file, const QString &section, const QString &key, const QString &def)
{
    QByteArray content;
    std::optional<QByteArray> raw;
    if (readWholeFile(file, content))
        raw = profile::lookup(content, section, key);
    return cleanValue(raw, def);
}

ProfileSnapshot::ProfileSnapshot(const QString &file) : m_index(wholeFile(file)) {}

QString ProfileSnapshot::value(const QString &section, const QString &key, const QString &def) const
{
    return cleanValue(m_index.find(section, key), def);
}

bool ProfileSnapshot::contains(const QString &section, const QString &key) const
{
    return m_index.find(section, key).has_value();
}

bool writeProfileValue(const QString &file, const QString &section, const QString &key, const QString &value)
{
    return writeProfileValues(file, section, {{key, value}});
}

bool writeProfileValues(const QString &file, const QString &section, const QList<QPair<QString, QString>> &values)
{
    QByteArray content;
    // Without the old content there is nothing to edit: going on would replace the file by one
    // that holds only the new keys.
    if (!readWholeFile(file, content))
        return false;
    // Each update edits the result of the one before it, so a key listed twice ends with its later
    // value.
    for (const auto &[key, value] : values)
        content = profile::update(content, section, key, toCp936(oneLine(value)));
    return replaceFileContents(file, content, true);
}

QString readSetting(const QString &section, const QString &key, const QString &def)
{
    return readProfileValue(settingsPath(), section, key, def);
}

void writeSetting(const QString &section, const QString &key, const QString &value)
{
    writeProfileValue(settingsPath(), section, key, value);
}

bool writeSettings(const QString &section, const QList<QPair<QString, QString>> &values)
{
    return writeProfileValues(settingsPath(), section, values);
}

int settingCount(const QString &value)
{
    const QString v = value.trimmed();
    qsizetype i = 0;
    const qsizetype n = v.size();
    QString number;
    // The leading number is collected by hand so that text after it does no harm: "12abc" gives
    // 12, and "1e3" gives 1 because an exponent is not read.
    if (i < n && (v[i] == u'+' || v[i] == u'-'))
        number += v[i++];
    bool digits = false;
    while (i < n && v[i].isDigit() && v[i].unicode() < 128) {
        number += v[i++];
        digits = true;
    }
    if (i < n && v[i] == u'.') {
        number += v[i++];
        while (i < n && v[i].isDigit() && v[i].unicode() < 128) {
            number += v[i++];
            digits = true;
        }
    }
    // A lone sign or a lone "." is no number, while ".5" and "5." both pass.
    if (!digits)
        return 0;
    bool ok = false;
    double d = number.toDouble(&ok);
    if (!ok)
        return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    d = std::nearbyint(d); // to nearest, halves to even
    // The range is enforced while the number is still a double, since converting one outside the
    // range of int is undefined.
    if (d > 32767.0)
        return 32767;
    if (d < -32768.0)
        return -32768;
    return int(d);
}

int writeTimeoutSeconds()
{
    bool ok = false;
    const int seconds = readSetting(QStringLiteral("Database"), QStringLiteral("WriteTimeout"), QString()).toInt(&ok);
    return ok && seconds >= 0 ? seconds : 30;
}

} // namespace nv
