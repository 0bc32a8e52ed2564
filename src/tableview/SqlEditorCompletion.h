#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace nv {

/// The pinyin initials of a text's Chinese characters, lower case: a level-1
/// hanzi of code page 936 (GBK), which lists them in pinyin order, gives the
/// first letter of its reading by range ("借方金额" gives "jfje"); a letter
/// or digit stands for itself; other characters give nothing.
QString pinyinInitials(const QString &text);

/// A name the editor offers, with its Chinese caption.
struct CompletionItem {
    QString name;
    QString caption;
    bool operator==(const CompletionItem &) const = default;
};

/// What the script editor completes and explains: the dictionary's tables
/// and each one's fields, with their Chinese names.
class SqlCompletion {
public:
    /// A table and its Chinese name; its fields, in their order.
    void addTable(const QString &name, const QString &chinese);
    void addField(const QString &table, const QString &field, const QString &caption);
    bool isEmpty() const { return m_tables.isEmpty(); }

    /// What to offer for the word before the caret at pos of text: the
    /// word's start and the items. After "name." the fields of that table (or
    /// of the table an alias stands for); a Chinese word or a word of
    /// initials offers the fields whose captions hold it or start with those
    /// initials, among the tables the statement around pos names (the text
    /// between ";" or GO lines; all fields when it names none: at most a few
    /// hundred); a word of letters offers the tables and fields whose names
    /// begin with it.
    std::vector<CompletionItem> candidates(const QString &text, int pos, int *wordStart) const;

    /// The caption of the name at pos of text (a table's Chinese name, or a
    /// field's caption among the tables its statement names); empty when none.
    QString captionAt(const QString &text, int pos) const;

    /// The tables the text names after FROM, JOIN, UPDATE, INTO or in a
    /// "name." prefix, by the name or alias used (lower case) to the table's own name.
    QHash<QString, QString> namedTables(const QString &text) const;

private:
    struct Field {
        QString name, caption, initials;
    };
    struct Table {
        QString name, chinese;
        std::vector<Field> fields;
    };
    const Table *table(const QString &name) const;
    QHash<QString, int> m_byName; // lower-case name
    QList<Table> m_tables;
};

} // namespace nv
