// The screenshot's calls on the system on Windows: the user's Pictures known folder, the local
// time, and new names by a move that replaces nothing. shell32, which has the known folders, is
// loaded only when a shot is taken, so that the programs themselves import none of the shell.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "hosts/window/screenshot.h"
#include "hosts/window/screenshot_system.h"
#include "record/output/native_files.h"

namespace title1 {
namespace {

// FOLDERID_Pictures, as the known-folder documentation gives it.
constexpr GUID picturesFolderId = {
    0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}};

using GetKnownFolderPath = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, wchar_t**);
using FreeTaskMemory = void(WINAPI*)(void*);

template <typename Function>
Function systemFunction(const wchar_t* library, const char* name) {
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::optional<std::wstring> knownPicturesFolder() {
    static const auto getPath =
        systemFunction<GetKnownFolderPath>(L"shell32.dll", "SHGetKnownFolderPath");
    static const auto freeMemory = systemFunction<FreeTaskMemory>(L"ole32.dll", "CoTaskMemFree");
    if (getPath == nullptr || freeMemory == nullptr) return std::nullopt;
    wchar_t* path = nullptr;
    const HRESULT result = getPath(picturesFolderId, 0, nullptr, &path);
    std::optional<std::wstring> folder;
    if (SUCCEEDED(result) && path != nullptr) folder = std::wstring(path);
    freeMemory(path);
    return folder;
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool somethingAt(const std::string& path) {
    return GetFileAttributesW(native::pathOf(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::string pictureFolder() {
    if (const auto folder = knownPicturesFolder(); folder && isFolder(*folder)) {
        return native::textOf(std::filesystem::path(*folder));
    }
    return ".";
}

std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_s(&local, &now) == 0) std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

Named nameAsNew(const std::string& written, const std::string& path) {
    // Without MOVEFILE_REPLACE_EXISTING a move fails on any name that is taken, whatever is
    // there (a file, a folder, a link, a junction), and never follows it.
    if (MoveFileExW(native::pathOf(written).c_str(), native::pathOf(path).c_str(),
                    MOVEFILE_WRITE_THROUGH)) {
        return Named::renamed;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ||
        (error == ERROR_ACCESS_DENIED && somethingAt(path))) {
        return Named::no;
    }
    throw std::runtime_error(cannotWrite(path, "error " + std::to_string(error)));
}

std::unique_ptr<OutputFile> newTemporary(const std::string& folder, const std::string& program,
                                         const std::string& shot) {
    static std::atomic<int> made{0};
    for (int attempt = 0;; ++attempt) {
        const std::string path =
            joinedPath(folder, "." + program + "-shot." + std::to_string(native::processId()) +
                                   "." + std::to_string(made++) + ".tmp");
        try {
            // Made as a new file (CREATE_NEW), which never opens what is at the name.
            return std::make_unique<OutputFile>(path, OutputFile::Kind::exclusive);
        } catch (const std::runtime_error& error) {
            if (somethingAt(path) && attempt < maxNameAttempts) continue;
            const std::string prefix = cannotWrite(path, "");
            const std::string message = error.what();
            throw std::runtime_error(cannotWrite(
                shot, message.starts_with(prefix) ? message.substr(prefix.size()) : message));
        }
    }
}

}  // namespace title1
