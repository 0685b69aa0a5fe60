// The external tools: the settings command and running a tool.
#include "dialogs/Dialogs.h"
#include "ExtTools.h"
#include "forms/Application.h"
#include "MainForm.h"
#include "sysutils/SysUtils.h"
#include "Toolfunc.h"

namespace {
// Starts a program the way the command line names it and does not wait for
// it; 0, or the system's error code. The line is wide, so that a file name
// reaches the program exactly, and no shell reads it.
DWORD StartProgram(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// The program a command text names, as the system reads it: the text in
// quotation marks at its start, else what comes before the first blank.
std::string ProgramOf(const std::string& command) {
    if (!command.empty() && command[0] == '"')
        return command.substr(1, command.find('"', 1) - 1);
    return command.substr(0, command.find_first_of(" \t"));
}
} // namespace

// The dialog saves and reloads the tools itself, and frees itself when it closes.
void TMainWindow::mnuOption_toolsClick(TObject*) {
    auto* dialog = new TExtToolsDialog(Application, Tools);
    dialog->ShowModal();
}

void TMainWindow::ToolsChange(TObject*) {
    SetToolMenuItems(PopupMenu1->Items(), FixedPopupCount, *Tools,
                     Bind(this, &TMainWindow::ToolMenuClick));
}

// Each selected file, in the list's order, gets a run of its own: the
// tool's command text, a space and the file's full path in quotation marks,
// which a program's start-up code reads as one argument whatever the name
// holds. A run that cannot start is reported and the next file is tried.
void TMainWindow::ToolMenuClick(TObject* sender) {
    const auto* item = dynamic_cast<const TMenuItem*>(sender);
    if (!item)
        return;
    const std::string command = Tools->Tools(item->Tag()).CommandText;
    std::vector<std::wstring> paths;
    GetSelectedPaths(paths);
    for (const std::wstring& path : paths)
        if (const DWORD error = StartProgram(TextToWide(command) + L" \"" + path + L"\""))
            ShowMessage("ﾂｰﾙ " + ProgramOf(command) + " を起動できません。\n" +
                        SysErrorMessage(error));
}
