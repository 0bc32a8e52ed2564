#pragma once

#include "journal/Journal.h"
#include "settings/Settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nv::test {

/// A journal of the test's own, in a temporary folder where the password
/// key would be (so journalFilePath() names it), installed while it lives.
class TestJournal {
public:
    TestJournal()
    {
        setKeyFilePath(m_dir.filePath(QStringLiteral("config/norvane/key")));
        EXPECT_TRUE(journal.open(journalFilePath())) << journal.why().toStdString();
        Journal::install(&journal);
    }
    ~TestJournal()
    {
        Journal::install(nullptr);
        setKeyFilePath(QString());
    }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;

public:
    Journal journal;
};

} // namespace nv::test
