// Windows: UTF-16 names, binary descriptors that children do not inherit, renames that replace
// (MoveFileExW), devices told by the handle's type, identities from the volume serial and file
// index. A console stop runs on a thread of its own while the program's thread goes on, so every
// open, write, close and rename here holds one lock, which the stop takes for good before it
// closes what is open and removes the temporaries.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>

#include "process/utf16.h"
#include "record/output/device_names.h"
#include "record/output/native_files.h"

namespace title1::native {
namespace {

SRWLOCK filesLock = SRWLOCK_INIT;

class FilesLocked {
  public:
    FilesLocked() { AcquireSRWLockExclusive(&filesLock); }
    ~FilesLocked() { ReleaseSRWLockExclusive(&filesLock); }
    FilesLocked(const FilesLocked&) = delete;
    FilesLocked& operator=(const FilesLocked&) = delete;
};

// The descriptors open for writing, plus one, so that zero is a free place.
std::array<std::atomic<int>, 256> openFiles{};

std::wstring wide(const std::string& utf8) {
    const std::optional<std::u16string> text = utf16FromUtf8(utf8);
    if (!text) return L"";
    return std::wstring(text->begin(), text->end());
}

// Without the heap, for a stop: false when the name does not fit or is not UTF-8.
bool wideInto(const char* utf8, wchar_t (&out)[MAX_PATH * 4]) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out,
                                      static_cast<int>(std::size(out)));
    return n > 0;
}

void setErrnoFromLastError() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            errno = EACCES;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_DIR_NOT_EMPTY:
            errno = ENOTEMPTY;
            break;
        default:
            errno = EIO;
    }
}

// A handle that only asks about the file (folders too), closed when it goes.
class QueryHandle {
  public:
    explicit QueryHandle(const std::string& path)
        : handle_(CreateFileW(wide(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
    ~QueryHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    QueryHandle(const QueryHandle&) = delete;
    QueryHandle& operator=(const QueryHandle&) = delete;
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace

std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(wide(utf8));
}

std::string textOf(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    return utf8FromUtf16(std::u16string(text.begin(), text.end())).value_or("?");
}

int openForWriting(const std::string& path, OpenFor how) {
    int flags = _O_WRONLY | _O_BINARY | _O_NOINHERIT;
    switch (how) {
        case OpenFor::existing:
            flags |= _O_TRUNC;
            break;
        case OpenFor::fresh:
            flags |= _O_CREAT | _O_TRUNC;
            break;
        case OpenFor::exclusive:
            flags |= _O_CREAT | _O_EXCL;
            break;
    }
    const std::wstring name = wide(path);
    if (name.empty()) {
        errno = ENOENT;
        return -1;
    }
    const FilesLocked locked;
    const int fd = _wopen(name.c_str(), flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) return fd;
    for (std::atomic<int>& slot : openFiles) {
        int free = 0;
        if (slot.compare_exchange_strong(free, fd + 1)) break;
    }
    return fd;
}

long writeSome(int fd, const void* data, std::size_t size) {
    const FilesLocked locked;
    const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    return _write(fd, data, chunk);
}

int closeFile(int fd) {
    const FilesLocked locked;
    for (std::atomic<int>& slot : openFiles) {
        int mine = fd + 1;
        if (slot.compare_exchange_strong(mine, 0)) break;
    }
    return _close(fd);
}

bool replaceFile(const std::string& from, const std::string& to) {
    const FilesLocked locked;
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    setErrnoFromLastError();
    return false;
}

bool moveFolder(const std::string& from, const std::string& to) {
    const FilesLocked locked;
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    setErrnoFromLastError();
    return false;
}

bool makeFolder(const std::string& path) {
    const FilesLocked locked;
    return _wmkdir(wide(path).c_str()) == 0;
}

void removeFile(const char* path) {
    wchar_t name[MAX_PATH * 4];
    if (wideInto(path, name)) DeleteFileW(name);
}

void removeFolder(const char* path) {
    wchar_t name[MAX_PATH * 4];
    if (wideInto(path, name)) RemoveDirectoryW(name);
}

bool isDevice(const std::string& path) {
    const QueryHandle file(path);
    if (file.get() == INVALID_HANDLE_VALUE) return isWindowsDeviceName(path);
    const DWORD type = GetFileType(file.get());
    return type != FILE_TYPE_DISK && type != FILE_TYPE_UNKNOWN;
}

std::optional<std::string> readSymbolicLink(const std::string&) {
    // Links on Windows (symbolic links, junctions) are followed by the system itself; a rename
    // over one replaces the link, not its target.
    return std::nullopt;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    const QueryHandle file(path);
    BY_HANDLE_FILE_INFORMATION information{};
    if (file.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.get(), &information))
        return std::nullopt;
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

bool sameName(const std::string& a, const std::string& b) {
    const std::wstring first = wide(a), second = wide(b);
    return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

bool isWritable(const std::string& path) {
    return isDevice(path) || _waccess(wide(path).c_str(), 2) == 0;
}

bool isWritableFolder(const std::string& path) {
    // A folder's read-only attribute does not keep files out of it; its access list, which
    // _waccess does not read, is tested by the open itself, before the run.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int processId() {
    return static_cast<int>(GetCurrentProcessId());
}

void freezeForStop() {
    // Taken for good: the process ends after the stop's actions. A write into a pipe or device
    // whose reader has stalled could hold it for ever; such an output has no temporary, so
    // after a bound the stop goes on without the lock rather than hang.
    // Timed by the tick count: a Sleep(1) lasts a whole timer tick (15.6 ms by default).
    constexpr ULONGLONG lockWaitMs = 2000;
    const ULONGLONG start = GetTickCount64();
    bool locked = false;
    while (!(locked = TryAcquireSRWLockExclusive(&filesLock) != 0) &&
           GetTickCount64() - start < lockWaitMs) {
        Sleep(1);
    }
    if (!locked) return;
    for (std::atomic<int>& slot : openFiles) {
        if (const int fd = slot.exchange(0); fd > 0) _close(fd - 1);
    }
}

}  // namespace title1::native
