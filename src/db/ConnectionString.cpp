#include "db/ConnectionString.h"

#include "db/AccessImport.h"
#include "db/DbError.h"
#include "text/TextScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace nv {

namespace {

struct Span {
    QString name;
    QString value;
    qsizetype begin = 0; // whole "name=value" text
    qsizetype end = 0;
};

// Reads a braced or quoted value starting at i (on the opening character);
// leaves i at the ';' after it or the end.
QString readEnclosedValue(const QString &s, qsizetype &i, QChar close)
{
    QString v = readEnclosed(s, i, close);
    // Drops whatever stands between the enclosed value and the next ';', so that the caller's scan
    // resumes at a separator.
    while (i < s.size() && s[i] != u';')
        ++i;
    return v;
}

// Reads one attribute value starting at i; leaves i after it (at ';' or the end).
QString readValue(const QString &s, qsizetype &i)
{
    const qsizetype n = s.size();
    // Blanks are skipped before the opening character is tested; otherwise a brace or quote after
    // "= " would be read as ordinary text.
    while (i < n && s[i] == u' ')
        ++i;
    if (i < n && s[i] == u'{')
        return readEnclosedValue(s, i, u'}');
    // The opening quote is also passed as the closing one, so a single-quoted value may hold
    // double quotes and the reverse.
    if (i < n && (s[i] == u'\'' || s[i] == u'"'))
        return readEnclosedValue(s, i, s[i]);
    const qsizetype start = i;
    while (i < n && s[i] != u';')
        ++i;
    // An unenclosed value ends at the first ';' and loses its outer blanks, but may hold '=':
    // a=b=c gives the value b=c.
    return s.mid(start, i - start).trimmed();
}

QList<Span> parseSpans(const QString &s)
{
    QList<Span> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && (s[i] == u';' || s[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        Span sp;
        sp.begin = i;
        const qsizetype eq = s.indexOf(u'=', i);
        const qsizetype semi = s.indexOf(u';', i);
        if (eq < 0 || (semi >= 0 && semi < eq)) { // a name without a value
            sp.name = s.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi;
            sp.end = i;
            out.append(sp);
            continue;
        }
        sp.name = s.mid(i, eq - i).trimmed();
        i = eq + 1;
        sp.value = readValue(s, i);
        sp.end = i;
        out.append(sp);
    }
    return out;
}

bool isPasswordName(const QString &name)
{
    return name.compare(u"pwd", Qt::CaseInsensitive) == 0 || name.compare(u"password", Qt::CaseInsensitive) == 0 ||
           name.compare(u"Jet OLEDB:Database Password", Qt::CaseInsensitive) == 0;
}

// The order of names ranks them, not the order in the string: with Server before Data Source, the
// string Data Source=a;Server=b gives b. Of duplicates the first counts. A name present with an
// empty value ends the search as well, so an empty result does not tell whether the name was
// there.
QString firstOf(const ConnectionAttributes &a, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        for (const auto &p : a)
            if (p.first.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                return p.second;
    }
    return {};
}

// Tests presence alone: DSN= with nothing after it counts here, where firstOf would return an
// empty string.
bool hasAny(const ConnectionAttributes &a, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        for (const auto &p : a)
            if (p.first.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

bool isSqlServerDriverName(const QString &d)
{
    return d.compare(u"SQL Server", Qt::CaseInsensitive) == 0 ||
           d.startsWith(u"SQL Server Native Client", Qt::CaseInsensitive) ||
           d.startsWith(u"SQL Native Client", Qt::CaseInsensitive) ||
           (d.startsWith(u"ODBC Driver", Qt::CaseInsensitive) && d.endsWith(u"for SQL Server", Qt::CaseInsensitive));
}

// psqlODBC, by its registered names ("PostgreSQL Unicode", "PostgreSQL ANSI",
// "PostgreSQL ODBC Driver(UNICODE)") or its library.
bool isPostgreSqlDriverName(const QString &d)
{
    return d.contains(u"PostgreSQL", Qt::CaseInsensitive) || d.contains(u"psqlodbc", Qt::CaseInsensitive);
}

bool isSqlServerProvider(const QString &p)
{
    return p.compare(u"SQLOLEDB", Qt::CaseInsensitive) == 0 || p.startsWith(u"SQLOLEDB.", Qt::CaseInsensitive) ||
           p.startsWith(u"SQLNCLI", Qt::CaseInsensitive) || p.startsWith(u"MSOLEDBSQL", Qt::CaseInsensitive);
}

// A path as the Windows tool writes it (backslashes) made usable here.
QString localPath(const QString &path)
{
    // A path that exists as written is kept, because a backslash is a legal character in a Unix
    // file name. The converted path is not tested here; callers check it themselves.
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

// The login builds its strings by appending the typed values unchanged, so a
// value may itself hold ";Name=". A string of one of those fixed shapes is
// therefore read by its shape: each value runs up to the next fixed marker,
// and the password (the freest value) up to the last one. Read that way a
// typed value can never add or change an attribute.
struct Shape {
    const char *prefix;
    std::initializer_list<const char *> markers; // in order; the value after each is named by it
    const char *tail;                            // text that ends the last value, or ""
    bool escapedFirst; // a string whose ODBC reading gives exactly these names once each is read that way
};

// Takes the braces off a value cut out by its shape, so {a;b} gives a;b. In {a};{b} the braced
// text stops at the ';' before the end, so that value is returned as it stands.
QString unbrace(const QString &v)
{
    if (v.size() < 2 || v.front() != u'{' || v.back() != u'}')
        return v;
    qsizetype i = 0;
    QString inner = readValue(v, i);
    return i == v.size() ? inner : v;
}

std::optional<ConnectionAttributes> readShaped(const QString &s, const Shape &shape)
{
    const QString prefix = QLatin1String(shape.prefix);
    if (!s.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    std::vector<QString> markers;
    for (const char *m : shape.markers)
        markers.push_back(QLatin1String(m));
    // Positions: each marker after the previous one; the marker after the
    // password is searched from the end.
    std::vector<qsizetype> at(markers.size());
    qsizetype from = prefix.size() - markers[0].size();
    if (!s.mid(from, markers[0].size()).startsWith(markers[0], Qt::CaseInsensitive))
        return std::nullopt;
    at[0] = from;
    for (size_t k = 1; k < markers.size(); ++k) {
        const bool afterPassword =
            QString(QLatin1String(*(shape.markers.begin() + k - 1))).contains(u"Pwd", Qt::CaseInsensitive);
        const qsizetype p = afterPassword
                                ? s.lastIndexOf(markers[k], -1, Qt::CaseInsensitive)
                                : s.indexOf(markers[k], at[k - 1] + markers[k - 1].size(), Qt::CaseInsensitive);
        if (p < at[k - 1] + markers[k - 1].size())
            return std::nullopt;
        at[k] = p;
    }
    ConnectionAttributes out;
    for (size_t k = 0; k < markers.size(); ++k) {
        const qsizetype b = at[k] + markers[k].size();
        qsizetype e = k + 1 < markers.size() ? at[k + 1] : s.size();
        if (k + 1 == markers.size()) {
            const QString tail = QLatin1String(shape.tail);
            if (!tail.isEmpty()) {
                const qsizetype t = s.lastIndexOf(tail, -1, Qt::CaseInsensitive);
                if (t >= b)
                    e = t;
                else if (e > b && s[e - 1] == tail.front()) // the string ends with the closing quote
                    --e;
            } else if (e > b && s[e - 1] == u';') {
                --e;
            }
        }
        QString name = markers[k];
        name.remove(u';');
        name.remove(u'=');
        name.remove(u'\'');
        out.append({name, unbrace(s.mid(b, e - b))});
    }
    return out;
}

ConnectionAttributes readAttributes(const QString &s)
{
    static const Shape shapes[] = {
        {"Driver={SQL Server};Server=", {"Server=", ";Uid=", ";Pwd=", ";Database="}, "", true},
        {"Provider=SQLOLEDB;Server=", {"Server=", ";Database=", ";Uid=", ";Pwd="}, "", true},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source='", {"Data Source='"}, "';", false},
    };
    for (const Shape &sh : shapes) {
        if (sh.escapedFirst && s.startsWith(QLatin1String(sh.prefix), Qt::CaseInsensitive)) {
            // Values escaped by the caller: the plain reading is exact when
            // it finds each expected name once and nothing else.
            const ConnectionAttributes plain = parseConnectionString(s);
            QStringList expected{QString(QLatin1String(sh.prefix)).section(u'=', 0, 0)};
            for (const char *m : sh.markers)
                expected << QString(QLatin1String(m)).remove(u';').remove(u'=');
            bool clean = plain.size() == expected.size();
            for (const auto &p : plain)
                clean = clean && expected.contains(p.first, Qt::CaseInsensitive) &&
                        std::count_if(plain.begin(), plain.end(), [&](const auto &o) {
                            return o.first.compare(p.first, Qt::CaseInsensitive) == 0;
                        }) == 1;
            if (clean)
                return plain;
        }
        if (auto a = readShaped(s, sh)) {
            const QString head = QString(QLatin1String(sh.prefix)).section(u';', 0, 0);
            a->prepend({head.section(u'=', 0, 0), head.section(u'=', 1).remove(u'{').remove(u'}')});
            return *a;
        }
    }
    return parseConnectionString(s);
}

QString appendAttr(const QString &name, const QString &value)
{
    return name + u'=' + odbcEscape(value) + u';';
}

// In seconds. A missing, non-numeric, zero or negative value gives 15, the same as
// ConnectionTarget's default.
int timeoutFrom(const ConnectionAttributes &a)
{
    bool ok = false;
    const int t = firstOf(a, {"Connect Timeout", "Connection Timeout", "Timeout", "LoginTimeout"}).toInt(&ok);
    return ok && t > 0 ? t : 15;
}

// Both accepted formats use the Sqlite backend; accessFile marks the one that has to be imported.
// Error texts quote the path as it was given, not the converted one.
ConnectionTarget mapJet(const ConnectionAttributes &a)
{
    const QString given = firstOf(a, {"Data Source", "DBQ"});
    if (given.trimmed().isEmpty())
        throw DbError(QStringLiteral("The connection string names no database file (Data Source)."));
    const QString file = localPath(given);
    QFileInfo fi(file);
    if (!fi.exists() || !fi.isFile())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(given));
    ConnectionTarget t;
    t.backend = Backend::Sqlite;
    // Made absolute so that a later change of the working directory does not change which file is
    // meant.
    t.sqliteFile = fi.absoluteFilePath();
    if (isSqliteFile(t.sqliteFile))
        return t;
    if (isAccessFile(t.sqliteFile)) {
        t.accessFile = true;
        return t;
    }
    throw DbError(QStringLiteral("Unrecognized database format '%1'.").arg(given));
}

ConnectionTarget mapSqlServer(const ConnectionAttributes &a, const SqlServerDriver &drv)
{
    const QString server = firstOf(a, {"Server", "Data Source", "Address", "Addr"});
    const QString database = firstOf(a, {"Database", "Initial Catalog"});
    const QString user = firstOf(a, {"Uid", "User ID", "User"});
    const QString password = firstOf(a, {"Pwd", "Password"});

    ConnectionTarget t;
    t.loginTimeoutSeconds = timeoutFrom(a);
    const QString folder = embeddedServerFolder(server);
    if (!folder.isEmpty()) {
        if (database.trimmed().isEmpty())
            throw DbError(QStringLiteral("No database given for server '%1'.").arg(server));
        const QString file = QDir(folder).absoluteFilePath(database + QStringLiteral(".sqlite"));
        if (database.contains(u'/') || database.contains(u'\\') || !QFileInfo(file).isFile())
            throw DbError(QStringLiteral("database does not exist: '%1' on server '%2'").arg(database, server));
        t.backend = Backend::Sqlite;
        t.sqliteFile = file;
        return t;
    }
    if (server.trimmed().isEmpty())
        throw DbError(QStringLiteral("No server given in the connection string."));
    if (drv.driver.isEmpty())
        throw DbError(noSqlServerDriverMessage());

    const ServerAddress addr = parseServerName(server);
    QString host = addr.host;
    if (addr.instance.size() && addr.port == 0)
        host += u'\\' + addr.instance;
    if (drv.cannotTakeBrace()) {
        for (const QString &v : {host, user, password, database})
            if (v.contains(u'}'))
                throw DbError(
                    QStringLiteral("服务器名、用户名、密码或数据库名中含有字符“}”，本机的 FreeTDS 驱动（%1.%2 版）"
                                   "无法正确传递它。请改用不含“}”的名称或密码，或升级 FreeTDS 到 1.4 以上。")
                        .arg(drv.freeTdsMajor)
                        .arg(drv.freeTdsMinor));
    }
    QString s = QStringLiteral("DRIVER={") + drv.driver + QStringLiteral("};");
    if (drv.microsoft) {
        // Microsoft's drivers take the port after the host ("host,1433"), as SQL Server's own tools do.
        s += appendAttr(QStringLiteral("Server"), addr.port > 0 ? host + u',' + QString::number(addr.port) : host);
    } else {
        s += appendAttr(QStringLiteral("Server"), host);
        if (addr.port > 0)
            s += QStringLiteral("Port=%1;").arg(addr.port);
    }
    s += appendAttr(QStringLiteral("UID"), user);
    s += appendAttr(QStringLiteral("PWD"), password);
    if (!database.isEmpty())
        s += appendAttr(QStringLiteral("Database"), database);
    // Packets of 32 KiB rather than the server's 4 KiB: a big table's rows
    // come in an eighth of the reads (the server may answer with less).
    if (drv.freeTds)
        s += QStringLiteral("ClientCharset=UTF-8;TDS_Version=7.4;PacketSize=32767;");
    // Driver 18 encrypts by default and then refuses a certificate it cannot
    // verify, and a 用友 server has only the self-signed one SQL Server makes
    // for itself. Encrypt=yes;TrustServerCertificate=yes rather than
    // Encrypt=optional: everything (the password, the account's data) stays
    // encrypted, and it also connects to a server that forces encryption,
    // where Driver 18 would check the certificate even with Encrypt=optional.
    // The server is no more authenticated than with the older drivers, which
    // never check it.
    if (drv.microsoft && drv.odbcDriverVersion >= 18)
        s += QStringLiteral("Encrypt=yes;TrustServerCertificate=yes;");
    t.backend = Backend::Odbc;
    t.odbcString = s;
    return t;
}

} // namespace

ConnectionAttributes parseConnectionString(const QString &s)
{
    ConnectionAttributes out;
    for (const Span &sp : parseSpans(s))
        out.append({sp.name, sp.value});
    return out;
}

// The first match wins among duplicates; an absent name and an empty value give the same result.
QString attribute(const ConnectionAttributes &a, const QString &name)
{
    for (const auto &p : a)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return {};
}

QString odbcEscape(const QString &value)
{
    const bool needs = value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(u'=') ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()))
                       // a leading quote would be read as an OLE DB quoted value
                       || value.startsWith(u'\'') || value.startsWith(u'"');
    if (!needs)
        return value;
    QString v = value;
    v.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + v + u'}';
}

ServerAddress parseServerName(const QString &server)
{
    ServerAddress a;
    QString s = server.trimmed();
    if (s.startsWith(u"tcp:", Qt::CaseInsensitive))
        s = s.mid(4).trimmed();
    const qsizetype comma = s.lastIndexOf(u',');
    if (comma >= 0) {
        bool ok = false;
        const int port = s.mid(comma + 1).trimmed().toInt(&ok);
        if (ok && port > 0 && port < 65536) {
            a.port = port;
            s = s.left(comma).trimmed();
        }
    }
    const qsizetype slash = s.indexOf(u'\\');
    if (slash >= 0) {
        a.instance = s.mid(slash + 1).trimmed();
        s = s.left(slash).trimmed();
    }
    if (s == u"." || s.compare(u"(local)", Qt::CaseInsensitive) == 0 ||
        s.compare(u"(localdb)", Qt::CaseInsensitive) == 0 || s.isEmpty())
        s = QStringLiteral("localhost");
    a.host = s;
    return a;
}

QString embeddedServerFolder(const QString &server)
{
    const QString s = server.trimmed();
    // "." and ".." exist as folders everywhere, so without this test the usual short name for the
    // local machine would pass the folder check below.
    if (s.isEmpty() || s == u"." || s == u"..")
        return {};
    const QString folder = localPath(s);
    return QFileInfo(folder).isDir() ? folder : QString();
}

// Decides only whether a driver is needed, then hands the unchanged string to the other overload,
// which reads it again. The condition must stay the same as the one there, or mapSqlServer would
// be given an empty driver.
ConnectionTarget mapConnectionString(const QString &connectionString)
{
    const ConnectionAttributes a = readAttributes(connectionString);
    const QString provider = attribute(a, QStringLiteral("Provider"));
    const QString driver = attribute(a, QStringLiteral("Driver"));
    // Only strings that need it look the SQL Server driver up.
    if (isSqlServerProvider(provider) || (provider.isEmpty() && isSqlServerDriverName(driver)))
        return mapConnectionString(connectionString, findSqlServerDriver());
    return mapConnectionString(connectionString, SqlServerDriver{});
}

ConnectionTarget mapConnectionString(const QString &connectionString, const SqlServerDriver &drv)
{
    const ConnectionAttributes a = readAttributes(connectionString);
    const QString provider = attribute(a, QStringLiteral("Provider"));
    const QString driver = attribute(a, QStringLiteral("Driver"));
    if (provider.startsWith(u"Microsoft.Jet.OLEDB", Qt::CaseInsensitive) ||
        provider.startsWith(u"Microsoft.ACE.OLEDB", Qt::CaseInsensitive))
        return mapJet(a);
    if (isSqlServerProvider(provider) || (provider.isEmpty() && isSqlServerDriverName(driver)))
        return mapSqlServer(a, drv);
    if (provider.isEmpty() && (!driver.isEmpty() || hasAny(a, {"DSN", "FILEDSN"}))) {
        ConnectionTarget t;
        t.backend = Backend::Odbc;
        t.loginTimeoutSeconds = timeoutFrom(a);
        t.odbcString = connectionString.trimmed();
        if (!t.odbcString.endsWith(u';'))
            t.odbcString += u';';
        // psqlODBC otherwise takes a selection's whole result into memory
        // before it hands over the first row: with a cursor it reads the
        // rows a block at a time, and a big table's first screen is there
        // at once. What the string itself says about it stands.
        if (isPostgreSqlDriverName(driver) && !hasAny(a, {"UseDeclareFetch", "Fetch"}))
            t.odbcString += QStringLiteral("UseDeclareFetch=1;Fetch=2000;");
        return t;
    }
    if (!provider.isEmpty())
        throw DbError(QStringLiteral("Provider cannot be found. It may not be properly installed. (%1)").arg(provider));
    throw DbError(QStringLiteral("The connection string names no provider or driver: %1")
                      .arg(redactConnectionString(connectionString)));
}

// Copies the text between password attributes by position, so spacing and order survive:
// Uid=u;Pwd=x;Database=d becomes Uid=u;Pwd=***;Database=d.
QString redactConnectionString(const QString &connectionString)
{
    QString out;
    qsizetype last = 0;
    for (const Span &sp : parseSpans(connectionString)) {
        if (!isPasswordName(sp.name))
            continue;
        out += connectionString.mid(last, sp.begin - last);
        out += sp.name + QStringLiteral("=***");
        last = sp.end;
    }
    // The rest after the last password, or the whole string when there was none.
    out += connectionString.mid(last);
    return out;
}

QString redactPassword(const QString &message, const QString &password)
{
    QString out = redactConnectionString(message);
    // The length test also keeps out an empty password, which as a search text would match at
    // every position.
    if (password.size() >= 4)
        out.replace(password, QStringLiteral("***"));
    return out;
}

} // namespace nv
