/*
 * Shows how far a long read has come and lets the user stop it. The reading code calls rowsFetched
 * again and again and must stop when it returns false, then call finished. There is no second
 * thread: the window is painted and its clicks are handled inside rowsFetched.
 */
#include "platform/LoadProgressDialog.h"

#include "platform/Ui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace nv {

namespace {
constexpr int RepaintEveryMs = 50;
} // namespace

LoadProgressDialog::LoadProgressDialog(QWidget *parent, const QString &what) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLoadProgress"));
    setWindowTitle(ui::AppTitle);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_what = what.isEmpty() ? QStringLiteral("正在读取数据……") : what;
    lblWhat = new QLabel(m_what, this);
    lblWhat->setObjectName(QStringLiteral("lblWhat"));
    lblRows = new QLabel(rowsText(0), this);
    lblRows->setObjectName(QStringLiteral("lblRows"));
    lblElapsed = new QLabel(elapsedText(0), this);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAccessibleName(QStringLiteral("取消"));
    // Keeps Enter from pressing Cancel through the dialog's default-button handling.
    cmdCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblWhat);
    layout->addWidget(lblRows);
    layout->addWidget(lblElapsed);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(cmdCancel, &QPushButton::clicked, this, &LoadProgressDialog::cancel);
}

LoadProgressDialog::~LoadProgressDialog() = default;

QString LoadProgressDialog::rowsText(qint64 rows)
{
    return QStringLiteral("已读取 %1 行").arg(QLocale(QLocale::Chinese, QLocale::China).toString(rows));
}

QString LoadProgressDialog::elapsedText(qint64 ms)
{
    return QStringLiteral("已用时间 %1 秒").arg(double(ms) / 1000.0, 0, 'f', 1);
}

bool LoadProgressDialog::rowsFetched(qint64 rows)
{
    // The first call of a read restarts the clock and clears an earlier cancel. Since finished()
    // resets m_running, the same dialog can serve several reads.
    if (!m_running) {
        m_running = true;
        m_cancelled = false;
        m_lastPaintMs = -1;
        m_clock.start();
        lblWhat->setText(m_what);
        cmdCancel->setEnabled(true);
    }
    m_rows = rows;
    if (m_cancelled)
        return false;
    const qint64 now = m_clock.elapsed();
    // A read that ends before this delay shows no window and processes no events here.
    if (now < m_showAfterMs)
        return true;
    // After a repaint at 400 ms, a call at 430 ms returns at once and one at 450 ms repaints. The
    // initial -1 lets the first repaint through.
    if (m_lastPaintMs >= 0 && now - m_lastPaintMs < RepaintEveryMs)
        return true;
    m_lastPaintMs = now;
    refresh();
    if (!isVisible()) {
        show();
        raise();
    }
    // Paint every window and take the clicks meant for this one; the modality
    // keeps input away from the others.
    QApplication::processEvents(QEventLoop::AllEvents, RepaintEveryMs / 2);
    // A click on Cancel is handled within processEvents, so the flag is read afresh.
    return !m_cancelled;
}

void LoadProgressDialog::refresh()
{
    lblRows->setText(rowsText(m_rows));
    lblElapsed->setText(elapsedText(m_clock.isValid() ? m_clock.elapsed() : 0));
}

void LoadProgressDialog::finished()
{
    m_running = false;
    hide();
}

// Only records the wish to stop; the reader learns of it from the return value of rowsFetched.
void LoadProgressDialog::cancel()
{
    m_cancelled = true;
    cmdCancel->setEnabled(false);
    lblWhat->setText(QStringLiteral("正在停止……"));
}

void LoadProgressDialog::reject()
{
    // Esc and the close box stop the read; the window goes when the read has stopped.
    if (m_running)
        cancel();
    else
        QDialog::reject();
}

} // namespace nv
