// norvane-demo APPFOLDER [--fresh]: lays out the demo installation (settings,
// dictionaries, notice and a local-folder server with its databases).
#include "DemoData.h"

#include <QCoreApplication>
#include <QTextStream>
#include <exception>

// Returns 0 on success, also when nothing had to be written, 1 when generateDemo throws and 2 for
// wrong arguments. Messages about failure go to stderr, the list of written items to stdout.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    nv::demo::DemoOptions options;
    // Removes the flag wherever it stands, even if repeated, so that exactly the folder should
    // remain.
    options.fresh = args.removeAll(QStringLiteral("--fresh")) > 0;
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: norvane-demo APPFOLDER [--fresh]\n";
        return 2;
    }
    try {
        const QStringList written = nv::demo::generateDemo(args.front(), options);
        QTextStream out(stdout);
        out << (written.isEmpty() ? QStringLiteral("demo folder complete, nothing written")
                                  : QStringLiteral("written: ") + written.join(QStringLiteral(", ")))
            << '\n';
    } catch (const std::exception &e) {
        err << "norvane-demo: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
