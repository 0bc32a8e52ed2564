/*
 * Lays out the progress window and turns the row count and time it is given into Chinese text; it
 * does no timing or database work. The cancel button, Esc and the close box all lead to cancel(),
 * which records the request and emits the signal. The window does not close itself then: it stays
 * up with a stopping message until its owner hides or destroys it.
 */
#include "ui/LoadProgressDialog.h"

#include "ui/UiSeam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace nv {

LoadProgressDialog::LoadProgressDialog(QWidget *parent, const QString &what) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLoadProgress"));
    setWindowTitle(ui::AppTitle);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_whatLabel = new QLabel(what.isEmpty() ? QStringLiteral("正在读取数据……") : what, this);
    m_whatLabel->setObjectName(QStringLiteral("lblWhat"));
    // Plain text shows a caller's text containing "<" as it stands.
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
    // Otherwise Enter would press the dialog's only button and stop the work by accident.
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

void LoadProgressDialog::setProgress(qint64 rows, qint64 elapsedMs)
{
    m_rows = rows;
    // A hidden row label keeps its old text, while m_rows takes the negative value.
    m_rowsLabel->setVisible(rows >= 0);
    if (rows >= 0)
        m_rowsLabel->setText(rowsText(rows));
    m_elapsedLabel->setText(elapsedText(elapsedMs));
}

void LoadProgressDialog::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal is emitted, so a slot that asks isCancelled() already gets true and a
    // repeated request returns above.
    m_cancelled = true;
    m_cancelButton->setEnabled(false);
    m_whatLabel->setText(QStringLiteral("正在停止……"));
    emit cancelRequested();
}

// QDialog::reject() is deliberately not called, because it would hide the window at once.
void LoadProgressDialog::reject()
{
    // Esc and the close box stop the work; the window goes when it has stopped.
    cancel();
}

} // namespace nv
