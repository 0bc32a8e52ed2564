// Bound values: the text typed into a cell of the edit grid, turned into the
// value bound for the column's type in the row's UPDATE or INSERT
// (bindableValue). Any text converts without a crash, throwing nothing but
// DbError; Null binds as a Null of the column's type, and empty text stays
// apart from it in a text column; a text column binds the text unchanged, a
// decimal column the digits as typed; a whole number within 64 bits binds to
// exactly that integer in every integer column, and one beyond is refused
// with a message naming it; a date or time binds as the moment typed; a value
// converted to the column's type is stored as text that reads back as the
// same value.
#include "FuzzSupport.h"

#include "db/DbError.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"

#include <QRegularExpression>
#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>

using namespace nv;
using namespace nv::fuzz;

namespace {

const int Codes[] = {adEmpty,   adSmallInt,    adInteger,  adSingle,       adDouble,    adCurrency,
                     adDate,    adBoolean,     adTinyInt,  adBigInt,       adGUID,      adBinary,
                     adChar,    adWChar,       adNumeric,  adDBDate,       adDBTime,    adDBTimeStamp,
                     adVarChar, adLongVarChar, adVarWChar, adLongVarWChar, adVarBinary, adLongVarBinary};
constexpr int CodeCount = int(sizeof Codes / sizeof Codes[0]);

bool isInteger(int c)
{
    return c == adSmallInt || c == adInteger || c == adTinyInt || c == adBigInt;
}

/// An optional sign and ASCII digits, the whole text.
bool wholeNumber(const QByteArray &t)
{
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    return whole.match(QString::fromLatin1(t)).hasMatch();
}

/// The text's value, worked out digit by digit; nothing beyond 64 bits.
std::optional<qlonglong> wholeValue(const QByteArray &t)
{
    const bool minus = t.startsWith('-');
    const char *p = t.constData() + (minus || t.startsWith('+') ? 1 : 0);
    unsigned long long magnitude = 0;
    for (; p < t.constData() + t.size(); ++p) {
        const unsigned d = unsigned(*p - '0');
        if (magnitude > (~0ULL - d) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + d;
    }
    if (!minus)
        return magnitude <= 0x7fffffffffffffffULL ? std::optional<qlonglong>(qlonglong(magnitude)) : std::nullopt;
    if (magnitude > 0x8000000000000000ULL)
        return std::nullopt;
    return magnitude == 0x8000000000000000ULL ? std::numeric_limits<qlonglong>::min() : -qlonglong(magnitude);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    return a == b;
}

void checkNull(int code)
{
    const QVariant n = bindableValue(code, QVariant());
    FUZZ_CHECK(n.isNull() && n.isValid(), "Null of type %d binds as %s", code, n.typeName());
    // The Null's own type is the one the column's values bind as.
    // Binary columns take hex text as the grid shows it.
    const QVariant one = bindableValue(code, isBinaryType(code) ? QStringLiteral("0x01") : QStringLiteral("1"));
    if (!isTextType(code) && one.typeId() != QMetaType::QString)
        FUZZ_CHECK(n.typeId() == one.typeId() || (isInteger(code) && n.typeId() == QMetaType::Int),
                   "Null of type %d binds as %s, values as %s", code, n.typeName(), one.typeName());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int code = Codes[in.ConsumeIntegralInRange(0, CodeCount - 1)];
    const QString typed = text(in.ConsumeRemainingBytesAsString());
    checkNull(code);

    QVariant bound;
    try {
        bound = bindableValue(code, typed);
    } catch (const DbError &e) {
        const QByteArray t = typed.trimmed().toUtf8();
        // A binary column takes its bytes as hex text ("0x..."), as the grid shows them.
        if (isBinaryType(code))
            return 0;
        FUZZ_CHECK(isInteger(code) && wholeNumber(t) && !wholeValue(t), "%s refused for type %d: %s",
                   show(typed).c_str(), code, show(e.description()).c_str());
        FUZZ_CHECK(e.description().contains(typed.trimmed()), "the refusal does not name %s: %s", show(typed).c_str(),
                   show(e.description()).c_str());
        return 0;
    }
    FUZZ_CHECK(bound.isValid(), "%s binds as nothing for type %d", show(typed).c_str(), code);

    if (isTextType(code)) {
        FUZZ_CHECK(bound.typeId() == QMetaType::QString && !bound.isNull() && bound.toString() == typed,
                   "text column: %s binds as %s", show(typed).c_str(), show(bound.toString()).c_str());
        return 0;
    }
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty() && !isBinaryType(code)) {
        FUZZ_CHECK(bound.isNull(), "empty text binds as %s for type %d", show(bound.toString()).c_str(), code);
        return 0;
    }
    FUZZ_CHECK(!bound.isNull(), "%s binds as Null for type %d", show(typed).c_str(), code);
    if (code == adNumeric || code == adCurrency) {
        FUZZ_CHECK(bound.typeId() == QMetaType::QString && bound.toString() == trimmed, "decimal %s binds as %s",
                   show(typed).c_str(), show(bound.toString()).c_str());
        return 0;
    }
    if (isBinaryType(code)) {
        // Hex text as the grid shows binary ("0x..."): the bytes it names, which show as the same text.
        FUZZ_CHECK(bound.typeId() == QMetaType::QByteArray &&
                       binaryText(bound.toByteArray()).compare(trimmed, Qt::CaseInsensitive) == 0,
                   "binary %s binds as %s", show(typed).c_str(), show(bound.toByteArray()).c_str());
        return 0;
    }
    if (isInteger(code)) {
        const QByteArray t = trimmed.toUtf8();
        if (wholeNumber(t)) {
            const std::optional<qlonglong> want = wholeValue(t);
            FUZZ_CHECK(want, "beyond 64 bits and not refused: %s", show(typed).c_str());
            FUZZ_CHECK(bound.typeId() == QMetaType::LongLong || bound.typeId() == QMetaType::Int,
                       "%s binds as %s for type %d", show(typed).c_str(), bound.typeName(), code);
            FUZZ_CHECK(bound.toLongLong() == *want, "%s binds as %lld for type %d", show(typed).c_str(),
                       bound.toLongLong(), code);
            // A number that fits an int binds as one in an int-sized column, as before.
            const bool fitsInt = *want >= std::numeric_limits<int>::min() && *want <= std::numeric_limits<int>::max();
            FUZZ_CHECK((bound.typeId() == QMetaType::Int) == (fitsInt && code != adBigInt), "%s binds as %s",
                       show(typed).c_str(), bound.typeName());
        }
    }
    // Text that is not of the column's type is passed on as typed, for the
    // database to refuse.
    if (bound.typeId() == QMetaType::QString) {
        FUZZ_CHECK(bound.toString() == trimmed, "%s passed on as %s", show(typed).c_str(),
                   show(bound.toString()).c_str());
        return 0;
    }
    // A date or time binds as the moment typed: its digits are those typed,
    // missing seconds as zeros, a fraction cut to milliseconds.
    if (bound.typeId() == QMetaType::QDateTime || bound.typeId() == QMetaType::QDate ||
        bound.typeId() == QMetaType::QTime) {
        auto digits = [](const QString &t) {
            QString d;
            for (QChar ch : t)
                if (ch >= u'0' && ch <= u'9')
                    d += ch;
            return d;
        };
        const QString typedDigits = digits(trimmed), boundDigits = digits(QString::fromUtf8(cellText(bound)));
        const bool cut = typedDigits.startsWith(boundDigits);
        const bool padded = boundDigits.startsWith(typedDigits) &&
                            boundDigits.mid(typedDigits.size()).count(u'0') == boundDigits.size() - typedDigits.size();
        FUZZ_CHECK(cut || padded, "%s binds as the moment %s", show(typed).c_str(),
                   show(QString::fromUtf8(cellText(bound))).c_str());
    }
    // What is written reads back as the same value.
    const QVariant back = typedValue(code, cellText(bound));
    FUZZ_CHECK(sameValue(back, bound), "%s binds as %s (%s), reads back as %s (%s)", show(typed).c_str(),
               show(bound.toString()).c_str(), bound.typeName(), show(back.toString()).c_str(), back.typeName());
    return 0;
}
