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
