#pragma once

#include <QString>
#include <QStringList>

namespace nv::demo {

struct DemoOptions {
    /// Rows of the large voucher table of account set 001 (2024); the other
    /// account sets get a few thousand.
    qint64 largeRows = 120000;
    qint64 smallRows = 2000;
    /// Regenerate every file, not only the missing ones.
    bool fresh = false;
};

/// The demo server folder inside an application folder.
QString demoServerFolder(const QString &appFolder);

/// The products of the demo, in the order of the product list, and the
/// dictionary file of each.
QStringList demoProducts();
QStringList demoDictionaries();

/// Writes the demo installation into appFolder: Server.INI, Readme.txt, one
/// dictionary per product and the demo server folder with its catalog and
/// account-set databases. Files already there are kept unless options.fresh;
/// a file is written beside its place and renamed into it when complete.
/// Returns the names of the files written.
/// \throws std::runtime_error
QStringList generateDemo(const QString &appFolder, const DemoOptions &options = {});

} // namespace nv::demo
