#include "dialogs/OpenDialog.h"
#include "forms/Application.h"
#include "sysutils/SysUtils.h"
#include <commdlg.h>
#include <vector>

namespace {
// The filter as the system takes it: the parts ended by zeros, and a zero more.
std::wstring SystemFilter(const std::string& filter) {
    std::wstring parts = TextToWide(filter);
    for (wchar_t& c : parts)
        if (c == L'|')
            c = L'\0';
    return parts + std::wstring(2, L'\0');
}
} // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

bool TOpenDialog::Execute() {
    const std::wstring filter = SystemFilter(filter_);
    // Room for long paths beyond MAX_PATH.
    std::vector<wchar_t> name(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Application->ActiveWindow();
    dialog.lpstrFilter = filter_.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(filterIndex_);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    // Browsing leaves the current directory as it was: relative paths keep their meaning.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return false;
    fileName_ = name.data();
    filterIndex_ = static_cast<int>(dialog.nFilterIndex);
    return true;
}
