// Private files on Windows: where Linux uses modes 0700/0600 and the owner's
// uid, a protected access list that allows the current user alone, and the
// owner's SID. Opened with FILE_FLAG_OPEN_REPARSE_POINT, so that a link is
// seen (and refused) rather than followed. Wide names throughout.
#include "settings/PrivateFile.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <string>

#include <windows.h>
// after <windows.h>, whose types they use
#include <aclapi.h>
#include <sddl.h>

namespace nv {
namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
std::wstring wide(const QString &path)
{
    return native(path).toStdWString();
}

QString systemError(DWORD err)
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   err, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString out = text ? QString::fromWCharArray(text).trimmed() : QString();
    LocalFree(text);
    return out.isEmpty() ? QStringLiteral("错误 %1").arg(err) : out;
}

/// The current user's SID and the owner the system gives the files the
/// process makes (the user, or for an elevated administrator the
/// Administrators group).
struct Identity {
    std::unique_ptr<char[]> user, owner;
    PSID userSid() const { return reinterpret_cast<TOKEN_USER *>(user.get())->User.Sid; }
    PSID ownerSid() const { return reinterpret_cast<TOKEN_OWNER *>(owner.get())->Owner; }
};

std::unique_ptr<char[]> tokenInfo(HANDLE token, TOKEN_INFORMATION_CLASS what)
{
    DWORD size = 0;
    GetTokenInformation(token, what, nullptr, 0, &size);
    auto out = std::make_unique<char[]>(size ? size : 1);
    if (!GetTokenInformation(token, what, out.get(), size, &size))
        return nullptr;
    return out;
}

const Identity *identity()
{
    static const Identity id = [] {
        Identity i;
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            i.user = tokenInfo(token, TokenUser);
            i.owner = tokenInfo(token, TokenOwner);
            CloseHandle(token);
        }
        return i;
    }();
    return id.user && id.owner ? &id : nullptr;
}

QString sidText(PSID sid)
{
    wchar_t *text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text))
        return QStringLiteral("?");
    const QString out = QString::fromWCharArray(text);
    LocalFree(text);
    return out;
}

/// A security descriptor whose protected access list allows the user alone
/// (full control; inherited by what a folder holds).
class UserOnly {
public:
    explicit UserOnly(bool folder)
    {
        const Identity *id = identity();
        if (!id)
            return;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(id->userSid());
        m_acl = std::make_unique<char[]>(aclSize);
        auto *acl = reinterpret_cast<PACL>(m_acl.get());
        const DWORD inherit = folder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0;
        m_ok = InitializeAcl(acl, aclSize, ACL_REVISION) &&
               AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, id->userSid()) &&
               InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION) &&
               SetSecurityDescriptorDacl(&m_sd, TRUE, acl, FALSE) &&
               SetSecurityDescriptorControl(&m_sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        m_sa = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), &m_sd, FALSE};
    }
    bool ok() const { return m_ok; }
    PACL acl() const { return reinterpret_cast<PACL>(m_acl.get()); }
    SECURITY_ATTRIBUTES *attributes() { return m_ok ? &m_sa : nullptr; }

private:
    std::unique_ptr<char[]> m_acl;
    SECURITY_DESCRIPTOR m_sd{};
    SECURITY_ATTRIBUTES m_sa{};
    bool m_ok = false;
};

/// Whether the access list allows nobody but the user (and the owner, which
/// is the user or the group the system gives the user's files). The system
/// itself and the administrators, who can reach every file as root can on
/// Linux, are no others.
bool onlyTheUser(PACL dacl, const Identity &id)
{
    if (!dacl)
        return false; // no list: everyone
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void *ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            return false;
        const auto *header = static_cast<ACE_HEADER *>(ace);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE *>(ace)->SidStart;
        if (!EqualSid(sid, id.userSid()) && !EqualSid(sid, id.ownerSid()) && !IsWellKnownSid(sid, WinLocalSystemSid) &&
            !IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
            return false;
    }
    return true;
}

QString linkRefused(const QString &path)
{
    return QStringLiteral("“%1”是一个链接，不是普通文件，不能使用。请删除这个链接").arg(native(path));
}

QString notRegular(const QString &path)
{
    return QStringLiteral("“%1”不是普通文件，不能使用").arg(native(path));
}

/// Why the open handle is not a regular file of the user; empty when it is.
/// private is set when nobody else can reach it.
QString notTheUsers(HANDLE h, const QString &path, bool &isPrivate)
{
    isPrivate = false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info))
        return notRegular(path);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return linkRefused(path);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return notRegular(path);
    const Identity *id = identity();
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD err = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                      nullptr, &dacl, nullptr, &sd);
    if (!id || err != ERROR_SUCCESS)
        return QStringLiteral("“%1”的所有者无法读取（%2）").arg(native(path), systemError(id ? err : GetLastError()));
    QString problem;
    if (!EqualSid(owner, id->userSid()) && !EqualSid(owner, id->ownerSid()))
        problem = QStringLiteral("“%1”属于另一个用户（%2），不属于当前用户（%3），不能使用")
                      .arg(native(path), sidText(owner), sidText(id->userSid()));
    else
        isPrivate = onlyTheUser(dacl, *id);
    LocalFree(sd);
    return problem;
}

/// Opens without following a link; for a folder or a link itself too, so that it can be named.
HANDLE openNoFollow(const QString &path, DWORD access, DWORD disposition, SECURITY_ATTRIBUTES *sa)
{
    return CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, sa,
                       disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

} // namespace

QString makePrivateFolder(const QString &folder)
{
    if (QFileInfo::exists(folder)) // an existing folder is left as it is
        return QFileInfo(folder).isDir() ? QString() : QStringLiteral("无法建立文件夹“%1”").arg(native(folder));
    const QString parent = QFileInfo(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())).absolutePath();
    UserOnly acl(true);
    if (!QDir().mkpath(parent) || !acl.ok() || !CreateDirectoryW(wide(folder).c_str(), acl.attributes()))
        return QFileInfo(folder).isDir() ? QString() : QStringLiteral("无法建立文件夹“%1”").arg(native(folder));
    return {};
}

QString preparePrivateFile(const QString &path)
{
    UserOnly acl(false);
    if (!acl.ok())
        return QStringLiteral("“%1”的访问权限无法设定（%2）").arg(native(path), systemError(GetLastError()));
    const HANDLE h =
        openNoFollow(path, GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC, OPEN_ALWAYS, acl.attributes());
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return linkRefused(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return notRegular(path);
        return QStringLiteral("“%1”无法打开（%2）").arg(native(path), systemError(err));
    }
    bool isPrivate = false;
    QString problem = notTheUsers(h, path, isPrivate);
    if (problem.isEmpty() && !isPrivate) {
        const DWORD err =
            SetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, acl.acl(), nullptr);
        if (err != ERROR_SUCCESS)
            problem = QStringLiteral("“%1”无法设为只有本人能读写（%2）").arg(native(path), systemError(err));
    }
    CloseHandle(h);
    return problem;
}

QString checkPrivateFile(const QString &path, bool *missing)
{
    if (missing)
        *missing = false;
    const HANDLE h = openNoFollow(path, READ_CONTROL | FILE_READ_ATTRIBUTES, OPEN_EXISTING, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (missing)
            *missing = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
        return QStringLiteral("“%1”无法打开（%2）").arg(native(path), systemError(err));
    }
    bool isPrivate = false;
    QString problem = notTheUsers(h, path, isPrivate);
    if (problem.isEmpty() && !isPrivate)
        problem = QStringLiteral("“%1”其他用户也能访问，不能使用。请在它的“属性”→“安全”中只留下本人").arg(native(path));
    CloseHandle(h);
    return problem;
}

} // namespace nv
