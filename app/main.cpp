#include "connection/frmLogin.h"
#include "connection/frmMain.h"
#include "tableview/mdiTableData.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane"));

    nv::setDocumentWindowFactory([](QWidget *parent) -> QWidget * { return new nv::mdiTableData(parent); });

    auto *login = new nv::frmLogin;
    login->show();
    return app.exec();
}
