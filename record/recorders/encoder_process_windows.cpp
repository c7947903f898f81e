// Windows: the program is looked for as NAME in the full-path folders of PATH only (never the
// current folder, which CreateProcess and SearchPath would try first) and started by its full
// path with CreateProcessW, its arguments quoted by the rule its runtime splits them with. The
// frames go down a named pipe whose end here is overlapped, so that a write can look at the stop
// and the idle limit while the encoder is not reading; the child inherits only its three
// standard handles, has no console (the console's Ctrl+C is the tool's to answer) and runs in a
// job object that kills it when the job's handle closes, that is when the tool ends, even if
// it is killed. Its standard error goes to a file in the temporary folder that the system
// deletes once both have closed it.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "process/stop_signals.h"
#include "process/utf16.h"
#include "process/windows_command_line.h"
#include "record/output/output_cleanup.h"
#include "record/recorders/encoder_process.h"

namespace title1 {
namespace {

// How often a write that the encoder is not taking looks whether the run is being stopped.
constexpr DWORD stopLookMs = 50;
// The pipe's buffer, and the most handed over in one write: a write that completes is bytes the
// encoder took, or room it made.
constexpr DWORD pipeBytes = 1 << 16;
// The status a child killed here is given (ERROR_PROCESS_ABORTED); it is never reported.
constexpr UINT killedStatus = 1067;
// How much of its standard error is kept for the message.
constexpr LONGLONG messageBytes = 1 << 16;

std::atomic<unsigned> namesMade{0};

std::wstring wide(const std::string& utf8) {
    const std::optional<std::u16string> text = utf16FromUtf8(utf8);
    return text ? std::wstring(text->begin(), text->end()) : std::wstring();
}

std::string narrow(const std::wstring& text) {
    return utf8FromUtf16(std::u16string(text.begin(), text.end())).value_or("?");
}

// The system's words for an error, without the closing full stop.
std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    if (text != nullptr) LocalFree(text);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L' ' || words.back() == L'.')) {
        words.pop_back();
    }
    return words.empty() ? "error " + std::to_string(error) : narrow(words);
}

[[noreturn]] void failWith(const std::string& what, DWORD error) {
    throw std::runtime_error(what + ": " + systemMessage(error));
}

// A name no other run uses at the same time: the process, a count and the time.
std::wstring uniqueName(const std::wstring& prefix) {
    return prefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(namesMade.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
}

std::optional<std::string> findProgram(const std::string& name) {
    const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring path(needed, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), needed));
    return findOnWindowsPath(name, narrow(path), [](const std::string& candidate) {
        const DWORD attributes = GetFileAttributesW(wide(candidate).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    });
}

// A handle closed when it goes, unless released.
class OwnedHandle {
  public:
    explicit OwnedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (valid()) CloseHandle(handle_);
        handle_ = handle;
    }

  private:
    HANDLE handle_;
};

std::int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

std::string describe(DWORD code) {
    // Codes from 0xC0000000 are the system's for a process that crashed or was ended.
    if (code >= 0xC0000000U) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
        return std::string("ended with status ") + hex;
    }
    return "exited with status " + std::to_string(code);
}

}  // namespace

struct EncoderProcess::Native {
    OwnedHandle process{nullptr};
    OwnedHandle job{nullptr};
    OwnedHandle input;             // the pipe's end here, overlapped
    OwnedHandle written{nullptr};  // the event of a write that has completed
    OwnedHandle messages;          // its standard error

    void endProcess() {
        if (!process.valid()) return;
        TerminateProcess(process.get(), killedStatus);
        WaitForSingleObject(process.get(), INFINITE);
        unregisterChildProcess();
        process.reset(nullptr);
    }
};

EncoderProcess::EncoderProcess(const std::string& program,
                               const std::vector<std::string>& arguments)
    : native_(std::make_unique<Native>()) {
    const std::optional<std::string> found = findProgram(program);
    if (!found) throw EncoderMissing(program + " is not on PATH");

    // Its standard error: a file of the temporary folder, gone once closed everywhere.
    wchar_t temporaryFolder[MAX_PATH + 1];
    const DWORD folderLength = GetTempPathW(MAX_PATH + 1, temporaryFolder);
    if (folderLength == 0 || folderLength > MAX_PATH)
        failWith("no temporary folder", GetLastError());
    const std::wstring messagesName =
        uniqueName(std::wstring(temporaryFolder, folderLength) + L"title1-ffmpeg-") + L".log";
    native_->messages.reset(
        CreateFileW(messagesName.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!native_->messages.valid()) failWith("cannot make its message file", GetLastError());

    // The pipe: made here first (no other program may already own the name), the reading end
    // opened at once, for the child.
    const std::wstring pipeName = uniqueName(L"\\\\.\\pipe\\title1-ffmpeg-");
    native_->input.reset(CreateNamedPipeW(
        pipeName.c_str(),
        PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, pipeBytes, pipeBytes, 0,
        nullptr));
    if (!native_->input.valid()) failWith("cannot make a pipe", GetLastError());
    OwnedHandle childInput(
        CreateFileW(pipeName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!childInput.valid()) failWith("cannot open the pipe", GetLastError());
    OwnedHandle childOutput(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!childOutput.valid()) failWith("cannot open NUL", GetLastError());
    native_->written.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!native_->written.valid()) failWith("cannot make an event", GetLastError());

    native_->job.reset(CreateJobObjectW(nullptr, nullptr));
    if (!native_->job.valid()) failWith("cannot make a job object", GetLastError());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Ended with the tool; and a crash ends it rather than wait on an error dialog.
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (!SetInformationJobObject(native_->job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
        failWith("cannot set up its job object", GetLastError());
    }

    // Only its three standard handles are inherited, whatever else is inheritable.
    HANDLE inherited[3] = {childInput.get(), childOutput.get(), native_->messages.get()};
    for (HANDLE handle : inherited)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SIZE_T listBytes = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<unsigned char> listSpace(listBytes);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listSpace.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listBytes) ||
        !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr)) {
        failWith("cannot list the handles it inherits", GetLastError());
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput.get();
    startup.StartupInfo.hStdOutput = childOutput.get();
    startup.StartupInfo.hStdError = native_->messages.get();
    startup.lpAttributeList = list;

    const std::wstring application = wide(*found);
    std::wstring commandLine = wide(windowsCommandLine(*found, arguments));
    PROCESS_INFORMATION child{};
    // Suspended until it is in its job, so that not even its first instant is outside it.
    const BOOL started =
        CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       nullptr, &startup.StartupInfo, &child);
    const DWORD startError = GetLastError();
    DeleteProcThreadAttributeList(list);
    SetHandleInformation(native_->messages.get(), HANDLE_FLAG_INHERIT, 0);
    if (!started) throw std::runtime_error(systemMessage(startError));
    native_->process.reset(child.hProcess);
    const OwnedHandle thread(child.hThread);
    if (!AssignProcessToJobObject(native_->job.get(), child.hProcess)) {
        const DWORD error = GetLastError();
        native_->endProcess();
        failWith("cannot put it in a job object", error);
    }
    registerChildProcess(child.hProcess);
    ResumeThread(child.hThread);
}

EncoderProcess::~EncoderProcess() {
    native_->endProcess();
}

EncoderProcess::Written EncoderProcess::write(const std::uint8_t* data, std::size_t size,
                                              std::int64_t idleMs) {
    auto lastTaken = std::chrono::steady_clock::now();
    const auto classify = [this](DWORD error) {
        if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
            error == ERROR_PIPE_NOT_CONNECTED) {
            return Written::readerGone;
        }
        failure_ = systemMessage(error);
        return Written::failed;
    };
    while (size > 0) {
        if (stopSignalCaught() != 0) return Written::stopped;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, pipeBytes));
        OVERLAPPED pending{};
        pending.hEvent = native_->written.get();
        ResetEvent(pending.hEvent);
        if (!WriteFile(native_->input.get(), data, chunk, nullptr, &pending)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) return classify(error);
            while (WaitForSingleObject(pending.hEvent, stopLookMs) == WAIT_TIMEOUT) {
                const bool stopped = stopSignalCaught() != 0;
                if (!stopped && msSince(lastTaken) < idleMs) continue;
                // Taken back, and waited for: the bytes must not be read after this returns.
                CancelIoEx(native_->input.get(), &pending);
                DWORD ignored = 0;
                GetOverlappedResult(native_->input.get(), &pending, &ignored, TRUE);
                return stopped ? Written::stopped : Written::stalled;
            }
        }
        DWORD n = 0;
        if (!GetOverlappedResult(native_->input.get(), &pending, &n, FALSE))
            return classify(GetLastError());
        data += n;
        size -= n;
        if (n > 0) lastTaken = std::chrono::steady_clock::now();
    }
    return Written::all;
}

void EncoderProcess::endInput() {
    native_->input.reset();
}

void EncoderProcess::kill() {
    native_->endProcess();
}

std::optional<EncoderEnd> EncoderProcess::waitForEnd(std::int64_t limitMs) {
    if (!native_->process.valid()) return EncoderEnd{true, describe(0)};
    const DWORD waitMs = static_cast<DWORD>(std::clamp<std::int64_t>(limitMs, 0, INFINITE - 1));
    if (WaitForSingleObject(native_->process.get(), waitMs) == WAIT_TIMEOUT) {
        kill();
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(native_->process.get(), &code);
    unregisterChildProcess();
    native_->process.reset(nullptr);
    return EncoderEnd{code == 0, describe(code)};
}

std::string EncoderProcess::messages() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(native_->messages.get(), &size)) return "";
    const LONGLONG from = std::max<LONGLONG>(0, size.QuadPart - messageBytes);
    std::string text(static_cast<std::size_t>(size.QuadPart - from), '\0');
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    if (!ReadFile(native_->messages.get(), text.data(), static_cast<DWORD>(text.size()), &n, &at))
        return "";
    text.resize(n);
    return text;
}

}  // namespace title1
