#pragma once

#include "grid/GridFind.h"

#include <QWidget>
#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace nv {

class FlexGridView;

/// A grid a find bar searches: its cells, its current cell and a way to go
/// to a cell (current and in view).
class FindTarget {
public:
    virtual ~FindTarget() = default;
    virtual FindCells cells() const = 0;
    /// The current cell in cells() coordinates; (-1, -1) when there is none.
    virtual std::pair<int, int> current() const = 0;
    virtual void goTo(int row, int col) = 0;
    virtual QWidget *widget() const = 0;
};

/// The view grid's records (the rows below the fixed rows).
class FlexGridFindTarget : public FindTarget {
public:
    explicit FlexGridFindTarget(FlexGridView &view) : m_view(view) {}
    FindCells cells() const override;
    std::pair<int, int> current() const override;
    void goTo(int row, int col) override;
    QWidget *widget() const override;

private:
    FlexGridView &m_view;
};

/// A table view's rows (the edit grid); nullRole names the model's Null flag.
class TableFindTarget : public FindTarget {
public:
    TableFindTarget(QTableView &view, int nullRole) : m_view(view), m_nullRole(nullRole) {}
    FindCells cells() const override;
    std::pair<int, int> current() const override;
    void goTo(int row, int col) override;
    QWidget *widget() const override;

private:
    QTableView &m_view;
    int m_nullRole;
};

/// The find bar beside a grid: the text (txtFind), 上一个/下一个, 区分大小写
/// (off at first), all columns or the current one, and where the last find
/// landed among how many matches. Enter finds the next, Shift+Enter the
/// previous, Escape closes the bar and gives the focus back to the grid.
/// The searching itself is findInCells.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);
    ~FindBar() override;

    /// Which grid a find searches, asked at every find (the table view
    /// changes grids with its mode).
    void setTargetProvider(std::function<FindTarget *()> provider) { m_target = std::move(provider); }

    /// Shows the bar with the focus in its text, the text selected.
    void open();
    /// Hides the bar; the focus goes back to the grid.
    void close();
    /// Next / previous match from the grid's current cell (a closed bar
    /// shows again, the focus left where it is); with no text the bar opens
    /// for one. Returns where it landed.
    FindResult findNext();
    FindResult findPrevious();

    QLineEdit *textBox() const { return m_text; }
    QString countText() const;
    /// Pixels the bar takes in height.
    int barHeight() const;

signals:
    /// The bar was shown or hidden (the owner lays its grid out again).
    void visibilityChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FindResult find(bool backwards);
    FindQuery query(const FindTarget &target) const;

    std::function<FindTarget *()> m_target;
    QLabel *m_label = nullptr;
    QLineEdit *m_text = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QComboBox *m_scope = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace nv
