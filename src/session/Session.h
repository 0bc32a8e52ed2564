#pragma once

#include "db/Connection.h"
#include "settings/ProductProfile.h"

#include <QString>
#include <memory>

namespace nv {

/// The vendor's notice values, read from Readme.txt (the web address with
/// "http://" in front).
struct VendorNotice {
    QString company, author, qq, qqGroup, phone, email, webAddress, intro;
};

/// What a login produces: the server and login, the product with its profile,
/// the account set and year, the dictionary file and the three connections
/// (catalog, dictionary, account set). The login dialog builds it; the main
/// window owns it and hands it to the windows that need it. The password is
/// kept only to open the connections; it never goes into a message or a log.
class Session {
public:
    QString serverName;
    QString userName;
    QString password;
    /// The product name as listed in Server.INI.
    QString productName;
    /// The profile of the last product chosen that has one.
    ProductProfile profile;
    QString accountId;
    /// The account set's name, as the login lists it after "[id]".
    QString accountName;
    QString year;
    /// The account-set database name formed from product, account set and year.
    QString databaseName;
    /// The dictionary file, relative to the application folder.
    QString dictionaryFile;
    VendorNotice notice;

    std::unique_ptr<Connection> catalog;
    std::unique_ptr<Connection> dictionary;
    std::unique_ptr<Connection> accountSet;

    ProductCode productCode() const { return classifyProduct(productName); }

    /// The catalog connection for the database labels "Ufsys" and "UFSystem"
    /// (exact, case-sensitive), the account-set connection for any other
    /// label. Null when there is no such connection (it may be closed).
    Connection *connectionFor(const QString &dbSource) const;
    /// The dictionary connection when it is open, else null.
    Connection *openDictionary() const;
};

} // namespace nv
