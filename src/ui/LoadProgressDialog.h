#pragma once

#include "db/LoadProgress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class QLabel;
class QPushButton;

namespace nv {

/// The window of a long read: it appears when the read has taken longer
/// than half a second, shows the rows read so far and the time taken, and
/// has a cancel button (Esc and the close box cancel too). While it is up,
/// every call of rowsFetched lets the program repaint its windows; the
/// window is application-modal, so of all user input only what goes to it
/// gets through (the rest of the program cannot start anything in the middle
/// of the read). Give it to ResultSet::setProgress for one open().
class LoadProgressDialog : public QDialog, public LoadProgress {
    Q_OBJECT
public:
    static constexpr int DefaultShowAfterMs = 500;

    /// `what` is the first line of the window, e.g. "正在读取数据表 Item ……".
    explicit LoadProgressDialog(QWidget *parent = nullptr, const QString &what = QString());
    ~LoadProgressDialog() override;

    bool rowsFetched(qint64 rows) override;
    void finished() override;

    /// The user asked to stop the read.
    bool isCancelled() const { return m_cancelled; }
    qint64 rows() const { return m_rows; }
    /// Milliseconds from the first call before the window appears.
    void setShowAfterMs(int ms) { m_showAfterMs = ms; }

    /// "已读取 12,345 行" and "已用时间 1.5 秒" for the figures given.
    static QString rowsText(qint64 rows);
    static QString elapsedText(qint64 ms);

public slots:
    void reject() override;

private:
    void cancel();
    void refresh();

    QLabel *m_whatLabel;
    QLabel *m_rowsLabel;
    QLabel *m_elapsedLabel;
    QPushButton *m_cancelButton;
    QString m_what;
    QElapsedTimer m_clock;
    qint64 m_lastPaintMs = -1;
    qint64 m_rows = 0;
    int m_showAfterMs = DefaultShowAfterMs;
    bool m_cancelled = false;
    bool m_running = false;
};

} // namespace nv
