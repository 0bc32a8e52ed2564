// Settings reader and writer: a file of any bytes, a section, a key and a
// value. The write changes only the key's own line (or adds it, or the
// section and it) and leaves every other line byte for byte; the raw value
// reads back exactly; through readProfileValue a value the file's rules keep
// intact reads back equal, and a longer one reads as its first 254 bytes.
// The index read once finds what the line-by-line lookup finds.
#include "FuzzSupport.h"

#include "settings/ProfileText.h"
#include "settings/Settings.h"
#include "text/Encoding.h"

#include <QFileInfo>

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

using namespace nv;
using namespace nv::fuzz;

namespace {

bool blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

/// A section or key name that the profile layout can hold as it is.
bool usableName(const QString &name, bool isKey)
{
    if (name.isEmpty() || blank(name.front()) || blank(name.back()) || !cp936Holds(name))
        return false;
    for (QChar c : name)
        if (c == u'\r' || c == u'\n' || c == u'[' || c == u']' || (isKey && c == u'='))
            return false;
    return true;
}

/// Lines with their terminators.
std::vector<QByteArray> lines(const QByteArray &content)
{
    std::vector<QByteArray> out;
    qsizetype pos = 0;
    while (pos < content.size()) {
        const qsizetype nl = content.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? content.size() : nl + 1;
        out.push_back(content.mid(pos, end - pos));
        pos = end;
    }
    return out;
}

/// The text of a line without "\r\n" or "\n".
QByteArray bodyOf(const QByteArray &line)
{
    QByteArray b = line;
    if (b.endsWith('\n'))
        b.chop(1);
    if (b.endsWith('\r'))
        b.chop(1);
    return b;
}

/// The new content differs from the old one only by the key's line: the
/// value part of one key line replaced, or the key line inserted between
/// two lines (or appended with a new section header), an unterminated last
/// line getting its terminator first. Every other line stays byte for byte.
void checkOnlyKeyLineChanged(const QByteArray &before, const QByteArray &after, const QString &section,
                             const QString &key, const QByteArray &value)
{
    if (before == after)
        return;
    const auto a = lines(before);
    auto join = [&](size_t from, size_t to) {
        QByteArray out;
        for (size_t k = from; k < to; ++k)
            out += a[k];
        return out;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        const QByteArray body = bodyOf(a[i]);
        const qsizetype eq = body.indexOf('=');
        if (eq >= 0 && after == join(0, i) + a[i].left(eq + 1) + value + a[i].mid(body.size()) + join(i + 1, a.size()))
            return;
    }
    const QByteArray keyBytes = toCp936(key);
    const QByteArray header = '[' + toCp936(section) + ']';
    for (const QByteArray &eol : {QByteArray("\r\n"), QByteArray("\n")}) {
        for (size_t j = 0; j <= a.size(); ++j) {
            QByteArray head = join(0, j);
            // An unterminated last line gets its terminator; one ending in a
            // lone "\r" only the "\n", so it reads as before.
            if (j == a.size() && !head.isEmpty() && !head.endsWith('\n'))
                head += head.endsWith('\r') ? QByteArray("\n") : eol;
            const QByteArray tail = join(j, a.size());
            if (after == head + keyBytes + '=' + value + eol + tail)
                return;
            if (j == a.size() && after == head + header + eol + keyBytes + '=' + value + eol)
                return;
        }
    }
    FUZZ_CHECK(false, "other lines changed:\nbefore %s\nafter  %s", show(before).c_str(), show(after).c_str());
}

/// What readProfileValue gives for a value without "//", NUL and line
/// breaks: its first 254 bytes (never half a character), spaces trimmed.
QString expectedRead(const QString &value)
{
    QString kept;
    int bytes = 0;
    for (char32_t c : value.toUcs4()) {
        const int n = int(cp936Of(c)->size());
        if (bytes + n > 254)
            break;
        bytes += n;
        kept += QString::fromUcs4(&c, 1);
    }
    qsizetype b = 0, e = kept.size();
    while (b < e && kept[b] == u' ')
        ++b;
    while (e > b && kept[e - 1] == u' ')
        --e;
    return kept.mid(b, e - b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString section = text(in.ConsumeRandomLengthString(40));
    const QString key = text(in.ConsumeRandomLengthString(40));
    const QString value = text(in.ConsumeRandomLengthString(400));
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray content(rest.data(), qsizetype(rest.size()));

    // The writer keeps a value on one line.
    QString oneLine = value;
    oneLine.remove(u'\r');
    oneLine.remove(u'\n');
    const QByteArray valueBytes = toCp936(oneLine);

    const QByteArray updated = profile::update(content, section, key, valueBytes);
    // Reading any content never fails; cutting never splits a character.
    const std::optional<QByteArray> looked = profile::lookup(content, section, key);
    FUZZ_CHECK(profile::Index(content).find(section, key) == looked, "index and lookup differ for [%s] %s",
               show(section).c_str(), show(key).c_str());
    const QByteArray cut = profile::cutCp936(content, 254);
    FUZZ_CHECK(cut.size() <= 254 && content.startsWith(cut), "cut");

    if (!usableName(section, false) || !usableName(key, true))
        return 0;
    const std::optional<QByteArray> raw = profile::lookup(updated, section, key);
    FUZZ_CHECK(raw && *raw == valueBytes, "[%s] %s: raw value %s, written %s", show(section).c_str(), show(key).c_str(),
               raw ? show(*raw).c_str() : "missing", show(valueBytes).c_str());
    checkOnlyKeyLineChanged(content, updated, section, key, valueBytes);
    // A second write of the same value changes nothing.
    FUZZ_CHECK(profile::update(updated, section, key, valueBytes) == updated, "second write changed the file");

    // The same through the file: the file holds what update gives, is
    // read-only afterwards, and reads back by the file's rules.
    const QString file = scratchFile(QStringLiteral("Server.INI"), content);
    FUZZ_CHECK(writeProfileValue(file, section, key, value), "write failed");
    QFile f(file);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == updated, "file differs from the updated text");
    FUZZ_CHECK((QFileInfo(file).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) == 0,
               "file left writable");
    const QString read = readProfileValue(file, section, key, QString());
    FUZZ_CHECK(!read.contains(QChar(0)) && !read.startsWith(u' ') && !read.endsWith(u' ') &&
                   toCp936(read).size() <= 254,
               "read %s", show(read).c_str());
    const bool intact = cp936Holds(oneLine) && !oneLine.contains(QStringLiteral("//"));
    if (intact) {
        const QString want = expectedRead(oneLine);
        FUZZ_CHECK(read == want, "wrote %s, read %s, expected %s", show(value).c_str(), show(read).c_str(),
                   show(want).c_str());
        if (valueBytes.size() <= 254 && !oneLine.startsWith(u' ') && !oneLine.endsWith(u' '))
            FUZZ_CHECK(read == oneLine, "intact value changed");
    }
    return 0;
}
