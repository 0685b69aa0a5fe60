/*
 * Starts the program: initializes Application, creates the main window and runs it; an exception
 * that escapes goes to ShowException.
 */
#include "forms/Application.h"
#include "MainForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        Application->Initialize();
        Application->SetTitle("Tessaline");
        TMainWindow* mainWindow = nullptr;
        Application->CreateForm(mainWindow);
        Application->Run();
    } catch (...) {
        Application->ShowException(std::current_exception());
    }
    return 0;
}
