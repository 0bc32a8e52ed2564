/*
 * Defines the session's shared state: login values, names and SQL used to read the chosen
 * product's databases, notice texts, and the connections owned here. A null connection pointer
 * means none is held. ResetGlobals empties these strings and destroys the connections, so raw
 * pointers taken from them then dangle.
 */
#include "connection/Globals.h"

namespace nv {

QString gServerName, gUserName, gPassword, gSoftName, gAccountId, gDatabaseName, gMdbFile;
QString gCatalogDb, gAccountListSql, gFieldDocTable, gTableDocTable, gFieldTypeColumn, gFieldCaptionColumn,
    gFieldNameColumn;
QString gNoticeCompany, gNoticeAuthor, gNoticeQQ, gNoticeQQGroup, gNoticePhone, gNoticeEmail, gNoticeWebAddress,
    gNoticeIntro;

std::unique_ptr<Connection> gDictConn, gDataConn, gListConn;

void ResetGlobals()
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

} // namespace nv
