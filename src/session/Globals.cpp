/*
 * Keeps the login, product-profile and vendor-notice strings, together with three owned
 * connections, as state shared by the whole process. resetGlobals takes all of it back to the
 * empty starting state. applyProductProfile overwrites just the seven profile strings and leaves
 * login, notice and connections alone.
 */
#include "session/Globals.h"
#include "settings/ProductProfile.h"

namespace nv {

QString gServerName, gUserName, gPassword, gSoftName, gAccountId, gDatabaseName, gMdbFile;
QString gCatalogDb, gAccountListSql, gFieldDocTable, gTableDocTable, gFieldTypeColumn, gFieldCaptionColumn,
    gFieldNameColumn;
QString gNoticeCompany, gNoticeAuthor, gNoticeQQ, gNoticeQQGroup, gNoticePhone, gNoticeEmail, gNoticeWebAddress,
    gNoticeIntro;

std::unique_ptr<Connection> gDictConn, gDataConn, gListConn;

void resetGlobals()
{
    for (QString *s : {&gServerName, &gUserName, &gPassword, &gSoftName, &gAccountId, &gDatabaseName, &gMdbFile,
                       &gCatalogDb, &gAccountListSql, &gFieldDocTable, &gTableDocTable, &gFieldTypeColumn,
                       &gFieldCaptionColumn, &gFieldNameColumn, &gNoticeCompany, &gNoticeAuthor, &gNoticeQQ,
                       &gNoticeQQGroup, &gNoticePhone, &gNoticeEmail, &gNoticeWebAddress, &gNoticeIntro})
        s->clear();
    gDictConn.reset();
    gDataConn.reset();
    gListConn.reset();
}

void applyProductProfile(const QString &name)
{
    // A name without a profile returns before the first assignment, so the seven values of the
    // previous product stay together and are not mixed with new ones.
    const auto p = productProfile(name);
    if (!p)
        return;
    gCatalogDb = p->catalogDb;
    gAccountListSql = p->accountListSql;
    gFieldDocTable = p->fieldDocTable;
    gTableDocTable = p->tableDocTable;
    gFieldTypeColumn = p->fieldTypeColumn;
    gFieldCaptionColumn = p->fieldCaptionColumn;
    gFieldNameColumn = p->fieldNameColumn;
}

} // namespace nv
