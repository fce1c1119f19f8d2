// Owners and access lists of files on Windows: whether a file is one's own,
// and giving a replacement the access list and owner of the file it replaces.
#include <aclapi.h>
#include <sddl.h>

#include <cerrno>
#include <vector>

#include "platform/file_access.h"
#include "platform/windows_files.h"

namespace tollvane::windows {

namespace {

// A part of the process token (TokenUser, TokenOwner), as bytes.
std::vector<BYTE> TokenPart(TOKEN_INFORMATION_CLASS part) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, part, nullptr, 0, &size);
  std::vector<BYTE> data(size);
  if (size == 0 || !::GetTokenInformation(token, part, data.data(), size, &size)) data.clear();
  ::CloseHandle(token);
  return data;
}

// Whether `owner` is the process's user or the owner its new files get (the
// Administrators group for an elevated administrator).
bool IsOwnSid(PSID owner) {
  std::vector<BYTE> user = TokenPart(TokenUser);
  if (!user.empty() && ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid)) {
    return true;
  }
  std::vector<BYTE> own = TokenPart(TokenOwner);
  return !own.empty() && ::EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(own.data())->Owner);
}

}  // namespace

int CheckOwnFile(const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error =
      ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return ErrnoFromWindowsError(error);
  const bool own = owner == nullptr || IsOwnSid(owner);
  ::LocalFree(descriptor);
  return own ? 0 : kOwnedByAnotherUser;
}

int CopySecurity(const std::wstring& from, const std::wstring& to) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = ::GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return ErrnoFromWindowsError(error);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  // The old list as it stands: protected from the folder's inheritance when
  // it was, else merged with what the folder passes on, as it was.
  SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  if (owner != nullptr) what |= OWNER_SECURITY_INFORMATION;
  error = ::SetNamedSecurityInfoW(const_cast<LPWSTR>(to.c_str()), SE_FILE_OBJECT, what, owner,
                                  nullptr, dacl, nullptr);
  ::LocalFree(descriptor);
  return ErrnoFromWindowsError(error);
}

}  // namespace tollvane::windows
