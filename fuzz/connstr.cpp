// Connection strings: values escaped with odbcEscape parse back to the same
// attributes; the login's strings, whatever the server, user, password and
// database typed, map to exactly the driver string's own attributes with
// those values; mapping any text throws nothing but DbError, and its message
// never holds the password; redaction replaces every password value.
#include "FuzzSupport.h"

#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "session/LoginLogic.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace nv;
using namespace nv::fuzz;

namespace {

// Names drawn by index, so a new entry also needs the upper bound 7 in checkRoundTrip raised. None
// holds an equals sign or a semicolon, which is why checkRoundTrip writes them as they stand and
// escapes only the values.
const char *const Names[] = {"Server", "Uid", "Pwd", "Database", "Password", "App Name", "DRIVER", "Port"};

void checkRoundTrip(FuzzedDataProvider &in)
{
    ConnectionAttributes given;
    QString s;
    const int n = in.ConsumeIntegralInRange(1, 6);
    // The same name may be drawn twice and a value may be empty, and the parser has to keep both.
    // Once the input runs out, the provider gives 0 and an empty string, so the remaining rounds
    // each append an empty Server attribute.
    for (int k = 0; k < n; ++k) {
        const QString name = QLatin1String(Names[in.ConsumeIntegralInRange(0, 7)]);
        const QString value = text(in.ConsumeRandomLengthString(32));
        given.append({name, value});
        s += name + u'=' + odbcEscape(value) + u';';
    }
    const ConnectionAttributes parsed = parseConnectionString(s);
    // The counts are compared before the loop below, which indexes parsed by the positions of
    // given.
    FUZZ_CHECK(parsed.size() == given.size(), "%d attributes written, %d read from %s", int(given.size()),
               int(parsed.size()), show(s).c_str());
    for (qsizetype k = 0; k < given.size(); ++k)
        FUZZ_CHECK(parsed[k] == given[k], "attribute %s: wrote %s, read %s=%s from %s", show(given[k].first).c_str(),
                   show(given[k].second).c_str(), show(parsed[k].first).c_str(), show(parsed[k].second).c_str(),
                   show(s).c_str());
}

/// The driver string of a SQL Server login holds the driver's attributes
/// once each, with the typed values.
void checkDriverString(const ConnectionTarget &t, const QString &server, const QString &user, const QString &password,
                       const QString &database)
{
    FUZZ_CHECK(t.backend == Backend::Odbc || t.backend == Backend::Sqlite, "backend");
    // A SQLite target has no driver string to compare.
    if (t.backend != Backend::Odbc)
        return;
    const ServerAddress addr = parseServerName(server);
    QString host = addr.host;
    // A port takes precedence over an instance name. Host h with instance X and port 0 is expected
    // as Server h\X without a Port attribute; with port 1433 it is Server h and Port 1433, and X
    // appears nowhere.
    if (!addr.instance.isEmpty() && addr.port == 0)
        host += u'\\' + addr.instance;
    ConnectionAttributes want = {{QStringLiteral("DRIVER"), QStringLiteral("FreeTDS")},
                                 {QStringLiteral("Server"), host}};
    if (addr.port > 0)
        want.append({QStringLiteral("Port"), QString::number(addr.port)});
    want.append({QStringLiteral("UID"), user});
    want.append({QStringLiteral("PWD"), password});
    // An empty database leaves its attribute out, while an empty user or password still stands as
    // UID or PWD with an empty value.
    if (!database.isEmpty())
        want.append({QStringLiteral("Database"), database});
    want.append({QStringLiteral("ClientCharset"), QStringLiteral("UTF-8")});
    want.append({QStringLiteral("TDS_Version"), QStringLiteral("7.4")});
    want.append({QStringLiteral("PacketSize"), QStringLiteral("32767")});
    // Parsing the string back compares the values themselves, however they were escaped. The
    // comparison covers order too, so want has to be built in the order the driver string is
    // written.
    const ConnectionAttributes got = parseConnectionString(t.odbcString);
    FUZZ_CHECK(got == want, "driver string %s for server %s user %s password %s database %s",
               show(t.odbcString).c_str(), show(server).c_str(), show(user).c_str(), show(password).c_str(),
               show(database).c_str());
}

void checkLogin(FuzzedDataProvider &in)
{
    const QString server = text(in.ConsumeRandomLengthString(32));
    const QString user = text(in.ConsumeRandomLengthString(16));
    const QString password = text(in.ConsumeRandomLengthString(32));
    const QString database = text(in.ConsumeRandomLengthString(16));
    SqlServerDriver driver;
    // The same name as the DRIVER value checkDriverString expects; the two change together.
    driver.driver = QStringLiteral("FreeTDS");
    driver.freeTds = true;
    driver.freeTdsMajor = 1;
    driver.freeTdsMinor = 4;
    // The two functions take the database at different positions, last in one and second in the
    // other. All arguments are strings, so a swap would still compile.
    const QString strings[] = {login::catalogConnectionString(server, user, password, database),
                               login::accountConnectionString(server, database, user, password)};
    // Kept in the order of strings, since the loop pairs the two arrays by index.
    const QString blanked[] = {login::catalogConnectionString(server, user, QString(), database),
                               login::accountConnectionString(server, database, user, QString())};
    for (int k = 0; k < 2; ++k) {
        const QString &s = strings[k];
        // The same string and message without the password: text that shows
        // anyway is no leak.
        QString shownAnyway = blanked[k];
        try {
            (void)mapConnectionString(blanked[k], driver);
        } catch (const DbError &e) {
            shownAnyway += e.description();
        }
        // Very short passwords turn up in a string by chance, so those under four characters are
        // not looked for. Nor is one such as "Server" when the blanked string already holds that
        // word.
        const bool secret = password.size() >= 4 && !shownAnyway.contains(password);
        // A DbError is an accepted outcome here and only its message is examined; an exception of
        // another type goes uncaught and ends the run.
        try {
            checkDriverString(mapConnectionString(s, driver), server, user, password, database);
        } catch (const DbError &e) {
            FUZZ_CHECK(!secret || !e.description().contains(password), "message %s shows the password %s",
                       show(e.description()).c_str(), show(password).c_str());
        }
        // Outside the try block, so redaction is checked even for a string that mapping refused.
        const QString shown = redactConnectionString(s);
        FUZZ_CHECK(!secret || !shown.contains(password), "redacted %s shows the password %s", show(shown).c_str(),
                   show(password).c_str());
    }
}

void checkRedaction(FuzzedDataProvider &in)
{
    const QString password = text(in.ConsumeRandomLengthString(32));
    QString single = password, dbl = password;
    // Inside a quoted value only the enclosing quote character is doubled: it's becomes 'it''s' in
    // the single-quoted form but stays "it's" in the double-quoted one.
    single.replace(u'\'', QStringLiteral("''"));
    dbl.replace(u'"', QStringLiteral("\"\""));
    const struct {
        QString given, shown;
    } cases[] = {
        {QStringLiteral("Driver={SQL Server};Server=h;Uid=u;Pwd=") + odbcEscape(password) +
             QStringLiteral(";Database=d"),
         QStringLiteral("Driver={SQL Server};Server=h;Uid=u;Pwd=***;Database=d")},
        {QStringLiteral("Provider=SQLOLEDB;Server=h;Database=d;Uid=u;PWD=") + odbcEscape(password) + u';',
         QStringLiteral("Provider=SQLOLEDB;Server=h;Database=d;Uid=u;PWD=***;")},
        {QStringLiteral("Provider=SQLOLEDB;Password='") + single + QStringLiteral("';Server=h"),
         QStringLiteral("Provider=SQLOLEDB;Password=***;Server=h")},
        {QStringLiteral("Provider=SQLOLEDB;Password=\"") + dbl + QStringLiteral("\";Server=h"),
         QStringLiteral("Provider=SQLOLEDB;Password=***;Server=h")},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='x';Jet OLEDB:Database Password='") + single +
             u'\'',
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='x';Jet OLEDB:Database Password=***")},
    };
    // The whole text must match, so the spelling of the key, the other attributes and a final
    // semicolon or its absence all have to survive. An empty password also shows as ***, and one
    // holding a semicolon must not end early and leave its rest behind.
    for (const auto &c : cases)
        FUZZ_CHECK(redactConnectionString(c.given) == c.shown, "%s redacted to %s", show(c.given).c_str(),
                   show(redactConnectionString(c.given)).c_str());
}

/// Any text: mapping fails only with DbError; a redacted text holds no
/// password value but "***".
void checkAnyText(const QString &s)
{
    try {
        (void)mapConnectionString(s);
    } catch (const DbError &) {
    }
    // The parser decides what counts as a password value, so redaction has to agree with it even
    // on malformed text. An empty value fails as well, since only *** is accepted.
    for (const auto &a : parseConnectionString(redactConnectionString(s))) {
        const bool pw =
            a.first.compare(u"pwd", Qt::CaseInsensitive) == 0 || a.first.compare(u"password", Qt::CaseInsensitive) == 0;
        FUZZ_CHECK(!pw || a.second == u"***", "redacted %s still has %s=%s", show(s).c_str(), show(a.first).c_str(),
                   show(a.second).c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The provider takes integers from the end of the input and strings from the front, so the
    // last byte picks the check: 6 gives 6 % 4 = 2, the redaction cases. Empty input gives 0, a
    // round trip of one empty Server attribute. Reordering the cases or the draws inside them
    // changes what saved inputs exercise.
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        checkRoundTrip(in);
        break;
    case 1:
        checkLogin(in);
        break;
    case 2:
        checkRedaction(in);
        break;
    default:
        // Takes all that is left, with no length limit and without the backslash ending that
        // ConsumeRandomLengthString gives its strings.
        checkAnyText(text(in.ConsumeRemainingBytesAsString()));
        break;
    }
    return 0;
}
