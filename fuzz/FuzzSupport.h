// Shared helpers of the fuzz harnesses.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

/// A broken property: prints what was expected and aborts, so libFuzzer
/// keeps the input as a crash.
#define FUZZ_CHECK(cond, ...)                                                                                          \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "property failed at %s:%d: %s\n", __FILE__, __LINE__, #cond);                         \
            std::fprintf(stderr, "" __VA_ARGS__);                                                                      \
            std::fprintf(stderr, "\n");                                                                                \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace nv::fuzz {

/// Printable form of a text for failure messages.
inline std::string show(const QString &s)
{
    std::string out = "\"";
    for (char c : s.toUtf8().toStdString()) {
        if (uchar(c) < 0x20 || c == '\\' || c == '"') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", unsigned(uchar(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + '"';
}
inline std::string show(const QByteArray &b)
{
    return b.toHex(' ').toStdString();
}

/// One scratch folder for the whole run, on a memory file system when there
/// is one (the settings writer flushes every file it writes).
inline const QString &scratchFolder()
{
    static std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        auto d = std::make_unique<QTemporaryDir>(base + QStringLiteral("/norvane-fuzz-XXXXXX"));
        if (!d->isValid())
            std::abort();
        return d;
    }();
    static const QString path = dir->path();
    return path;
}

/// Writes bytes to a file of the scratch folder, replacing a read-only one.
inline QString scratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(scratchFolder()).filePath(name);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
    return path;
}

/// The code page 936 bytes of one character straight from iconv, used as
/// the oracle: nothing when the code page cannot hold it, or when its bytes
/// would not read back as the same character.
inline std::optional<QByteArray> cp936Of(char32_t ch)
{
    static iconv_t to = iconv_open("CP936", "UTF-32LE");
    static iconv_t from = iconv_open("UTF-32LE", "CP936");
    if (to == iconv_t(-1) || from == iconv_t(-1))
        std::abort();
    if (ch == 0 || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF)
        return std::nullopt;
    auto run = [](iconv_t cd, const char *in, size_t inLen, char *out, size_t outCap) -> long {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in);
        char *dst = out;
        size_t left = outCap;
        if (iconv(cd, &src, &inLen, &dst, &left) == size_t(-1) || inLen != 0)
            return -1;
        return long(outCap - left);
    };
    const char32_t c = ch;
    char bytes[16];
    const long n = run(to, reinterpret_cast<const char *>(&c), 4, bytes, sizeof bytes);
    if (n <= 0)
        return std::nullopt;
    char32_t back[4];
    const long m = run(from, bytes, size_t(n), reinterpret_cast<char *>(back), sizeof back);
    if (m != 4 || back[0] != c)
        return std::nullopt;
    return QByteArray(bytes, int(n));
}

/// True when every character of the text is one the code page holds.
inline bool cp936Holds(const QString &s)
{
    for (char32_t c : s.toUcs4())
        if (!cp936Of(c))
            return false;
    return true;
}

/// A QString from the fuzzer's bytes read as UTF-8 (bad sequences become U+FFFD).
inline QString text(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace nv::fuzz

/// Qt's warnings (a file name holding NUL, say) would only slow the run down.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}
