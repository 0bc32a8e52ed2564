#include "connection/frmLogin.h"
#include "connection/frmMain.h"

#include <QApplication>
#include <QWidget>

#if __has_include("tableview/mdiTableData.h")
#include "tableview/mdiTableData.h"
#define NORVANE_HAS_TABLE_VIEW 1
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane"));

#ifdef NORVANE_HAS_TABLE_VIEW
    nv::setDocumentWindowFactory([](QWidget *parent) -> QWidget * { return new nv::mdiTableData(parent); });
#else
    nv::setDocumentWindowFactory([](QWidget *parent) -> QWidget * {
        auto *w = new QWidget(parent);
        w->setObjectName(QStringLiteral("mdiTableData"));
        return w;
    });
#endif

    auto *login = new nv::frmLogin;
    login->show();
    return app.exec();
}
