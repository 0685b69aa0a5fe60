#include "MainForm.h"
#include "Application.h"

const char* const VersionText = "1.30";

namespace {
const char* const CopyrightLine = "Copyright (C) 2026 Zelk";
}

TMainWindow::TMainWindow(TComponent* owner) : TForm(owner) {
    LoadForm([this] { DescribeForm(); });
    FolderTree1->SetDrive(DriveComboEx1->Drive());
}

void TMainWindow::FormResize(TObject*) {
    Bevel1->SetWidth(Width());
    // Switching styles makes the list lay its thumbnails out for the new width.
    if (mnuView_style_icon->Checked()) {
        ListView1->SetViewStyle(TViewStyle::List);
        ListView1->SetViewStyle(TViewStyle::Icon);
    }
}

void TMainWindow::mnuFile_exitClick(TObject*) {
    Close();
}

void TMainWindow::mnuHelp_aboutClick(TObject*) {
    Application->MessageBox(std::string("Tessaline Ver ") + VersionText + "\n" + CopyrightLine,
                            "ﾊﾞｰｼﾞｮﾝ情報", MB_OK);
}
