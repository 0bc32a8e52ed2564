#pragma once

#include "db/Connection.h"

#include <QString>
#include <memory>

namespace nv {

// Login globals, written only by the login dialog and the product profile.
extern QString gServerName, gUserName, gPassword, gSoftName, gAccountId, gDatabaseName, gMdbFile;
// Product profile globals.
extern QString gCatalogDb, gAccountListSql, gFieldDocTable, gTableDocTable, gFieldTypeColumn,
    gFieldCaptionColumn, gFieldNameColumn;
// Vendor notice globals.
extern QString gNoticeCompany, gNoticeAuthor, gNoticeQQ, gNoticeQQGroup, gNoticePhone, gNoticeEmail,
    gNoticeWebAddress, gNoticeIntro;

// Connections opened by the login dialog.
extern std::unique_ptr<Connection> gDictConn, gDataConn, gListConn;

/// Empties every global and drops the connections (tests, and a new login).
void resetGlobals();
/// Sets the profile globals for codes 1 to 7; code 0 changes nothing.
void applyProductProfile(const QString &name);

} // namespace nv
