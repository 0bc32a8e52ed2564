#include "journal/Journal.h"

#include "db/DbTypes.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

// The secrets a T-SQL script may carry, blanked before the script goes into
// the journal. The script is read as SQL Server reads it (quoted text with
// its doubled quotes, N'' text, 0x numbers, [names] and "names", -- and
// nested /* */ comments), and each value below is replaced by '******':
// - the value after the options that take a password or secret, whatever
//   the statement (CREATE/ALTER LOGIN, USER and APPLICATION ROLE; the
//   MASTER KEY, certificates, asymmetric and symmetric keys ENCRYPTION BY
//   and DECRYPTION BY PASSWORD; OPEN MASTER KEY / SYMMETRIC KEY; CREATE and
//   ALTER CREDENTIAL ... SECRET; BACKUP and RESTORE ... PASSWORD and
//   MEDIAPASSWORD; ADD SIGNATURE ... WITH PASSWORD);
// - the password arguments of the functions and of the system procedures
//   that take one by position (Functions, Procedures);
// - any parameter or variable given a value whose name says it holds a
//   password or secret (@password = ..., @rmtpassword = ..., @pwd = ...);
// - the password of a connection string inside quoted text (PWD=...;
//   Password=...: OPENROWSET, OPENDATASOURCE, sp_addlinkedserver @provstr)
//   and the password of OPENROWSET's 'source'; 'user'; 'password' form.

namespace nv {

namespace {

const QString Blank = QStringLiteral("******");

/// Options whose value ("= value") is a secret, in any statement.
const char *const SecretOptions[] = {"PASSWORD", "OLD_PASSWORD", "SECRET", "MEDIAPASSWORD"};

/// A function or procedure and the positions (1-based) of its secret
/// arguments; 0 stands for every argument.
struct SecretArguments {
    const char *name;
    std::vector<int> positions;
};

/// Functions: the arguments in brackets.
const SecretArguments Functions[] = {
    {"ENCRYPTBYPASSPHRASE", {1}},  {"DECRYPTBYPASSPHRASE", {1}},     {"PWDENCRYPT", {1}},    {"PWDCOMPARE", {1}},
    {"DECRYPTBYKEYAUTOCERT", {2}}, {"DECRYPTBYKEYAUTOASYMKEY", {2}}, {"DECRYPTBYCERT", {3}}, {"DECRYPTBYASYMKEY", {3}},
    {"SIGNBYCERT", {3}},           {"SIGNBYASYMKEY", {3}},
};

/// System procedures: the arguments after the name, up to the end of the call.
const SecretArguments Procedures[] = {
    {"SP_PASSWORD", {0}},                     // @old, @new, @loginame (all three blanked)
    {"SP_ADDLOGIN", {2}},                     // @loginame, @passwd, ...
    {"SP_ADDAPPROLE", {2}},                   // @rolename, @password
    {"SP_SETAPPROLE", {2}},                   // @rolename, @password, ...
    {"SP_APPROLEPASSWORD", {2}},              // @rolename, @newpwd
    {"SP_ADDLINKEDSRVLOGIN", {5}},            // @rmtsrvname, @useself, @locallogin, @rmtuser, @rmtpassword
    {"SP_CHANGE_USERS_LOGIN", {4}},           // @Action, @UserNamePattern, @LoginName, @Password
    {"SP_CONTROL_DBMASTERKEY_PASSWORD", {2}}, // @db_name, @password, @action
    {"SP_ADDDISTRIBUTOR", {3}},               // @distributor, @heartbeat_interval, @password
    {"SP_CHANGEDISTRIBUTOR_PASSWORD", {1}},   // @password
    {"SP_ADDREMOTELOGIN", {}},                // no password; listed so its arguments are read as a call
};

struct Token {
    enum Kind { Word, Variable, Text, Hex, Number, Name, Punct } kind = Punct;
    qsizetype at = 0, size = 0;
    QString word; // Word and Variable: the text in upper case; Punct: the character
};

/// The script's tokens, comments left out.
std::vector<Token> tokens(const QString &s)
{
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@'; };
    while (i < n) {
        const QChar c = s[i];
        const qsizetype b = i;
        if (c.isSpace()) {
            ++i;
        } else if (const qsizetype end = commentEnd(s, i, true); end != i) {
            i = end; // SQL Server nests block comments
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            i += c == u'\'' ? 1 : 2;
            while (i < n) {
                if (s[i] == u'\'' && i + 1 < n && s[i + 1] == u'\'')
                    i += 2;
                else if (s[i] == u'\'')
                    break;
                else
                    ++i;
            }
            i = std::min(i + 1, n);
            out.push_back({Token::Text, b, i - b, {}});
        } else if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? QChar(u']') : QChar(u'"');
            ++i;
            while (i < n && !(s[i] == close && !(i + 1 < n && s[i + 1] == close)))
                i += s[i] == close ? 2 : 1;
            i = std::min(i + 1, n);
            out.push_back({Token::Name, b, i - b, s.mid(b + 1, i - b - 2).toUpper()});
        } else if (c == u'0' && i + 1 < n && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
            i += 2;
            while (i < n && isxdigit(s[i].unicode() < 128 ? s[i].toLatin1() : 'g'))
                ++i;
            out.push_back({Token::Hex, b, i - b, {}});
        } else if (c.isDigit()) {
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            out.push_back({Token::Number, b, i - b, {}});
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            out.push_back({c == u'@' ? Token::Variable : Token::Word, b, i - b, s.mid(b, i - b).toUpper()});
        } else {
            ++i;
            out.push_back({Token::Punct, b, 1, QString(c)});
        }
    }
    return out;
}

bool isValue(const Token &t)
{
    return t.kind == Token::Text || t.kind == Token::Hex;
}

bool isPunct(const std::vector<Token> &t, size_t i, char c)
{
    return i < t.size() && t[i].kind == Token::Punct && t[i].word == QChar(QLatin1Char(c));
}

/// A word or [name] that names the listed routine (its last part when qualified).
const SecretArguments *routine(const Token &t, const SecretArguments *list, size_t count)
{
    if (t.kind != Token::Word && t.kind != Token::Name)
        return nullptr;
    for (size_t k = 0; k < count; ++k)
        if (t.word == QLatin1String(list[k].name))
            return &list[k];
    return nullptr;
}

bool secretPosition(const SecretArguments &r, int position)
{
    for (int p : r.positions)
        if (p == 0 || p == position)
            return true;
    return false;
}

/// A parameter or variable whose name says it holds a secret.
bool secretName(const QString &upperName)
{
    static const QRegularExpression secret(QStringLiteral("PASSWORD|PASSWD|PWD|SECRET|PASSPHRASE"));
    return secret.match(upperName).hasMatch();
}

} // namespace

QString journalScriptText(const QString &script, const QStringList &passwords)
{
    QString s = script;
    for (const QString &password : passwords)
        if (!password.isEmpty())
            s.replace(password, Blank);
    const std::vector<Token> t = tokens(s);
    std::vector<bool> blank(t.size(), false);
    auto mark = [&](size_t i) {
        if (i < t.size() && isValue(t[i]))
            blank[i] = true;
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const Token &k = t[i];
        // PASSWORD = value, @password = value, and the like.
        if (((k.kind == Token::Word &&
              std::find_if(std::begin(SecretOptions), std::end(SecretOptions),
                           [&](const char *o) { return k.word == QLatin1String(o); }) != std::end(SecretOptions)) ||
             (k.kind == Token::Variable && secretName(k.word))) &&
            isPunct(t, i + 1, '=')) {
            mark(i + 2);
            continue;
        }
        // DECLARE @pwd nvarchar(20) = value.
        if (k.kind == Token::Variable && i + 2 < t.size() && t[i + 1].kind == Token::Word && secretName(k.word)) {
            size_t j = i + 2;
            if (isPunct(t, j, '(')) {
                while (j < t.size() && !isPunct(t, j, ')'))
                    ++j;
                ++j;
            }
            if (isPunct(t, j, '='))
                mark(j + 1);
            continue;
        }
        if (const SecretArguments *f = routine(k, Functions, std::size(Functions)); f && isPunct(t, i + 1, '(')) {
            int depth = 0, position = 1;
            for (size_t j = i + 1; j < t.size(); ++j) {
                if (isPunct(t, j, '(') && ++depth)
                    continue;
                if (isPunct(t, j, ')') && --depth == 0)
                    break;
                if (depth == 1 && isPunct(t, j, ','))
                    ++position;
                else if (depth == 1 && secretPosition(*f, position))
                    mark(j);
            }
            continue;
        }
        if (const SecretArguments *p = routine(k, Procedures, std::size(Procedures))) {
            // Arguments: values, variables, names and numbers, each
            // optionally named (@name = value) and followed by OUTPUT,
            // separated by commas; the call ends where that stops.
            int position = 1;
            size_t j = i + 1;
            while (j < t.size()) {
                // A named one: its name decides (the rule above), not its place.
                const bool named = t[j].kind == Token::Variable && isPunct(t, j + 1, '=');
                if (named)
                    j += 2;
                const bool secret = !named && secretPosition(*p, position);
                if (isPunct(t, j, '{')) {
                    // An ODBC escape such as {Encrypt N'...'} (sp_setapprole): the text inside it.
                    for (++j; j < t.size() && !isPunct(t, j, '}'); ++j)
                        if (secret)
                            mark(j);
                } else if (secret) {
                    mark(j);
                }
                if (isPunct(t, j, '}'))
                    ++j;
                else if (j >= t.size() || t[j].kind == Token::Punct)
                    break;
                else
                    ++j;
                if (j < t.size() && t[j].kind == Token::Word && t[j].word == u"OUTPUT")
                    ++j;
                if (!isPunct(t, j, ','))
                    break;
                ++j;
                ++position;
            }
            continue;
        }
        // OPENROWSET('provider', 'source'; 'user'; 'password', ...).
        if (k.kind == Token::Word && k.word == u"OPENROWSET" && isPunct(t, i + 1, '(')) {
            int semicolons = 0;
            for (size_t j = i + 2; j < t.size() && !isPunct(t, j, ')') && !isPunct(t, j, '('); ++j) {
                if (isPunct(t, j, ';'))
                    ++semicolons;
                else if (semicolons == 2) {
                    mark(j);
                    break;
                }
            }
        }
    }
    // From the end, so that the places before stay where they are.
    static const QRegularExpression connectionPassword(
        QStringLiteral("(\\b(?:pwd|password)\\s*=\\s*)(\\{[^}]*\\}|[^;']*)"),
        QRegularExpression::CaseInsensitiveOption);
    for (size_t i = t.size(); i-- > 0;) {
        const Token &k = t[i];
        if (blank[i]) {
            const bool wide = k.kind == Token::Text && (s[k.at] == u'N' || s[k.at] == u'n');
            s.replace(k.at, k.size,
                      k.kind == Token::Hex ? QStringLiteral("0x") + Blank
                                           : (wide ? QStringLiteral("N'") : QStringLiteral("'")) + Blank + u'\'');
        } else if (k.kind == Token::Text) {
            // A connection string's password inside quoted text.
            QString text = s.mid(k.at, k.size);
            const QString before = text;
            text.replace(connectionPassword, QStringLiteral("\\1") + Blank);
            if (text != before)
                s.replace(k.at, k.size, text);
        }
    }
    return s;
}

} // namespace nv
