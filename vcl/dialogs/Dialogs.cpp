/*
 * Passes the text on to the application object, which picks the owner window.
 */
#include "dialogs/Dialogs.h"
#include "forms/Application.h"

void ShowMessage(const std::string& text) {
    Application->MessageBox(text, Application->Title(), MB_OK);
}
