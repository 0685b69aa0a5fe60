// The external tools: the settings command.
#include "ExtTools.h"
#include "forms/Application.h"
#include "MainForm.h"

// The dialog saves and reloads the tools itself, and frees itself when it closes.
void TMainWindow::mnuOption_toolsClick(TObject*) {
    auto* dialog = new TExtToolsDialog(Application, this);
    dialog->ListBox1->Clear();
    for (int tool = 0; tool < ToolCount; ++tool)
        dialog->ListBox1->Add(ToolNames[tool]);
    dialog->ShowModal();
}
