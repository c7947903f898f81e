// Test helper of the Windows build: starts a program on this console, waits until a temporary
// output (".NAME.tmp") appears in a folder (and, with --wait-for, until FILE is there too: a
// child's sign that it runs), then sends the console a Ctrl+C, as a user at the keyboard would,
// and prints the program's exit status in hexadecimal. (Wine 8 sends no Ctrl+Break to a process
// group: that path is the same handler with another event.)
//
//   console_stop.exe [--wait-for FILE] FOLDER PROGRAM [ARGUMENT]...
// Exits 0 once the program has ended, 1 when no temporary appeared within a minute, 2 on a
// usage error.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI keepRunning(DWORD) {
    return TRUE;  // the event is for the program; this helper waits for it to end
}

std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    for (wchar_t c : arg) {
        if (c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

bool temporaryIn(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\.*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring waitFor;
    if (argc > 2 && std::wstring(argv[1]) == L"--wait-for") {
        waitFor = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fputs("usage: console_stop.exe [--wait-for FILE] FOLDER PROGRAM [ARGUMENT]...\n",
                   stderr);
        return 2;
    }
    const std::wstring folder = argv[1];
    // A console of its own, which the program shares: under wine a program started from a
    // pipe has none that takes events.
    FreeConsole();
    if (!AllocConsole())
        std::fprintf(stderr, "console_stop: no console (error %lu)\n", GetLastError());
    SetConsoleCtrlHandler(keepRunning, TRUE);
    std::wstring commandLine;
    for (int i = 2; i < argc; ++i) commandLine += (i > 2 ? L" " : L"") + quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
        std::fprintf(stderr, "console_stop: cannot start the program (error %lu)\n",
                     GetLastError());
        return 2;
    }
    bool seen = false;
    for (int waitedMs = 0; waitedMs < 60000 && !seen; waitedMs += 5) {
        seen = temporaryIn(folder) &&
               (waitFor.empty() || GetFileAttributesW(waitFor.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!seen && WaitForSingleObject(child.hProcess, 5) == WAIT_OBJECT_0) break;
    }
    if (seen && !GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        std::fprintf(stderr, "console_stop: the event was not sent (error %lu)\n", GetLastError());
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    std::printf("%lx\n", static_cast<unsigned long>(status));
    return seen ? 0 : 1;
}
