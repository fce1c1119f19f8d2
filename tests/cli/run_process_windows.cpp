// RunProcess on Windows: CreateProcessW with three pipes, the arguments quoted
// the way the C runtime and CommandLineToArgvW split them again, and UTF-8
// turned into UTF-16 on the way.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/run_process.h"
#include "tests/cli/test_jobs.h"

namespace tollvane::testing {

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// One argument as the child's command line must hold it: quoted when it has
// blanks or quotes (or is empty), backslashes doubled only before a quote.
std::wstring Quote(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring NameOf(const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); }

bool SameName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// This process's environment with `additions` set, as CreateProcessW takes it.
std::wstring EnvironmentBlock(const std::vector<std::string>& additions) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p != L'\0'; p += std::wcslen(p) + 1) entries.emplace_back(p);
    ::FreeEnvironmentStringsW(block);
  }
  for (const std::string& addition : additions) {
    const std::wstring entry = Wide(addition);
    std::erase_if(entries,
                  [&](const std::wstring& e) { return SameName(NameOf(e), NameOf(entry)); });
    entries.push_back(entry);
  }
  std::wstring block;
  for (const std::wstring& e : entries) block.append(e).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// A pipe whose `childEnd` (0: read, 1: write) the child inherits.
void MakePipe(HANDLE ends[2], int childEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!::CreatePipe(&ends[0], &ends[1], &inherit, 0)) std::abort();
  ::SetHandleInformation(ends[1 - childEnd], HANDLE_FLAG_INHERIT, 0);
}

void ReadAll(HANDLE pipe, std::string& out) {
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
}

}  // namespace

TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::vector<std::string>& env,
                          const std::string& workingDir) {
  HANDLE in[2], out[2], err[2];
  MakePipe(in, 0);
  MakePipe(out, 1);
  MakePipe(err, 1);

  const std::wstring application = Wide(program);
  const std::vector<std::string> command = TestCommand(program, args);
  std::wstring commandLine = Quote(application);
  for (auto a = command.begin() + 1; a != command.end(); ++a) commandLine += L" " + Quote(Wide(*a));
  std::wstring environment = env.empty() ? std::wstring() : EnvironmentBlock(env);
  const std::wstring folder = Wide(workingDir);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in[0];
  startup.hStdOutput = out[1];
  startup.hStdError = err[1];
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(
      application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
      environment.empty() ? nullptr : environment.data(), folder.empty() ? nullptr : folder.c_str(),
      &startup, &process);
  for (HANDLE childEnd : {in[0], out[1], err[1]}) ::CloseHandle(childEnd);
  TProcessResult result;
  if (!started) {
    for (HANDLE parentEnd : {in[1], out[0], err[0]}) ::CloseHandle(parentEnd);
    result.err = "CreateProcessW failed: " + std::to_string(::GetLastError());
    return result;
  }

  // The child may stop reading early: its input is written on a thread of its
  // own, while this one and another drain its output and error.
  std::thread writer([&] {
    std::size_t written = 0;
    while (written < input.size()) {
      DWORD n = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 65536));
      if (!::WriteFile(in[1], input.data() + written, chunk, &n, nullptr)) break;
      written += n;
    }
    ::CloseHandle(in[1]);
  });
  std::thread errorReader([&] { ReadAll(err[0], result.err); });
  ReadAll(out[0], result.out);
  errorReader.join();
  writer.join();
  ::CloseHandle(out[0]);
  ::CloseHandle(err[0]);

  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  if (::GetExitCodeProcess(process.hProcess, &status)) result.status = static_cast<int>(status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return result;
}

}  // namespace tollvane::testing
