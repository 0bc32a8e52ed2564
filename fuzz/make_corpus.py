#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses into fuzz/corpus/<harness>/.

The harnesses read their input with libFuzzer's FuzzedDataProvider: strings
from the front (a backslash and any other byte end a string, two backslashes
stand for one), numbers from the back, one byte each for the small ranges
used here. Run it again after changing what a harness reads.
"""
import os

here = os.path.dirname(os.path.abspath(__file__))


def s(text):
    b = text.encode("utf-8") if isinstance(text, str) else text
    return b.replace(b"\\", b"\\\\") + b"\\;"


def gbk(text):
    return text.replace("\n", "\r\n").encode("gbk")


def write(harness, name, data):
    folder = os.path.join(here, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


INI = """[ServerName]
Server=DBSRV01
[UserName]
User=sa
[Password]
Pwd=
[Soft]
Soft=用友通标准版
[ZTName]
ZT=[001]演示帐套
[Year]
Year=2024
[Count]
Count=2
[SoftNames]
Name1=用友通标准版
Name2=T3-用友通标准版
[MdbPath]
Path1=Dict_T.mdb
Path2=Dict_T3.mdb
"""

settings = [
    ("server", "SERVER", "NEWSRV", gbk(INI)),
    ("password", "Pwd", "0a1b2c3d4e5f", gbk(INI)),
    ("new-key", "Note", "值 //注释", gbk(INI)),
    ("new-section", "Zhang", "张三 ", gbk(INI)),
    ("lf-only", "Year", "2025", INI.encode("gbk")),
    ("no-final-eol", "Server", "a=b;c", gbk(INI).rstrip(b"\r\n")),
    ("empty-file", "Server", "x", b""),
    ("long-value", "Server", "长" * 140, gbk(INI)),
    ("crlf-value", "Server", "a\r\nb[x]", gbk(INI)),
    ("bad-bytes", "Server", "v", b"[ServerName]\r\nServer=\x81\r\n\xff[x]\r\nServer\r\n"),
    ("lone-cr", "Note", "x", b"[Year]\r\nYear=2024\r"),
    ("lone-cr-new-section", "Soft", "T3", b"[Year]\r\nYear=2024\r"),
]
for section_key, key, value, content in settings:
    section = {"server": "ServerName", "password": "PassWord", "new-key": "Soft", "new-section": "新节",
               "lf-only": "Year", "no-final-eol": "MdbPath", "empty-file": "ServerName", "long-value": "ServerName",
               "crlf-value": "ServerName", "bad-bytes": "SERVERNAME",
               "lone-cr": "Year", "lone-cr-new-section": "Soft"}[section_key]
    write("settings", section_key, s(section) + s(key) + s(value) + content)

NOTICE = """[说明]
公司=诺凡软件工作室
作者=林诺凡
QQ=800012345
QQ群=300067890
电话=0571-88000000
邮箱=support@norvane.example
网址=www.norvane.example //不带 http
简介=用友小型企业软件的维护
"""
write("notice", "full", s("800012345") + s(b"") + gbk(NOTICE) + bytes([2]))
write("notice", "planted", s("www.example.cn") + s(gbk("; 说明文件\n")) + gbk("[其他]\n公司=x\n") + bytes([6]))
write("notice", "html", s("值") + s(b"") + b"<html><body>404 Not Found</body></html>" + bytes([0]))
write("notice", "nul-and-long", s("a" * 300) + s(b"") + gbk("[说明]\n作者=a\0b  \n") + bytes([1]))

# condition: strings at the front in row order (first, second[, word]);
# at the back, read backwards: row count, then per row column, choice, sort mark.
fields = ["cText", "cVar", "cNote", "cLong", "iQty", "fPrice", "bFlag", "bMark", "iSmall", "iTiny", "fReal",
          "dDate", "dShort", "tStamp", "mMoney", "cChar", "nDec", "cOdd"]


def condition(rows):
    front, back = b"", [len(rows)]
    for col, choice, sorted_, first, second, *word in rows:
        front += s(first) + s(second) + (s(word[0]) if word else b"")
        back += [fields.index(col), choice, 1 if sorted_ else 0]
    return front + bytes(reversed(back))


write("condition", "equal-and-greater", condition([("cText", 0, False, "C001", ""), ("iQty", 1, False, "10", "")]))
write("condition", "quotes", condition([("cText", 0, True, "O'Neil", ""), ("cNote", 6, False, "x'; drop table T --", "")]))
write("condition", "ranges", condition([("iQty", 7, False, "-5", "-10"), ("dDate", 8, False, "2024-01-01", "2024-12-31"),
                                        ("fPrice", 7, False, "1.5", "2")]))
write("condition", "number-text", condition([("iQty", 0, False, "5kg", ""), ("bFlag", 5, False, "1 or 1=1", ""),
                                             ("mMoney", 2, False, "3", "")]))
write("condition", "like", condition([("cVar", 6, False, "abc%_", ""), ("cOdd", 6, True, "]['\"", "")]))
write("condition", "equal-texts", condition([("cText", 0, False, "a'b; --", ""), ("cVar", 0, True, "x''y", ""),
                                              ("cLong", 0, False, "引号'）", "")]))
write("condition", "odd-word", condition([("cText", 9, False, "v", "", "像"), ("cText", 10, False, "", "")]))

# connstr: selector at the back; 0 round trip (count and names at the back),
# 1 login values, 2 a password to redact, 3 any text.
def roundtrip(attrs):
    front, back = b"", [len(attrs) - 1]
    names = ["Server", "Uid", "Pwd", "Database", "Password", "App Name", "DRIVER", "Port"]
    for name, value in attrs:
        front += s(value)
        back.append(names.index(name))
    return front + bytes(reversed(back)) + bytes([0])


write("connstr", "roundtrip", roundtrip([("Server", "h,1433"), ("Pwd", "a;b}c{d"), ("Database", " x ")]))
write("connstr", "roundtrip-quote", roundtrip([("Uid", "o'neil"), ("Pwd", "=")]))
write("connstr", "roundtrip-leading-quote", roundtrip([("Pwd", "'secret'"), ("Uid", '"u"')]))
write("connstr", "login", s("srv\\SQL2008,1433") + s("sa") + s("p;w}d{=") + s("UFSystem") + bytes([1]))
write("connstr", "login-inject", s("h") + s("u;Database=master") + s("x};Server=evil;{") + s("d") + bytes([1]))
write("connstr", "redact", s("S3cr3t;x}") + bytes([2]))
for i, text in enumerate([
        "Driver={SQL Server};Server=h;Uid=sa;Pwd={a;b}}c};Database=D",
        "Provider=SQLOLEDB;Server=h;Database=D;Uid=sa;Pwd=top;",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source='/no/such.mdb';Jet OLEDB:Database Password='x'",
        "DSN=x;PASSWORD=\"p\"\"q\";Password='r'",
        "Server=h;Pwd={unterminated;Uid=x"]):
    write("connstr", "text%d" % i, text.encode() + bytes([3]))

write("cp936", "ini", gbk(INI))
write("cp936", "notice", gbk(NOTICE))
write("cp936", "utf8", "用友通 T3 帐套 € ß 😀".encode())
write("cp936", "bad", b"\x81\n\x81\x30\xff\x80A\xfe")

# selectshape: the last byte picks the form, 0 the text itself (the rest of
# the input), 1 pieces of SQL, one byte each (and one for a space before).
for i, text in enumerate([
        "select id , note from small as \u3000",
        "select * from Accinformation where 1=1",
        "SELECT * FROM [dbo].[Item] WHERE 1=1 And ([cInvName] like '%a%') order by cInvCode",
        "select top 100 * from Area",
        "select top (5) percent * from t",
        "select cCode, [c Name] as 名称, t.x from Customer t where a in (select b from c)",
        "select * from \"客户\" ;",
        "select [a]]b], \"c\"\"d\", `e` from [t]]x] as y where n = 'it''s' -- x\n order by 1",
        "select * from [small",
        "select * from small where a = 'open",
        "select * from A; delete from A",
        "select a.*, b.x from A a, B b",
        "select top (",
        "select t. from t",
        "select * from t /* unclosed",
        "\u3000select\u00a0*\u2028from\tT\u3000",
]):
    write("selectshape", "text%d" % i, text.encode("utf-8") + bytes([0]))
write("selectshape", "pieces", bytes(range(0, 160, 3)) + bytes([1]))

# boundvalue: the text typed (the front) and, in the last byte, the column
# type's index in the harness's list.
codes = ["adEmpty", "adSmallInt", "adInteger", "adSingle", "adDouble", "adCurrency", "adDate", "adBoolean",
         "adTinyInt", "adBigInt", "adGUID", "adBinary", "adChar", "adWChar", "adNumeric", "adDBDate", "adDBTime",
         "adDBTimeStamp", "adVarChar", "adLongVarChar", "adVarWChar", "adLongVarWChar", "adVarBinary",
         "adLongVarBinary"]
for name, code, typed in [
        ("int-3000000000", "adInteger", "3000000000"),
        ("int-beyond-64-bits", "adInteger", "99999999999999999999"),
        ("int-min", "adSmallInt", "-9223372036854775808"),
        ("int-spaces", "adTinyInt", " \u3000+0042\t"),
        ("int-text", "adInteger", "12abc"),
        ("bigint-max", "adBigInt", "9223372036854775807"),
        ("decimal", "adNumeric", " 12.345678901234567890 "),
        ("money", "adCurrency", "-0.0001"),
        ("double", "adDouble", "1e308"),
        ("single-nan", "adSingle", "nan"),
        ("bit", "adBoolean", "True"),
        ("stamp", "adDBTimeStamp", "2024-01-05 10:30:00.1234567"),
        ("date", "adDBDate", "0099-12-31"),
        ("time", "adDBTime", "23:59:59.999"),
        ("text-empty", "adVarWChar", ""),
        ("text-spaces", "adWChar", "  值 \t"),
        ("guid", "adGUID", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"),
        ("binary", "adVarBinary", " \x00\xff"),
        ("empty-int", "adInteger", " \u3000"),
]:
    write("boundvalue", name, typed.encode("utf-8", "surrogatepass") + bytes([codes.index(code)]))


# odbccells: the value at the front; at the back, read from the end, the
# choices in the order the harness makes them (each one byte here).
sql_types = ["CHAR", "VARCHAR", "LONGVARCHAR", "WCHAR", "WVARCHAR", "WLONGVARCHAR", "NUMERIC", "DECIMAL", "INTEGER",
             "SMALLINT", "FLOAT", "REAL", "DOUBLE", "BIT", "TINYINT", "BIGINT", "BINARY", "VARBINARY",
             "LONGVARBINARY", "TYPE_DATE", "TYPE_TIME", "TYPE_TIMESTAMP", "DATE", "TIME", "TIMESTAMP", "GUID",
             "VARIANT", "UNKNOWN0", "UNKNOWN"]


def cell(sql_type, size, utf8, pieces, value, *choices):
    back = [sql_types.index(sql_type), 1, size, utf8, pieces] + list(choices)
    return s(value) + bytes(reversed(back))


def wide(text):
    return text.encode("utf-16-le", "surrogatepass")


# Bound buffers: the length choice (0 Null, 1 SQL_NO_TOTAL, 2 an odd negative,
# 3 beyond the buffer, 6 a length given in the next byte).
for name, data in [
        ("wide-text", cell("WVARCHAR", 20, 0, 0, wide("中文 abc"), 6, 12)),
        ("wide-odd-length", cell("WVARCHAR", 20, 0, 0, wide("abcd"), 6, 7)),
        ("wide-lone-surrogate", cell("WCHAR", 10, 0, 0, wide("a\ud800b\udc00"), 6, 8)),
        ("wide-no-total", cell("WVARCHAR", 20, 0, 0, wide("x"), 1)),
        ("wide-beyond", cell("WVARCHAR", 4, 0, 0, wide("abcdefgh"), 3, 2)),
        ("bytes-negative", cell("VARCHAR", 8, 1, 0, b"abc", 2, 1)),
        ("bytes-invalid-utf8", cell("VARCHAR", 8, 1, 0, b"\xe4\xb8\xff\x80", 6, 4)),
        ("null", cell("NUMERIC", 18, 0, 0, b"12.5", 0)),
        ("decimal", cell("DECIMAL", 18, 0, 0, b"-123.4500", 6, 9)),
        ("integer", cell("INTEGER", 10, 0, 0, b"\xff\xff\xff\xff\xff\xff\xff\x7f", 6, 8)),
        ("stamp", cell("TYPE_TIMESTAMP", 23, 0, 0, b"\xe8\x07\x02\x00\x1d\x00\x17\x00\x3b\x00\x3b\x00\x40\x42\x0f\x00", 6, 16)),
        ("date-year-0", cell("TYPE_DATE", 10, 0, 0, b"\x00\x00\x0c\x00\x1f\x00", 6, 6)),
        ("binary", cell("BINARY", 4, 0, 0, b"\x00\x01\x02\x03", 6, 4)),
]:
    write("odbccells", name, data)
# Pieces: buffer size (one more than the byte), honest, Null (0 is), SQL_NO_TOTAL,
# number of made-up lengths, then those lengths' choices.
for name, data in [
        ("pieces-wide", cell("WLONGVARCHAR", 0, 0, 1, wide("一段很长的中文文本，分几次读出 \U00020000 end"), 6, 1, 3, 1, 0)),
        ("pieces-wide-exact", cell("WLONGVARCHAR", 0, 0, 1, wide("abcdef"), 7, 1, 3, 0, 0)),
        ("pieces-utf8", cell("LONGVARCHAR", 0, 1, 1, "分开的字节".encode(), 4, 1, 3, 0, 0)),
        ("pieces-binary", cell("LONGVARBINARY", 0, 0, 1, bytes(range(40)), 9, 1, 3, 1, 0)),
        ("pieces-null", cell("LONGVARBINARY", 0, 0, 1, b"x", 9, 1, 0, 0, 0)),
        ("pieces-liar", cell("LONGVARCHAR", 0, 0, 1, b"0123456789" * 4, 5, 0, 3, 0, 3, 1, 3, 2, 1, 4, 0)),
        ("pieces-liar-binary", cell("LONGVARBINARY", 0, 0, 1, b"0123456789", 5, 0, 3, 0, 2, 2, 1, 6, 200)),
]:
    write("odbccells", name, data)

# accessreader: one byte choosing the sample (0 the Jet 3 file, 1 the Jet 4
# one; the harness takes any multiple of 4 for the first), then patches: four bytes of offset (little-endian), one of length,
# the bytes. The samples themselves are seeds too (scripts/run-fuzz.sh).


def patches(sample, *edits):
    out = bytes([sample])
    for offset, data in edits:
        out += offset.to_bytes(4, "little") + bytes([len(data)]) + data
    return out


write("accessreader", "northwind", patches(0))
write("accessreader", "dates", patches(1))
write("accessreader", "dates-page-2", patches(1, (2 * 4096 + 8, b"\xff\xff\xff\x7f")))
write("accessreader", "northwind-page-2", patches(0, (2 * 2048 + 8, b"\x00\x00\x00\x00\xff\xff")))


def sample_bytes(sample_file):
    with open(os.path.join(here, "..", "tests", "fixtures", "jet", sample_file), "rb") as f:
        return f.read()


def page_holding(sample_file, page_size, kind, text):
    """The first page of the given kind (2 a table definition, 1 data) that holds the bytes."""
    data = sample_bytes(sample_file)
    for p in range(len(data) // page_size):
        page = data[p * page_size:(p + 1) * page_size]
        if page[0] == kind and text in page:
            return p * page_size
    raise SystemExit("no page in %s holds %r" % (sample_file, text))


# The table definitions and rows of the samples' own tables, damaged.
dates_def = page_holding("jet4-dates.mdb", 4096, 2, "LongTextCol".encode("utf-16-le"))
dates_rows = page_holding("jet4-dates.mdb", 4096, 1, b"\xff\xfeYear 9999")
orders_def = page_holding("jet3-northwind.mdb", 2048, 2, b"Freight")
write("accessreader", "dates-row-count", patches(1, (dates_def + 16, b"\xff\xff\xff\x7f")))
write("accessreader", "dates-column-count", patches(1, (dates_def + 45, b"\x00\x01")))
write("accessreader", "dates-row-offsets", patches(1, (dates_rows + 12, b"\x40\x00"), (dates_rows + 14, b"\xff\x0f")))
write("accessreader", "northwind-column-count", patches(4, (orders_def + 25, b"\xff\x00"), (orders_def + 12, b"\x00\x00")))


# A record of length 0 in the first property block of the Jet 4 catalog
# (libmdb went round it for ever): the block's own record, and the first
# property of its properties record.
dates = sample_bytes("jet4-dates.mdb")
kkd = dates.index(b"MR2\0")
props = kkd + 4 + int.from_bytes(dates[kkd + 4:kkd + 8], "little")
first_property = props + 12 + int.from_bytes(dates[props + 10:props + 12], "little")
write("accessreader", "dates-property-block-record-0", patches(1, (kkd + 4, b"\0\0\0\0")))
write("accessreader", "dates-property-record-0", patches(1, (first_property, b"\0\0")))


# A long value's chain of pages in a circle: the first piece on an LVAL page
# of the Jet 3 sample that names a next piece on an LVAL page names itself.
def ole_circle(data, page=2048):
    def lval(p):
        return 0 < p < len(data) // page and data[p * page] == 1 and data[p * page + 4:p * page + 8] == b"LVAL"
    for p in range(len(data) // page):
        if not lval(p):
            continue
        at = p * page
        for r in range(int.from_bytes(data[at + 8:at + 10], "little")):
            row = at + (int.from_bytes(data[at + 10 + 2 * r:at + 12 + 2 * r], "little") & 0x1fff)
            link = int.from_bytes(data[row:row + 4], "little")
            if link and lval(link >> 8):
                return row, ((p << 8) | r).to_bytes(4, "little")
    raise SystemExit("no chained long value in the sample")


write("accessreader", "northwind-ole-circle", patches(4, ole_circle(sample_bytes("jet3-northwind.mdb"))))
