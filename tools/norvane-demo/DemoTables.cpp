/*
 * Builds the tables of the demo databases as TableDef values: a column list, a row count and a
 * rowAt function that computes one row from its index. Generated rows come from a Rand keyed by
 * seed and row, so a table needs no stored data and the same seed gives the same rows each time.
 * Small reference tables read static arrays, while the catalog tables copy their lists or finished
 * rows into rowAt. accountTables selects the set for a product line and hands every generator the
 * same seed. Customer and article codes in bills and vouchers are drawn from ranges that match the
 * row counts of customers and inventory, so those sizes must change together.
 */
#include "DemoTables.h"

#include <QDate>
#include <cmath>

namespace nv::demo {

namespace {

// A pure pseudo-random number of (seed, row, salt): rows can be made in any order.
quint64 mix(quint64 x)
{
    // Unsigned arithmetic wraps modulo 2^64, which this mixing relies on. Each step is reversible,
    // so two different inputs never give the same output. Changing a constant or a shift changes
    // all generated data.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The random source of one row. It has no running state: the salt alone tells one draw from
// another, so asking twice with the same salt gives the same number, and adding a column with a
// new salt leaves the existing columns unchanged.
struct Rand {
    quint32 seed;
    qint64 row;
    quint64 n(quint64 salt, quint64 range) const
    {
        // Returns 0 to range - 1, and 0 for an empty range instead of dividing by zero. Salts have
        // to stay below 131 to keep rows apart: row 0 with salt 131 would equal row 1 with salt 0.
        return range ? mix(mix(seed) ^ mix(quint64(row) * 131 + salt)) % range : 0;
    }
    // N is deduced from the array, so the index always fits the list. Adding or removing an entry
    // changes the modulus and with it the choices in existing rows.
    template <size_t N> QString pick(quint64 salt, const char *const (&list)[N]) const
    {
        return QString::fromUtf8(list[n(salt, N)]);
    }
    // The draw is 0 to 99, so percent 0 is never true and 100 always is.
    bool chance(quint64 salt, int percent) const { return int(n(salt, 100)) < percent; }
};

const char *const Cities[] = {"杭州", "宁波", "苏州", "南京", "合肥", "福州", "厦门", "济南",
                              "青岛", "长沙", "武汉", "成都", "温州", "无锡", "绍兴", "佛山"};
const char *const Words[] = {"华", "兴", "盛", "达", "恒", "远", "新", "瑞", "丰", "泰",
                             "鑫", "宏", "安", "联", "创", "锦", "嘉", "润", "信", "和"};
const char *const Trades[] = {"商贸", "电子", "机械", "建材", "食品", "纺织", "科技", "物流", "化工", "五金"};
// The first entry is listed twice on purpose of weight: it is drawn in about two of five cases.
const char *const Suffixes[] = {"有限公司", "有限公司", "股份有限公司", "贸易商行", "经营部"};
const char *const Surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "周", "吴",
                                "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
const char *const Given[] = {"伟", "芳", "娜", "敏", "静", "强",   "磊",   "军",   "洋",   "勇",
                             "艳", "杰", "涛", "明", "超", "秀英", "建华", "志强", "丽娟", "海燕"};
const char *const Streets[] = {"解放路", "中山路", "人民路", "建设路", "文化路", "和平路", "滨江路", "工业园路"};
const char *const Goods[] = {"螺丝",   "轴承", "电缆",   "钢管", "水泥", "面粉", "棉布", "显示器",
                             "打印纸", "油漆", "电动机", "阀门", "纸箱", "茶叶", "衬衫", "运动鞋"};
const char *const GoodsAdj[] = {"优质", "精制", "国标", "加厚", "环保", "进口", "特级", "经济型"};
const char *const Units[] = {"个", "箱", "米", "吨", "袋", "台", "包", "件", "双"};
const char *const Specs[] = {"M8×30",    "6205-2RS", "YJV 3×4", "DN50", "P.O 42.5", "25kg",
                             "1.6m幅宽", "24英寸",   "A4 70g",  "5L",   "Y2-132",   "Z41H-16C"};
const char *const InvClasses[] = {"01", "02", "03", "04"};
const char *const CusClasses[] = {"01", "02", "03"};
const char *const Digests[] = {"收到货款", "支付货款", "提取现金", "报销差旅费", "计提工资",   "销售商品",
                               "采购材料", "缴纳税金", "支付电费", "收到投资",   "支付办公费", "结转成本"};
const char *const Makers[] = {"demo", "王会计", "李出纳", "张主管"};

struct Subject {
    const char *code;
    const char *name;
    int grade;
    bool end;
    const char *kind;
};
// A subject with end false is followed by its children, whose codes extend its own by two digits:
// 1002 has 100201 and 100202. Keep grade and end in step with the codes when adding entries, since
// nothing derives them.
const Subject Subjects[] = {
    {"1001", "库存现金", 1, true, "资产"},     {"1002", "银行存款", 1, false, "资产"},
    {"100201", "工商银行", 2, true, "资产"},   {"100202", "建设银行", 2, true, "资产"},
    {"1122", "应收账款", 1, true, "资产"},     {"1123", "预付账款", 1, true, "资产"},
    {"1221", "其他应收款", 1, true, "资产"},   {"1403", "原材料", 1, true, "资产"},
    {"1405", "库存商品", 1, true, "资产"},     {"1601", "固定资产", 1, true, "资产"},
    {"2202", "应付账款", 1, true, "负债"},     {"2211", "应付职工薪酬", 1, true, "负债"},
    {"2221", "应交税费", 1, false, "负债"},    {"222101", "应交增值税", 2, true, "负债"},
    {"4001", "实收资本", 1, true, "权益"},     {"4103", "本年利润", 1, true, "权益"},
    {"6001", "主营业务收入", 1, true, "损益"}, {"6401", "主营业务成本", 1, true, "损益"},
    {"6602", "管理费用", 1, false, "损益"},    {"660201", "差旅费", 2, true, "损益"},
    {"660202", "办公费", 2, true, "损益"},     {"660203", "水电费", 2, true, "损益"},
};
// Serves both as the row count of subjects() and as the range from which vouchers() draws, so a
// new entry in Subjects reaches both without further changes.
constexpr int SubjectCount = int(sizeof Subjects / sizeof Subjects[0]);

// The scale comes last here, after pk, although ColumnDef holds it right after the length. Decimal
// columns therefore pass false for pk before their scale.
ColumnDef col(const char *name, const char *type, int length, const char *caption, bool pk = false, int scale = 0)
{
    return ColumnDef{QString::fromUtf8(name), QString::fromUtf8(type), length, scale, QString::fromUtf8(caption), pk};
}

QString text(const char *s)
{
    return QString::fromUtf8(s);
}
// Pads with zeros to the width but does not cut longer numbers: code("C", 12, 4) gives C0012, and
// 12345 would give C12345.
QString code(const char *prefix, qint64 n, int width)
{
    return text(prefix) + QString::number(n).rightJustified(width, u'0');
}
QString isoDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}
// Amounts are drawn as whole cents and divided once, so 12345 becomes 123.45.
double money(quint64 cents)
{
    return double(cents) / 100.0;
}

// Uses five salts, from salt to salt + 4, which the caller must leave free for it. The city and
// the two words come first, and customers() relies on that for the short name.
QString company(const Rand &r, quint64 salt)
{
    return r.pick(salt, Cities) + r.pick(salt + 1, Words) + r.pick(salt + 2, Words) + r.pick(salt + 3, Trades) +
           r.pick(salt + 4, Suffixes);
}
// Uses salt for the surname and salt + 1 for the given name.
QString person(const Rand &r, quint64 salt)
{
    return r.pick(salt, Surnames) + r.pick(salt + 1, Given);
}

TableDef customers(quint32 seed, int year)
{
    // The initialisers follow the member order of TableDef: name, Chinese name, database,
    // category, columns, rows, rowAt. The 300 rows give codes C0001 to C0300, the range from which
    // vouchers() and saleBills() draw their customers.
    TableDef t{text("Customer"), text("客户档案"), QString(), 1, {}, 300, {}};
    t.columns = {col("cCusCode", "nvarchar", 20, "客户编码", true),
                 col("cCusName", "nvarchar", 98, "客户名称"),
                 col("cCusAbbName", "nvarchar", 60, "客户简称"),
                 col("cCCCode", "nvarchar", 12, "客户分类编码"),
                 col("cCusAddress", "nvarchar", 255, "地址"),
                 col("cCusPhone", "nvarchar", 100, "电话"),
                 col("cCusPerson", "nvarchar", 40, "联系人"),
                 col("dCusDevDate", "datetime", 0, "发展日期"),
                 col("iCusCreLine", "decimal", 18, "信用额度", false, 2),
                 col("cMemo", "nvarchar", 240, "备注")};
    // Captures by value, because the function is called after customers() has returned.
    t.rowAt = [seed, year](qint64 i) {
        const Rand r{seed, i};
        const QString name = company(r, 10);
        // The short name is the first four characters, a two-character city and two one-character
        // words. The development date is 0 to 999 days after 1 January three years earlier, which
        // always falls before the account year. The credit line is a multiple of 10,000 from 0 to
        // 490,000, as 1000000 cents are 10,000. Address, phone and memo are Null in about 15, 20
        // and 85 percent of the rows.
        return Row{code("C", i + 1, 4),
                   name,
                   name.left(4),
                   r.pick(20, CusClasses),
                   r.chance(21, 15) ? Value{}
                                    : Value{r.pick(22, Cities) + QStringLiteral("市") + r.pick(23, Streets) +
                                            QString::number(r.n(24, 300) + 1) + QStringLiteral("号")},
                   r.chance(25, 20) ? Value{}
                                    : Value{QStringLiteral("0571-8%1").arg(r.n(26, 10000000), 7, 10, QChar(u'0'))},
                   person(r, 27),
                   isoDate(QDate(year - 3, 1, 1).addDays(qint64(r.n(28, 1000)))),
                   money(r.n(29, 50) * 1000000),
                   r.chance(30, 85) ? Value{} : Value{text("重点客户，月结30天")}};
    };
    return t;
}

TableDef inventory(quint32 seed, int year, const char *name, const char *chinese)
{
    // The 500 rows give codes I00001 to I00500, the range from which saleBills() draws. The table
    // name is a parameter because one product line calls this table Item and the others Inventory.
    TableDef t{text(name), text(chinese), QString(), 1, {}, 500, {}};
    t.columns = {col("cInvCode", "nvarchar", 20, "存货编码", true),
                 col("cInvName", "nvarchar", 60, "存货名称"),
                 col("cInvStd", "nvarchar", 60, "规格型号"),
                 col("cInvCCode", "nvarchar", 12, "存货分类编码"),
                 col("cComUnitName", "nvarchar", 20, "计量单位"),
                 col("iInvSPrice", "float", 0, "参考售价"),
                 col("iInvRCost", "decimal", 18, "参考成本", false, 2),
                 col("bSale", "bit", 0, "是否销售"),
                 col("bPurchase", "bit", 0, "是否外购"),
                 col("dSDate", "datetime", 0, "启用日期")};
    t.rowAt = [seed, year](qint64 i) {
        const Rand r{seed, i};
        // Cost in cents, from 100 to 200099, so it is never zero.
        const quint64 cost = r.n(40, 200000) + 100;
        // The sale price is the cost plus 30 percent, rounded to whole cents before the division:
        // a cost of 1000 cents gives 1300, stored as 13.0. The flags are cast to qint64 because
        // Value has no bool alternative, and are stored as 0 or 1. The start date lies at most 699
        // days after 1 January two years earlier, so before the account year.
        return Row{code("I", i + 1, 5),
                   r.pick(41, GoodsAdj) + r.pick(42, Goods),
                   r.chance(43, 25) ? Value{} : Value{r.pick(44, Specs)},
                   r.pick(45, InvClasses),
                   r.pick(46, Units),
                   std::round(double(cost) * 1.3) / 100.0,
                   money(cost),
                   qint64(r.chance(47, 90)),
                   qint64(r.chance(48, 70)),
                   isoDate(QDate(year - 2, 1, 1).addDays(qint64(r.n(49, 700))))};
    };
    return t;
}

TableDef departments()
{
    static const char *const names[] = {"总经理办公室", "财务部",     "销售部",   "采购部",
                                        "仓储部",       "人事行政部", "销售一科", "销售二科"};
    // The row count 8 is written out and has to match the length of names, which rowAt indexes
    // without a check.
    TableDef t{text("Department"), text("部门档案"), QString(), 1, {}, 8, {}};
    t.columns = {col("cDepCode", "nvarchar", 12, "部门编码", true), col("cDepName", "nvarchar", 30, "部门名称"),
                 col("iDepGrade", "tinyint", 0, "编码级次"), col("bDepEnd", "bit", 0, "是否末级")};
    t.rowAt = [](qint64 i) {
        // The last two names are sections of the department at index 2, whose code is 03. Index 6
        // gives 0301 and index 7 gives 0302, while indexes 0 to 5 give 01 to 06. Index 2 is the
        // only one with children, hence the only one not marked as lowest level. Reordering names
        // breaks these links.
        const bool sub = i >= 6;
        return Row{sub ? code("03", i - 5, 2) : code("", i + 1, 2), text(names[i]), qint64(sub ? 2 : 1),
                   qint64(i != 2)};
    };
    return t;
}

TableDef persons(quint32 seed)
{
    // Listed under a category ID that no category has: shown under 其它.
    TableDef t{text("Person"), text("职员档案"), QString(), 99, {}, 40, {}};
    t.columns = {col("cPersonCode", "nvarchar", 20, "职员编码", true), col("cPersonName", "nvarchar", 40, "职员名称"),
                 col("cDepCode", "nvarchar", 12, "部门编码"), col("dBirthDate", "datetime", 0, "出生日期"),
                 col("cPersonPhone", "nvarchar", 40, "电话")};
    t.rowAt = [seed](qint64 i) {
        const Rand r{seed, i};
        // The department is one of 01 to 06, the top-level codes of departments(). Birth dates run
        // from 1965-01-01 to 1997-11-08, and a phone number is 13 followed by nine zero-padded
        // digits, eleven in all.
        return Row{code("P", i + 1, 3), person(r, 60), code("", r.n(61, 6) + 1, 2),
                   r.chance(62, 30) ? Value{} : Value{isoDate(QDate(1965, 1, 1).addDays(qint64(r.n(63, 12000))))},
                   r.chance(64, 40) ? Value{}
                                    : Value{QStringLiteral("13%1").arg(r.n(65, 1000000000), 9, 10, QChar(u'0'))}};
    };
    return t;
}

TableDef userDefines()
{
    // Uncategorised (类型 Null).
    static const char *const values[][2] = {{"01", "华东区"}, {"02", "华南区"}, {"03", "华北区"}, {"04", "西南区"},
                                            {"05", "东北区"}, {"06", "西北区"}, {"07", "华中区"}, {"08", "港澳台"}};
    TableDef t{text("UserDefine"), text("自定义项档案"), QString(), std::nullopt, {}, 8, {}};
    t.columns = {col("cID", "nvarchar", 10, "自定义项编号", true), col("cValue", "nvarchar", 60, "自定义项值")};
    // The array is static, so the lambda can use it without a capture after the function has
    // returned. The row count 8 above must match its length.
    t.rowAt = [](qint64 i) { return Row{text(values[i][0]), text(values[i][1])}; };
    return t;
}

TableDef subjects()
{
    TableDef t{text("code"), text("科目表"), QString(), 2, {}, SubjectCount, {}};
    t.columns = {col("ccode", "nvarchar", 15, "科目编码", true), col("ccode_name", "nvarchar", 40, "科目名称"),
                 col("igrade", "tinyint", 0, "科目级次"), col("bend", "bit", 0, "是否末级"),
                 col("cclass", "nvarchar", 10, "科目类型")};
    t.rowAt = [](qint64 i) {
        const Subject &s = Subjects[i];
        return Row{text(s.code), text(s.name), qint64(s.grade), qint64(s.end), text(s.kind)};
    };
    return t;
}

TableDef vouchers(quint32 seed, int year, qint64 rows)
{
    TableDef t{text("GL_accvouch"), text("凭证及明细账"), QString(), 2, {}, rows, {}};
    t.columns = {col("i_id", "int", 0, "自动编号", true),
                 col("iperiod", "tinyint", 0, "会计期间"),
                 col("csign", "nvarchar", 4, "凭证类别字"),
                 col("ino_id", "smallint", 0, "凭证编号"),
                 col("inid", "smallint", 0, "行号"),
                 col("dbill_date", "datetime", 0, "制单日期"),
                 col("cdigest", "nvarchar", 120, "摘要"),
                 col("ccode", "nvarchar", 15, "科目编码"),
                 col("md", "decimal", 18, "借方金额", false, 2),
                 col("mc", "decimal", 18, "贷方金额", false, 2),
                 col("cbill", "nvarchar", 20, "制单人"),
                 col("ccheck", "nvarchar", 20, "审核人"),
                 col("ccus_id", "nvarchar", 20, "客户编码")};
    t.rowAt = [seed, year, rows](qint64 i) {
        // Two lines per voucher: debit then credit of the same amount.
        const qint64 voucher = i / 2;
        // The generator is keyed by the voucher, not by the line. Both lines therefore get the
        // same amount, date, digest, maker and checker, which keeps the voucher balanced.
        const Rand r{seed, voucher};
        // Vouchers per month, rounded up so that twelve months hold them all: 120000 rows are
        // 60000 vouchers, 5000 a month. The minimum of 1 prevents a division by zero when there
        // are fewer than two rows.
        const qint64 perMonth = std::max<qint64>(1, (rows / 2 + 11) / 12);
        // Vouchers fill the months in order, so with 5000 a month voucher 4999 is in period 1 and
        // voucher 5000 in period 2. The cap matters for an odd row count: 25 rows give one voucher
        // a month, and the last line belongs to voucher 12, which would otherwise land in month
        // 13.
        const int period = int(std::min<qint64>(12, voucher / perMonth + 1));
        // Days stop at 28 so that the date is valid in every month, February included.
        const QDate date(year, period, 1 + int(r.n(1, 28)));
        const bool debit = i % 2 == 0;
        const double amount = money(r.n(2, 5000000) + 100);
        // Debit and credit use different salts, so the two lines draw their subjects
        // independently.
        const Subject &s = Subjects[r.n(debit ? 3 : 4, SubjectCount)];
        // QByteArray compares the text; comparing the two char pointers would compare addresses.
        const bool customer = QByteArray(s.code) == "1122";
        // The voucher number restarts at 1 in each new month, and the line number is 1 for debit
        // and 2 for credit. The unused side holds 0.0 rather than Null. Only lines on subject 1122
        // carry a customer code, drawn from C0001 to C0300.
        return Row{i + 1,
                   qint64(period),
                   text("记"),
                   qint64(voucher % perMonth + 1),
                   qint64(debit ? 1 : 2),
                   isoDate(date),
                   r.pick(5, Digests),
                   text(s.code),
                   debit ? Value{amount} : Value{0.0},
                   debit ? Value{0.0} : Value{amount},
                   r.pick(6, Makers),
                   r.chance(7, 20) ? Value{} : Value{text("张主管")},
                   customer ? Value{code("C", r.n(8, 300) + 1, 4)} : Value{}};
    };
    return t;
}

TableDef accInformation(const QString &companyName, int year)
{
    struct Entry {
        const char *sys, *id, *name, *caption, *type;
    };
    // Parallel to the values array in rowAt: an entry added or moved here needs the same change
    // there, and the index tests in rowAt must follow.
    static const Entry entries[] = {
        {"AA", "cUnitName", "UnitName", "单位名称", "字符"},
        {"AA", "cUnitAbbre", "UnitAbbre", "单位简称", "字符"},
        {"AA", "dStartDate", "StartDate", "启用日期", "日期"},
        {"AA", "cCurrency", "Currency", "本位币", "字符"},
        {"AA", "cIndustry", "Industry", "行业性质", "字符"},
        {"GL", "cCodeRule", "CodeRule", "科目编码级次", "字符"},
        {"GL", "bCheck", "Check", "凭证需审核", "逻辑"},
        {"GL", "iCurPeriod", "CurPeriod", "当前会计期间", "数值"},
        {"SA", "bCreditCheck", "CreditCheck", "检查信用额度", "逻辑"},
        {"IA", "cValueStyle", "ValueStyle", "计价方式", "字符"},
    };
    TableDef t{text("Accinformation"), text("帐套参数表"), QString(), 4, {}, qint64(std::size(entries)), {}};
    t.columns = {col("cSysID", "nvarchar", 2, "系统编号"),  col("cID", "nvarchar", 30, "参数编号", true),
                 col("cName", "nvarchar", 30, "参数名"),    col("cCaption", "nvarchar", 60, "参数说明"),
                 col("cType", "nvarchar", 10, "参数类型"),  col("cValue", "nvarchar", 100, "参数值"),
                 col("cDefault", "nvarchar", 100, "默认值")};
    t.rowAt = [companyName, year](qint64 i) {
        const Entry &e = entries[i];
        // The first three are null because they depend on the account set and are computed below.
        // text() is reached only from index 3 on.
        static const char *const values[] = {nullptr,   nullptr, nullptr, "人民币", "商品流通",
                                             "4-2-2-2", "1",     "1",     "0",      "全月平均"};
        QString v;
        if (i == 0)
            v = companyName;
        else if (i == 1)
            v = companyName.left(4);
        else if (i == 2)
            v = QStringLiteral("%1-01-01").arg(year);
        else
            v = text(values[i]);
        // Only index 6, bCheck, has a default value, and it differs from the value set; the other
        // rows leave the default Null.
        return Row{text(e.sys),
                   text(e.id),
                   text(e.name),
                   text(e.caption),
                   text(e.type),
                   v,
                   i == 6 ? Value{text("0")} : Value{}};
    };
    return t;
}

TableDef areas()
{
    static const char *const rows[][2] = {{"01", "华东"},   {"0101", "浙江"}, {"0102", "江苏"}, {"0103", "上海"},
                                          {"02", "华南"},   {"0201", "广东"}, {"0202", "福建"}, {"03", "华北"},
                                          {"0301", "北京"}, {"0302", "河北"}, {"04", "西南"},   {"0401", "四川"}};
    TableDef t{text("Area"), text("地区分类"), QString(), 1, {}, qint64(std::size(rows)), {}};
    t.columns = {col("cAreaCode", "nvarchar", 12, "地区编码", true), col("cAreaName", "nvarchar", 40, "地区名称"),
                 col("iGrade", "tinyint", 0, "级次"), col("bEnd", "bit", 0, "是否末级")};
    t.rowAt = [](qint64 i) {
        const QString c = text(rows[i][0]);
        // The level follows from the code length: 0101 is a leaf of grade 2, while 01 is a group
        // of grade 1. This holds as long as each two-digit code has children in the list.
        const bool leaf = c.size() == 4;
        return Row{c, text(rows[i][1]), qint64(leaf ? 2 : 1), qint64(leaf)};
    };
    return t;
}

TableDef saleBills(quint32 seed, int year, qint64 rows, const char *name, const char *chinese)
{
    TableDef t{text(name), text(chinese), QString(), 3, {}, rows, {}};
    t.columns = {col("iBillID", "int", 0, "单据号", true),       col("cBillCode", "nvarchar", 30, "单据编号"),
                 col("dBillDate", "datetime", 0, "单据日期"),    col("cCusCode", "nvarchar", 20, "客户编码"),
                 col("cInvCode", "nvarchar", 20, "商品编码"),    col("iQuantity", "decimal", 18, "数量", false, 2),
                 col("iPrice", "decimal", 18, "单价", false, 4), col("iMoney", "decimal", 18, "金额", false, 2),
                 col("cMaker", "nvarchar", 20, "制单人"),        col("cMemo", "nvarchar", 200, "备注")};
    t.rowAt = [seed, year](qint64 i) {
        const Rand r{seed, i};
        // Quantity is 1 to 200, and the price below is 0.50 to 1000.49.
        const qint64 qty = qint64(r.n(1, 200)) + 1;
        const double price = money(r.n(2, 100000) + 50);
        // An offset of 0 to 364 days stays inside the year, leap year or not. Dates are drawn for
        // each row, so they do not rise with the bill number.
        const QDate date = QDate(year, 1, 1).addDays(qint64(r.n(3, 365)));
        // The bill code joins the month of the date and the six-digit row number: the first row,
        // if dated in March 2024, is XS202403000001. The row number alone makes it unique. The
        // amount is rounded to cents to remove the noise of the floating-point product, for
        // example 3 times 19.99 gives 59.97.
        return Row{i + 1,
                   QStringLiteral("XS%1%2").arg(date.toString(QStringLiteral("yyyyMM"))).arg(i + 1, 6, 10, QChar(u'0')),
                   isoDate(date),
                   code("C", r.n(4, 300) + 1, 4),
                   code("I", r.n(5, 500) + 1, 5),
                   double(qty),
                   price,
                   std::round(double(qty) * price * 100.0) / 100.0,
                   r.pick(6, Makers),
                   r.chance(7, 90) ? Value{} : Value{text("客户自提")}};
    };
    return t;
}

} // namespace

QString ColumnDef::declaration() const
{
    // Types without a length, such as datetime, are declared by name alone. Otherwise nvarchar
    // with length 20 gives nvarchar(20), and decimal with 18 and 2 gives decimal(18,2). The type
    // comparison is case-sensitive.
    if (length <= 0)
        return type;
    if (type == u"decimal" || type == u"numeric")
        return QStringLiteral("%1(%2,%3)").arg(type).arg(length).arg(scale);
    return QStringLiteral("%1(%2)").arg(type).arg(length);
}

std::vector<std::pair<int, QString>> demoCategories()
{
    // The table builders above refer to these IDs by number, so renumbering here moves their
    // tables. The ID 99 used by persons() must stay absent.
    return {{1, text("基础档案")}, {2, text("总账")}, {3, text("业务单据")}, {4, text("系统设置")}, {5, text("报表")}};
}

// bigRows reaches only the voucher or bill table, the last one of each list; the others have fixed
// sizes. Since all tables share the seed, tables that appear together need different salts to
// avoid equal draws: customers() uses 10 to 30, inventory() 40 to 49, persons() 60 to 65, and
// vouchers() and saleBills() stay below 10.
std::vector<TableDef> accountTables(Line line, const QString &companyName, int year, qint64 bigRows, quint32 seed)
{
    switch (line) {
    case Line::Uft:
        return {accInformation(companyName, year),
                customers(seed, year),
                inventory(seed, year, "Inventory", "存货档案"),
                departments(),
                persons(seed),
                userDefines(),
                subjects(),
                vouchers(seed, year, bigRows)};
    case Line::Smt:
        return {areas(),       customers(seed, year), inventory(seed, year, "Inventory", "商品档案"),
                persons(seed), userDefines(),         saleBills(seed, year, bigRows, "SaleBill", "销售单")};
    case Line::Smt10:
        return {inventory(seed, year, "Item", "商品档案"),
                areas(),
                customers(seed, year),
                persons(seed),
                userDefines(),
                saleBills(seed, year, bigRows, "SaleOrder", "销售订单")};
    }
    // Reached only for a value outside the enumerators; it also gives every path a return value.
    return {};
}

std::vector<UfAccount> ufAccounts()
{
    // Each list of years needs at least one entry, because ufSystemTables() reads the first as the
    // starting year. For account set 003 that is 9999.
    return {{text("001"), text("诺凡示范贸易有限公司"), {2023, 2024, 9999}},
            {text("002"), text("华青机电设备有限公司"), {2024, 9999}},
            {text("003"), text("新建未启用帐套"), {9999}}};
}

std::vector<SubListEntry> subListEntries()
{
    return {{text("smt_demo_01"), text("商贸示范一店"), 1},
            {text("smt_demo_02"), text("商贸示范二店"), 1},
            {text("smtfz_demo_01"), text("服装示范店"), 0}};
}

std::vector<NdjAccount> ndjAccounts()
{
    return {{text("001"), text("诺凡示范商贸（10.0版）"), false}, {text("002"), text("华青电器门市"), true}};
}

std::vector<TableDef> ufSystemTables()
{
    // The row count starts at 0 and is set once the accounts are known. The same pattern serves
    // the other catalog tables.
    TableDef account{text("UA_Account"), text("帐套目录"), text("UFSystem"), 4, {}, 0, {}};
    account.columns = {col("cAcc_ID", "nvarchar", 3, "帐套号", true), col("cAcc_Name", "nvarchar", 40, "帐套名称"),
                       col("iYear", "smallint", 0, "启用年度"), col("cAcc_Master", "nvarchar", 20, "帐套主管")};
    const auto accounts = ufAccounts();
    account.rows = qint64(accounts.size());
    // The lambda keeps its own copy of the list, so the table stays usable after this function
    // returns. Index 2, account set 003, has no master and gets Null.
    account.rowAt = [accounts](qint64 i) {
        const UfAccount &a = accounts[size_t(i)];
        return Row{a.id, a.name, qint64(a.years.front()), i == 2 ? Value{} : Value{text("demo")}};
    };

    TableDef period{text("UA_Period"), text("会计期间"), text("Ufsys"), 4, {}, 0, {}};
    period.columns = {col("cAcc_ID", "nvarchar", 3, "帐套号"), col("iYear", "smallint", 0, "会计年度"),
                      col("iId", "tinyint", 0, "期间"), col("dBegin", "datetime", 0, "开始日期"),
                      col("dEnd", "datetime", 0, "结束日期")};
    // Periods are built in advance because their number depends on the years of each account set:
    // six account years in all, twelve periods each, make 72 rows.
    std::vector<Row> rows;
    for (const UfAccount &a : accounts)
        for (int y : a.years)
            for (int m = 1; m <= 12; ++m) {
                // Year 9999 keeps its number in iYear but takes its dates from 2000, so its period
                // 2 runs from 2000-02-01 to 2000-02-29.
                const int ry = y == 9999 ? 2000 : y;
                const QDate b(ry, m, 1);
                // One month forward and one day back gives the last day of the month whatever its
                // length.
                rows.push_back(Row{a.id, qint64(y), qint64(m), isoDate(b), isoDate(b.addMonths(1).addDays(-1))});
            }
    period.rows = qint64(rows.size());
    // Holds a copy of the finished rows, which are also copied whenever the TableDef is.
    period.rowAt = [rows](qint64 i) { return rows[size_t(i)]; };
    return {account, period};
}

std::vector<TableDef> masterTables()
{
    TableDef sub{text("Sub_List"), text("帐套列表"), QString(), std::nullopt, {}, 0, {}};
    // The key is ZTName, as the database name identifies an entry.
    sub.columns = {col("DBName", "nvarchar", 50, "帐套名称"), col("ZTName", "nvarchar", 50, "数据库名", true),
                   col("flgVer", "int", 0, "版本标志")};
    const auto entries = subListEntries();
    sub.rows = qint64(entries.size());
    // DBName holds the shop's name, ZTName the database name.
    sub.rowAt = [entries](qint64 i) {
        const SubListEntry &e = entries[size_t(i)];
        return Row{e.name, e.database, qint64(e.flgVer)};
    };
    return {sub};
}

std::vector<TableDef> ndjSysTables()
{
    std::vector<TableDef> out;
    // Creates both tables, each with the accounts whose inAccounts flag matches: 001 goes to
    // UA_Account and 002 to UA_Accounts. A table without matching accounts would still be created,
    // with no rows.
    for (bool plural : {false, true}) {
        TableDef t{
            plural ? text("UA_Accounts") : text("UA_Account"), text("帐套目录"), QString(), std::nullopt, {}, 0, {}};
        t.columns = {col("cAcc_ID", "nvarchar", 3, "帐套号", true), col("cAcc_Name", "nvarchar", 40, "帐套名称")};
        std::vector<Row> rows;
        for (const NdjAccount &a : ndjAccounts())
            if (a.inAccounts == plural)
                rows.push_back(Row{a.id, a.name});
        t.rows = qint64(rows.size());
        t.rowAt = [rows](qint64 i) { return rows[size_t(i)]; };
        out.push_back(t);
    }
    return out;
}

} // namespace nv::demo
