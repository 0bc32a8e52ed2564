// Notice reader: a Readme.txt of any bytes. Every key reads without a crash
// as a cleaned value (no NUL, no surrounding spaces, at most 254 bytes);
// loadVendorNotice fills the web address with "http://" in front; and a
// value planted in the first "说明" section of the file reads back as written
// when the file's rules keep it intact.
#include "FuzzSupport.h"

#include "session/Notice.h"
#include "settings/Settings.h"
#include "text/Encoding.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace nv;
using namespace nv::fuzz;

namespace {

const char *const Keys[] = {"公司", "作者", "QQ", "QQ群", "电话", "邮箱", "网址", "简介"};

void checkClean(const QString &v)
{
    FUZZ_CHECK(!v.contains(QChar(0)) && !v.startsWith(u' ') && !v.endsWith(u' ') && toCp936(v).size() <= 254,
               "value %s", show(v).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int planted = in.ConsumeIntegralInRange(0, 7);
    const QString value = text(in.ConsumeRandomLengthString(300));
    const std::string head = in.ConsumeRandomLengthString(600);
    const std::string tail = in.ConsumeRemainingBytesAsString();
    const QByteArray before(head.data(), qsizetype(head.size())), after(tail.data(), qsizetype(tail.size()));
    const QString section = QStringLiteral("说明");

    // The file as fetched: any bytes.
    const QByteArray whole = before + after;
    setAppFolder(scratchFolder());
    scratchFile(QStringLiteral("Readme.txt"), whole);
    for (const char *k : Keys)
        checkClean(readNotice(section, QString::fromUtf8(k), QStringLiteral("默认")));
    const VendorNotice notice = loadVendorNotice();
    FUZZ_CHECK(notice.webAddress.startsWith(QStringLiteral("http://")), "web address %s",
               show(notice.webAddress).c_str());
    const QString file = noticeFilePath();
    (void)fileContainsText(file, section);

    // A key planted in the first section of the file.
    if (before.contains('['))
        return 0;
    const QString key = QString::fromUtf8(Keys[planted]);
    const QByteArray planting =
        before + toCp936(QStringLiteral("\r\n[说明]\r\n") + key + u'=') + toCp936(value) + "\r\n" + after;
    scratchFile(QStringLiteral("Readme.txt"), planting);
    const QString read = readNotice(section, key, QString());
    checkClean(read);
    FUZZ_CHECK(fileContainsText(file, section), "marker not found");
    const bool intact = cp936Holds(value) && !value.contains(QStringLiteral("//")) && !value.contains(u'\r') &&
                        !value.contains(u'\n') && !value.startsWith(u' ') && !value.endsWith(u' ') &&
                        toCp936(value).size() <= 254;
    if (intact)
        FUZZ_CHECK(read == value, "planted %s, read %s", show(value).c_str(), show(read).c_str());
    setAppFolder(QString());
    return 0;
}
