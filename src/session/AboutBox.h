#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace nv {

/// The About box: a borderless window shown without blocking its opener.
/// The caller sets its texts, then calls present(). The labels are
/// filled when the box loads (its first show after creation or after it was
/// closed); presenting it again while open only brings it to the front.
class AboutBox : public QWidget {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
    ~AboutBox() override;

    /// The box's texts; empty ones get the defaults below when the box loads.
    struct Texts {
        QString name;
        QString version;
        QString maker;
        QString copyright;
        QString message;
    };
    const Texts &texts() const { return m_texts; }
    void setTexts(const Texts &texts) { m_texts = texts; }

    /// Defaults of empty texts.
    static QString defaultName() { return QStringLiteral("未命名"); }
    static QString defaultVersion() { return QStringLiteral("V1.0"); }
    static QString defaultMaker();
    static QString defaultCopyright();
    static QString defaultMessage();

    /// Shows the box (not modal) or brings it to the front.
    void present();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadContents();
    void openMaker();

    QLabel *m_hintLabel;
    QToolButton *m_closeButton;
    Texts m_texts;
    QLabel *m_titleLabel;
    QLabel *m_logo;
    QLabel *m_productLabel;
    QLabel *m_makerLabel;
    QLabel *m_copyrightLabel;
    QFrame *m_upperRule;
    QFrame *m_lowerRule;
    QPlainTextEdit *m_messageText;

    bool m_loaded = false;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_startPos;
};

} // namespace nv
