#pragma once

// The demo installation for tests that walk it: generated once per test
// suite into a temporary application folder, and the three connections a
// login to product 用友通, account set 001, year 2024 opens on it.
//
// Header only: it needs the demo generator and the session, which only the
// suites that walk the demo link.

#include "DemoData.h"
#include "db/Connection.h"
#include "session/Session.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace nv::test {

/// The dictionary of 用友通 in the demo application folder.
inline QString demoDictConnectionString(const QString &appFolder)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='%1';")
        .arg(QDir(appFolder).filePath(QStringLiteral("Dict_UFT.sqlite")));
}

/// A database of the demo server ("ufdata_001_2024" the account set, "UFSystem" the catalog).
inline QString demoServerConnectionString(const QString &appFolder, const QString &database)
{
    return QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=%2;Uid=sa;Pwd=x;")
        .arg(demo::demoServerFolder(appFolder), database);
}

inline QString demoAccountConnectionString(const QString &appFolder)
{
    return demoServerConnectionString(appFolder, QStringLiteral("ufdata_001_2024"));
}

/// What a login to the demo produces: product 用友通 and the dictionary,
/// account-set and catalog connections open.
inline std::unique_ptr<Session> openDemoLogin(const QString &appFolder)
{
    auto s = std::make_unique<Session>();
    s->productName = QStringLiteral("用友通");
    if (const auto profile = productProfile(s->productName))
        s->profile = *profile;
    s->dictionary = std::make_unique<Connection>();
    s->dictionary->open(demoDictConnectionString(appFolder));
    s->accountSet = std::make_unique<Connection>();
    s->accountSet->open(demoAccountConnectionString(appFolder));
    s->catalog = std::make_unique<Connection>();
    s->catalog->open(demoServerConnectionString(appFolder, QStringLiteral("UFSystem")));
    return s;
}

/// A test suite on one demo installation with the given sizes of its voucher
/// tables, generated before the suite's first test and removed after its last.
template <qint64 LargeRows, qint64 SmallRows> class DemoSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        demo::DemoOptions options;
        options.largeRows = LargeRows;
        options.smallRows = SmallRows;
        demo::generateDemo(folder->path(), options);
    }
    static void TearDownTestSuite() { folder.reset(); }
    static QString appFolder() { return folder->path(); }

private:
    static inline std::unique_ptr<QTemporaryDir> folder;
};

} // namespace nv::test
