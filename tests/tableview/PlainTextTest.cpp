// Texts that come from files (the notice), the dictionary or a database are
// shown as they stand: markup in them is never rendered.
#include "tableview/TableViewFixture.h"

#include "dictionary/CategoryEditor.h"
#include "dictionary/TablePicker.h"
#include "dictionary/TablePropertiesEditor.h"
#include "filter/FilterDialog.h"
#include "session/AboutBox.h"
#include "session/LoginDialog.h"
#include "settings/Settings.h"
#include "shell/MainWindow.h"
#include "tableview/ColumnDialog.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableView.h"
#include "text/Encoding.h"
#include "ui/LoadProgressDialog.h"
#include "ui/UiSeam.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

namespace nv::test {
namespace {

// A label that rendered this would drop the tags and draw one large word, so both the width and
// the height of its size hint would give it away.
const QString Big = QStringLiteral("<font size=7 color=red>BIG</font>");
// The stated 400 by 400 size makes a rendered image far taller than one text line, even though the
// file does not exist.
const QString Picture = QStringLiteral("<img src=\"/no/such/picture.png\" width=400 height=400>");

class PlainText : public TableViewTest {
protected:
    // Both tests point the application folder at dir, so it is set back before the base fixture is
    // torn down.
    void TearDown() override
    {
        setAppFolder(QString());
        TableViewTest::TearDown();
    }
};

/// The label shows its text character for character, on one line of its font.
void expectShownAsWritten(const QLabel *label, const QString &contains)
{
    SCOPED_TRACE(label->objectName().toStdString());
    // Checks for containment, not equality, so a label may put words of its own around the text.
    EXPECT_TRUE(label->text().contains(contains)) << label->text().toStdString();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    const QFontMetrics fm(label->font());
    const QSize hint = label->sizeHint();
    // Rendered tags take no width, so a hint at least as wide as the raw string means every
    // character is laid out. A label that wraps its text can fail here, so the texts passed in
    // must be short.
    EXPECT_GE(hint.width(), fm.horizontalAdvance(label->text()));
    // One line plus small margins fits, two lines do not: with a font height of 16 the limit is
    // 24, while two lines need 32.
    EXPECT_LE(hint.height(), fm.height() * 3 / 2);
}

/// Every label of a window shows plain text, whatever is put into it later.
void expectEveryLabelPlain(const QWidget &window)
{
    // findChildren searches the whole tree, so labels nested in child widgets are covered too. The
    // format is tested instead of the text because many labels may still be empty at this point.
    const QList<QLabel *> labels = window.findChildren<QLabel *>();
    for (const QLabel *l : labels)
        EXPECT_EQ(l->textFormat(), Qt::PlainText)
            << window.objectName().toStdString() << "/" << l->objectName().toStdString();
}

/// What a tooltip shows: Qt renders one that looks like markup.
QString shownToolTip(const QString &tip)
{
    // A tip that does not look like markup is displayed literally, so it is returned unchanged.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    // Escaped characters come back as written, while live tags vanish: an unescaped <i>简介</i>
    // would return as just 简介 and fail the comparison.
    doc.setHtml(tip);
    return doc.toPlainText();
}

TEST_F(PlainText, NoticeAboutBoxAndTableTextsShowAsTheyStand)
{
    setAppFolder(dir.path());
    writeSetting(QStringLiteral("Notice"), QStringLiteral("BaseUrl"), QStringLiteral("127.0.0.1:9/files"));
    QFile readme(dir.filePath(QStringLiteral("Readme.txt")));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    // Written in code page 936 with CRLF line ends. Several values carry markup, and the 简介 line
    // is the one expected back from the logo's tooltip.
    readme.write(toCp936(QStringLiteral("[说明]\r\n作者=") + Big + QStringLiteral("\r\nQQ=") + Picture +
                         QStringLiteral("\r\n公司=<b>公司</b>\r\n简介=<i>简介</i> & <u>服务</u>\r\n")));
    // Closing flushes the text to disk before the main window loads its contents.
    readme.close();

    // The fixture's session is handed over to the window, so the rest of this test must not use
    // it.
    MainWindow main(std::move(session));
    main.loadContents();
    expectShownAsWritten(main.findChild<QLabel *>(QStringLiteral("lblNotice")), Big);
    expectEveryLabelPlain(main);

    auto *view = main.findChild<TableView *>();
    ASSERT_NE(view, nullptr);
    auto *logo = view->findChild<QLabel *>(QStringLiteral("imgLogo"));
    EXPECT_EQ(shownToolTip(logo->toolTip()), QStringLiteral("<i>简介</i> & <u>服务</u>"));
    // The table name as the picker sets it, and the row count beside it.
    for (const char *name : {"lblTablename", "lblRowCount"}) {
        auto *label = view->findChild<QLabel *>(QLatin1String(name));
        label->setText(Big);
        expectShownAsWritten(label, Big);
    }

    AboutBox about;
    // The checks below expect the first text in LabToolText, the third in labMaker and the fourth
    // in labCopyRight.
    about.setTexts({Big, QString(), Picture, QStringLiteral("<b>版权</b>"), QString()}); // short: the rights line wraps
    about.show();
    expectShownAsWritten(about.findChild<QLabel *>(QStringLiteral("LabToolText")), Big);
    expectShownAsWritten(about.findChild<QLabel *>(QStringLiteral("labMaker")), Picture);
    expectShownAsWritten(about.findChild<QLabel *>(QStringLiteral("labCopyRight")), QStringLiteral("<b>"));
    expectEveryLabelPlain(about);
}

TEST_F(PlainText, EveryWindowsLabelsAndMessageBoxesArePlain)
{
    auto view = makeView();
    TablePicker picker(session->dictionary.get());
    CategoryEditor categories(session->dictionary.get());
    TablePropertiesEditor properties(session->dictionary.get(), {});
    FilterDialog filter;
    ColumnDialog columns(&view->viewGrid());
    ScriptWindow script;
    LoadProgressDialog progress(nullptr, Big);
    setAppFolder(dir.path());
    LoginDialog login;
    for (const QWidget *w : std::initializer_list<const QWidget *>{view.get(), &picker, &categories, &properties,
                                                                   &filter, &columns, &script, &progress, &login})
        expectEveryLabelPlain(*w);
    expectShownAsWritten(progress.findChild<QLabel *>(QStringLiteral("lblWhat")), Big);

    // The real message box, with a driver's text that looks like markup.
    ui::Seam *testSeam = ui::setSeam(nullptr);
    // Starts as AutoText so that the check below fails if the timer never finds a message box.
    Qt::TextFormat shown = Qt::AutoText;
    QString text;
    // Queued before the blocking call and run by the modal box's own event loop. It must accept
    // the box, or messageBox would not return; the locals captured by reference stay alive until
    // then.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->textFormat();
            text = box->text();
            box->accept();
        }
    });
    ui::messageBox(QStringLiteral("读取失败：\n") + Picture, ui::Icon::Exclamation);
    // Restored before the expectations, so the seam is back whatever they report.
    ui::setSeam(testSeam);
    EXPECT_EQ(shown, Qt::PlainText);
    EXPECT_TRUE(text.endsWith(Picture));
}

} // namespace
} // namespace nv::test
