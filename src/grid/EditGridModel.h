#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <map>
#include <memory>

namespace nv {

class FlexGrid;
class ResultSet;

/// Table model over a result set for the edit grid: field names as column
/// headers, one row per record. A Null cell shows a grey "NULL" and edits
/// as empty text; binary data shows as hex ("0x..."), cut as in the view
/// grid, and edits as its whole hex text; columns whose values the server
/// gives (identity, timestamp, computed) are not editable; an edit (empty text included) is a value, and
/// setData(QVariant()) makes a cell Null. Edits of one row wait in the
/// result set until commitRow() writes them.
class EditGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// True for a cell whose value is Null (data() role).
    static constexpr int IsNullRole = Qt::UserRole + 1;

    explicit EditGridModel(QObject *parent = nullptr);
    ~EditGridModel() override;

    /// Binds a result (nullptr: no rows); pending edits of the old one are dropped.
    void setResultSet(std::shared_ptr<ResultSet> rs);
    /// Columns are headed as the grid's visible fixed rows head them (the
    /// view grid's captions in its caption mode, one line a row, sort marks
    /// left off), following it as it changes; a column it gives no text keeps
    /// its field name. The field name is each header's tooltip. Null: field
    /// names alone.
    void setHeaderGrid(const FlexGrid *grid);
    std::shared_ptr<ResultSet> resultSet() const { return m_rs; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Changes a cell of the pending row (or starts one); refused while
    /// another row's edits wait, or when the result cannot be written.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    /// Row whose edits wait to be written; -1 when none.
    int pendingRow() const { return m_pendingRow; }
    /// Writes the pending row through the result set, recorded in the
    /// write journal when one is installed (WriteJournal.h).
    /// \throws DbError, also when the journal cannot record it (the edits stay pending)
    void commitRow();
    /// Drops the pending row's edits.
    void cancelRow();
    /// How many row writes commitRow() has carried out (on any result).
    quint64 writeCount() const { return m_writes; }

private:
    bool isNullCell(int row, int col) const;
    QString cellText(int row, int col) const;
    QString displayText(int row, int col) const;
    /// The header lines the header grid gives column c (none without one).
    QStringList headerLines(int c) const;

    std::shared_ptr<ResultSet> m_rs;
    int m_rows = 0;
    int m_cols = 0;
    int m_pendingRow = -1;
    std::map<int, QVariant> m_pending; // the pending row's changed values by column
    QPointer<const FlexGrid> m_headerGrid;
    QMetaObject::Connection m_headerWatch;
    quint64 m_writes = 0;
};

} // namespace nv
