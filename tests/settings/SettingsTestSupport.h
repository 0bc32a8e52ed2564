#pragma once

#include "settings/Settings.h"
#include "text/Encoding.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nv::test {

/// A temporary application folder and key file for the settings routines.
class SettingsFolder : public ::testing::Test {
public:
    /// Text in code page 936 with "\n" turned into "\r\n".
    static QByteArray gbk(const QString &text) { return toCp936(text).replace("\n", "\r\n"); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setAppFolder(dir.path());
        setKeyFilePath(dir.filePath(QStringLiteral("config/norvane/key")));
    }
    void TearDown() override
    {
        setAppFolder(QString());
        setKeyFilePath(QString());
    }

    QString ini() const { return settingsPath(); }

    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    /// Names in the folder other than the given ones (leftover temporary files).
    QStringList strayFiles(const QStringList &expected) const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &e : expected)
            names.removeAll(e);
        return names;
    }

    QTemporaryDir dir;
};

} // namespace nv::test
