#pragma once

#include "BitmapSamples.h"
#include "MainForm.h"
#include "SavedRegistryKey.h"
#include "TempFolder.h"
#include "TestPlugin.h"
#include <map>
#include <memory>
#include <string>
#include <vector>

// The main window made in a folder of test plug-ins, with a folder of
// pictures to list.
struct ScanFixture {
    SavedRegistryKey registry;
    TempFolder temp;
    std::string plugins = temp.MakeFolder("plugins");
    std::string pictures = temp.MakeFolder("pictures");
    // The thumbnails kept on disk, in place of the user's local application data.
    std::wstring cacheFolder = temp.PathOf(L"cache");
    std::vector<std::unique_ptr<TestPlugin>> loaded;
    std::unique_ptr<TMainWindow> window;
    std::string previousDirectory;

    ~ScanFixture();

    TestPlugin& Plugin(const std::string& name, const std::map<std::string, std::string>& answers);
    void MakeWindow();
    // A new main window in place of the one there is, as after a restart.
    void RemakeWindow();
    std::string Picture(const std::string& name, const std::vector<unsigned char>& bytes);
    std::wstring Picture(const std::wstring& name, const std::vector<unsigned char>& bytes);
    // A bitmap file of one colour (a COLORREF).
    std::string Bitmap(const std::string& name, int width, int height, std::uint32_t color);
    std::wstring Bitmap(const std::wstring& name, int width, int height, std::uint32_t color);
    // Makes the window and lists the pictures folder through a plug-in entry
    // "*.dat" whose plug-in reads any file.
    void ListDatFiles();
    // Selects the filter entry with this text, or the all-types entry for "".
    void ChooseEntry(const std::string& text);
    // Selects the folder in the tree, as a user would.
    TTreeNode* Select(const std::string& folder);
    TTreeNode* Select(const std::wstring& folder);
    // Selects the folder and opens it in the tree; its first subfolder, or nullptr.
    TTreeNode* SelectAndOpen(const std::string& folder);
    std::vector<std::string> Captions();
    // The text the list's window shows in the first column of a row.
    std::wstring RowText(int row);
    std::vector<std::string> Column(int subItem);
    // A thumbnail of the image list, drawn into a bitmap of the cell's size.
    void Thumbnail(int image, TBitmap& copy);
    // The colour at (x, y) of a thumbnail in the image list.
    COLORREF ThumbnailPixel(int image, int x, int y);
    // The sort buttons, name to date then up and down: 'D' for one held down.
    std::string Downs();
};
