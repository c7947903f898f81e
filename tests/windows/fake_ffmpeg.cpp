// Test helper of the Windows build: stands in for ffmpeg.exe on PATH under wine. What it does is
// chosen by TITLE1_FAKE_FFMPEG; it keeps its files in the folder TITLE1_FAKE_FFMPEG_DIR.
//   record   writes its arguments (a line each) to args.txt and every byte of its standard
//            input to frames.raw, then the smallest file that passes for an MP4 to its last
//            argument; exits 0
//   fail     says "LAST: Invalid argument" on standard error at once and exits 1
//   stall    writes "PID PARENT-PID" to pid.txt, opens its last argument as ffmpeg would, and
//            never reads
//   hang     reads all its input, then never ends
//   encode   hands everything to the Linux ffmpeg (TITLE1_FAKE_FFMPEG_UNIX, by default
//            /usr/bin/ffmpeg), which wine starts as a program of the host: it cannot be given a
//            pipe nor waited for, so the input is spooled to a file, and a shell script says
//            when ffmpeg ended and how; its messages and status are passed on
// And for the tests:
//   fake_ffmpeg.exe --gone PID        exits 0 once process PID has ended (within 10 s), else 1
//   fake_ffmpeg.exe --terminate PID   ends process PID at once
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring variable(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD n = GetEnvironmentVariableW(name, value, 32768);
    return n > 0 && n < 32768 ? std::wstring(value, n) : std::wstring();
}

std::wstring inFolder(const wchar_t* name) {
    return variable(L"TITLE1_FAKE_FFMPEG_DIR") + L"\\" + name;
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(file);
    return ok && n == bytes.size();
}

// Written whole under another name, then renamed: a test that waits for it never reads half.
bool writeWhole(const std::wstring& path, const std::string& bytes) {
    const std::wstring part = path + L".part";
    return writeFile(part, bytes) &&
           MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string readFile(const std::wstring& path) {
    std::string bytes;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char chunk[65536];
    DWORD n = 0;
    while (ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
    CloseHandle(file);
    return bytes;
}

// Standard input to a file, to its end.
bool spoolInput(const std::wstring& path) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::vector<char> chunk(1 << 16);
    DWORD n = 0, written = 0;
    bool ok = true;
    while (ReadFile(input, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr) && n > 0)
        ok = WriteFile(file, chunk.data(), n, &written, nullptr) && ok;
    CloseHandle(file);
    return ok;
}

void sayOnStandardError(const std::string& text) {
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &n,
              nullptr);
}

DWORD parentId() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

// wine's own export: the host's name for a Windows path.
std::string unixName(const std::wstring& path) {
    using Converter = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Converter>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    wchar_t full[MAX_PATH * 4];
    if (convert == nullptr || GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr) == 0)
        return "";
    char* name = convert(full);
    if (name == nullptr) return "";
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::string shellQuoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int encode(const std::vector<std::wstring>& arguments) {
    const std::wstring spool = inFolder(L"frames.raw"), script = inFolder(L"encode.sh"),
                       status = inFolder(L"status"), messages = inFolder(L"messages");
    // A status left by an earlier run would end this one before its ffmpeg has.
    DeleteFileW(status.c_str());
    if (!spoolInput(spool)) return 120;
    std::wstring program = variable(L"TITLE1_FAKE_FFMPEG_UNIX");
    std::string command = program.empty() ? "/usr/bin/ffmpeg" : utf8(program);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const bool output = i + 1 == arguments.size();
        command += " " + shellQuoted(output ? unixName(arguments[i]) : utf8(arguments[i]));
    }
    const std::string statusName = unixName(status);
    writeFile(script, command + " < " + shellQuoted(unixName(spool)) + " 2> " +
                          shellQuoted(unixName(messages)) + "\necho $? > " +
                          shellQuoted(statusName + ".part") + " && mv " +
                          shellQuoted(statusName + ".part") + " " + shellQuoted(statusName) + "\n");
    const std::string unixScript = unixName(script);
    std::wstring line = L"sh " + std::wstring(unixScript.begin(), unixScript.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
        return 121;
    }
    // A host program: no handle to wait on, only the file its script leaves.
    for (int waitedMs = 0; GetFileAttributesW(status.c_str()) == INVALID_FILE_ATTRIBUTES;
         waitedMs += 20) {
        if (waitedMs > 600'000) return 122;
        Sleep(20);
    }
    sayOnStandardError(readFile(messages));
    return std::atoi(readFile(status).c_str());
}

constexpr char minimalMp4[] =
    "\0\0\0\x10"
    "ftypisom\0\0\2\0"
    "\0\0\0\x08"
    "moov"
    "\0\0\0\x08"
    "mdat";

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--gone") {
        const HANDLE process =
            OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
        if (process == nullptr) return 0;
        const DWORD waited = WaitForSingleObject(process, 10'000);
        CloseHandle(process);
        return waited == WAIT_OBJECT_0 ? 0 : 1;
    }
    if (argc == 3 && std::wstring(argv[1]) == L"--terminate") {
        const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE,
                                           static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
        return process != nullptr && TerminateProcess(process, 9) ? 0 : 1;
    }
    const std::vector<std::wstring> arguments(argv, argv + argc);
    const std::wstring last = arguments.back();
    const std::wstring mode = variable(L"TITLE1_FAKE_FFMPEG");
    if (mode == L"record") {
        std::string lines;
        for (std::size_t i = 1; i < arguments.size(); ++i) lines += utf8(arguments[i]) + "\n";
        const bool ok = writeFile(inFolder(L"args.txt"), lines) &&
                        spoolInput(inFolder(L"frames.raw")) &&
                        writeFile(last, std::string(minimalMp4, sizeof minimalMp4 - 1));
        return ok ? 0 : 1;
    }
    if (mode == L"fail") {
        sayOnStandardError(utf8(last) + ": Invalid argument\n");
        return 1;
    }
    if (mode == L"stall") {
        const HANDLE output = CreateFileW(last.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_ALWAYS, 0, nullptr);
        writeWhole(inFolder(L"pid.txt"),
                   std::to_string(GetCurrentProcessId()) + " " + std::to_string(parentId()) + "\n");
        Sleep(INFINITE);
        CloseHandle(output);
    }
    if (mode == L"hang") {
        spoolInput(L"NUL");
        Sleep(INFINITE);
    }
    if (mode == L"encode") return encode(arguments);
    sayOnStandardError(
        "fake_ffmpeg: TITLE1_FAKE_FFMPEG is not record, fail, stall, hang or encode\n");
    return 2;
}
