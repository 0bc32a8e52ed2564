#include "session/LoginDialog.h"
#include "session/MainWindow.h"
#include "tableview/TableView.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane"));

    nv::setDocumentWindowFactory([](QWidget *parent) -> QWidget * { return new nv::TableView(parent); });

    auto *login = new nv::LoginDialog;
    login->show();
    return app.exec();
}
