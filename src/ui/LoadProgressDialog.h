#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace nv {

/// The window of a long piece of database work (a read, a write): it shows
/// what runs, the rows read so far and the time taken, and has a cancel
/// button (Esc and the close box cancel too). It is application-modal, so
/// of all user input only what goes to it gets through while it is up. The
/// thread that waits for the work shows it and feeds it its figures (see
/// BusyWait.h); the work itself runs on the connection's thread.
class LoadProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int DefaultShowAfterMs = 500;

    /// `what` is the first line of the window, e.g. "正在读取数据表 Item ……".
    explicit LoadProgressDialog(QWidget *parent = nullptr, const QString &what = QString());
    ~LoadProgressDialog() override;

    /// The figures shown: rows read so far (none shown while negative) and the time taken.
    void setProgress(qint64 rows, qint64 elapsedMs);

    /// The user asked to stop the work.
    bool isCancelled() const { return m_cancelled; }
    qint64 rows() const { return m_rows; }

    /// "已读取 12,345 行" and "已用时间 1.5 秒" for the figures given.
    static QString rowsText(qint64 rows);
    static QString elapsedText(qint64 ms);

signals:
    /// 取消, Esc or the close box: once.
    void cancelRequested();

public slots:
    void reject() override;

private:
    void cancel();

    QLabel *m_whatLabel;
    QLabel *m_rowsLabel;
    QLabel *m_elapsedLabel;
    QPushButton *m_cancelButton;
    qint64 m_rows = 0;
    bool m_cancelled = false;
};

} // namespace nv
