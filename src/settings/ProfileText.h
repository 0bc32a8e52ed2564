#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace nv::profile {

/// The profile layout on code page 936 bytes: "[section]" lines open a
/// section, "key=value" lines set a key. Names match without regard to case;
/// the first matching section and, inside it, the first matching key win.

/// Raw value bytes (everything after the first '=' up to the line end) of
/// key in section, or nothing when the key is missing.
std::optional<QByteArray> lookup(const QByteArray &content, const QString &section, const QString &key);

/// Every key of a content read once, for many lookups: find() gives what
/// lookup() gives on the same content.
class Index {
public:
    explicit Index(const QByteArray &content);
    std::optional<QByteArray> find(const QString &section, const QString &key) const;

private:
    // Case-folded section name -> case-folded key -> raw value bytes, for the
    // first section of each name and the first key of each name inside it.
    QHash<QString, QHash<QString, QByteArray>> m_sections;
};

/// The content with key set to value: the value of an existing key is
/// replaced in place, a missing key is added at the end of its section, a
/// missing section at the end of the file. Every other byte is unchanged.
QByteArray update(const QByteArray &content, const QString &section, const QString &key, const QByteArray &value);

/// At most maxBytes bytes of code page 936 text, never splitting a two-byte character.
QByteArray cutCp936(const QByteArray &bytes, int maxBytes);

} // namespace nv::profile
