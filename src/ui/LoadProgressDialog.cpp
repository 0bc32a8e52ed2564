#include "ui/LoadProgressDialog.h"

#include "ui/UiSeam.h"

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
    m_whatLabel = new QLabel(m_what, this);
    m_whatLabel->setObjectName(QStringLiteral("lblWhat"));
    m_whatLabel->setTextFormat(Qt::PlainText);
    m_rowsLabel = new QLabel(rowsText(0), this);
    m_rowsLabel->setObjectName(QStringLiteral("lblRows"));
    m_rowsLabel->setTextFormat(Qt::PlainText);
    m_elapsedLabel = new QLabel(elapsedText(0), this);
    m_elapsedLabel->setObjectName(QStringLiteral("lblElapsed"));
    m_elapsedLabel->setTextFormat(Qt::PlainText);
    m_cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    m_cancelButton->setAccessibleName(QStringLiteral("取消"));
    m_cancelButton->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_whatLabel);
    layout->addWidget(m_rowsLabel);
    layout->addWidget(m_elapsedLabel);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(m_cancelButton, &QPushButton::clicked, this, &LoadProgressDialog::cancel);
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
    if (!m_running) {
        m_running = true;
        m_cancelled = false;
        m_lastPaintMs = -1;
        m_clock.start();
        m_whatLabel->setText(m_what);
        m_cancelButton->setEnabled(true);
    }
    m_rows = rows;
    if (m_cancelled)
        return false;
    const qint64 now = m_clock.elapsed();
    if (now < m_showAfterMs)
        return true;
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
    return !m_cancelled;
}

void LoadProgressDialog::refresh()
{
    m_rowsLabel->setText(rowsText(m_rows));
    m_elapsedLabel->setText(elapsedText(m_clock.isValid() ? m_clock.elapsed() : 0));
}

void LoadProgressDialog::finished()
{
    m_running = false;
    hide();
}

void LoadProgressDialog::cancel()
{
    m_cancelled = true;
    m_cancelButton->setEnabled(false);
    m_whatLabel->setText(QStringLiteral("正在停止……"));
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
