#include "FileDeletion.h"
#include "sysutils/SysUtils.h"
#include <shellapi.h>

std::wstring ShellPathList(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const std::wstring& path : paths) {
        list += path;
        list += L'\0';
    }
    list += L'\0';
    return list;
}

bool MoveToRecycleBin(HWND owner, const std::vector<std::wstring>& paths) {
    const std::wstring from = ShellPathList(paths);
    SHFILEOPSTRUCTW request{};
    request.hwnd = owner;
    request.wFunc = FO_DELETE;
    request.pFrom = from.c_str();
    request.pTo = L"";
    request.fFlags = FOF_ALLOWUNDO;
    request.lpszProgressTitle = L"削除中";
    // Which files went is read from the disk afterwards: the result and the
    // aborted flag say nothing about single files.
    SHFileOperationW(&request);
    return request.fAnyOperationsAborted != FALSE;
}

bool FileGone(const std::wstring& path) {
    if (GetFileAttributesW(LongPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
