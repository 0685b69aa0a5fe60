/*
 * Builds a main window over temporary folders of plug-ins and pictures, then drives it and reads
 * its controls back for the tests. Plug-ins have to be written before MakeWindow, which enters
 * their folder and creates the window. After that a test chooses a filter entry and selects a
 * folder, which starts the listing, and reads the rows and thumbnails. Everything after MakeWindow
 * goes through the shared window pointer, which is null until then.
 */
#include "ScanFixture.h"
#include "graphics/Bitmap.h"
#include "sysutils/SysUtils.h"
#include <commctrl.h>

// The window is destroyed first, while its plug-ins still exist. The directory is left next,
// because Windows does not remove a folder that is a process's current directory, and the
// temporary folder goes after this body, with the members.
ScanFixture::~ScanFixture() {
    window.reset();
    if (!previousDirectory.empty())
        SetCurrentDirectoryA(previousDirectory.c_str());
}

TestPlugin& ScanFixture::Plugin(const std::string& name,
                                const std::map<std::string, std::string>& answers) {
    // The list holds pointers, so the reference returned stays good when more plug-ins are added.
    loaded.push_back(std::make_unique<TestPlugin>(plugins, name, answers));
    return *loaded.back();
}

// The plug-ins are found, and later loaded by their bare names, in the current directory.
void ScanFixture::MakeWindow() {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    previousDirectory = previous;
    SetCurrentDirectoryA(plugins.c_str());
    RemakeWindow();
}

void ScanFixture::RemakeWindow() {
    // The old window has to be gone before the new one is constructed; assigning alone would
    // construct the new one while the old still existed.
    window.reset();
    window = std::make_unique<TMainWindow>(nullptr);
    // Set before anything is listed, so no thumbnail is read from or written to the user's own
    // store.
    window->ThumbnailStore.SetFolder(cacheFolder);
    window->Show();
}

std::string ScanFixture::Picture(const std::string& name, const std::vector<unsigned char>& bytes) {
    return temp.Write("pictures\\" + name, bytes);
}

std::wstring ScanFixture::Picture(const std::wstring& name,
                                  const std::vector<unsigned char>& bytes) {
    return temp.Write(L"pictures\\" + name, bytes);
}

namespace {
std::vector<unsigned char> OneColourBitmap(int width, int height, std::uint32_t color) {
    BitmapSample sample;
    sample.Width = width;
    sample.Height = height;
    // The position is ignored, which makes every pixel the same colour.
    sample.Pattern = [color](int, int) { return color; };
    return MakeBitmapFile(sample);
}
} // namespace

std::string ScanFixture::Bitmap(const std::string& name, int width, int height,
                                std::uint32_t color) {
    return Picture(name, OneColourBitmap(width, height, color));
}

std::wstring ScanFixture::Bitmap(const std::wstring& name, int width, int height,
                                 std::uint32_t color) {
    return Picture(name, OneColourBitmap(width, height, color));
}

void ScanFixture::ListDatFiles() {
    Plugin("any.spi", {{"filter", "*.dat"}});
    MakeWindow();
    ChooseEntry("*.dat");
    Select(pictures);
}

void ScanFixture::ChooseEntry(const std::string& text) {
    TComboBox& filter = *window->ComboBox1;
    // A text that matches no entry leaves the selection as it was, so a mistyped filter shows up
    // only in what gets listed.
    for (int i = 0; i < filter.Count(); ++i)
        if (text.empty() ? i == filter.Count() - 1 : filter.Items(i) == text)
            filter.SetItemIndex(i);
}

TTreeNode* ScanFixture::Select(const std::string& folder) {
    return Select(TextToWide(folder));
}

TTreeNode* ScanFixture::Select(const std::wstring& folder) {
    // A folder the tree does not have gives nullptr and starts no listing.
    TTreeNode* node = window->FolderTree1->FindFolder(folder);
    if (node)
        window->FolderTree1->SetSelected(node);
    return node;
}

std::vector<std::string> ScanFixture::Captions() {
    std::vector<std::string> captions;
    for (int i = 0; i < window->ListView1->ItemCount(); ++i)
        captions.push_back(window->ListView1->Items(i)->Caption());
    return captions;
}

std::wstring ScanFixture::RowText(int row) {
    wchar_t text[MAX_PATH] = L"";
    // Asks the control itself by message, in wide characters, for what it shows. The zeroed
    // iSubItem means the first column.
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(window->ListView1->Handle(), LVM_GETITEMTEXTW, row,
                 reinterpret_cast<LPARAM>(&item));
    return text;
}

std::vector<std::string> ScanFixture::Column(int subItem) {
    std::vector<std::string> texts;
    for (int i = 0; i < window->ListView1->ItemCount(); ++i)
        texts.push_back(window->ListView1->Items(i)->SubItem(subItem));
    return texts;
}

void ScanFixture::Thumbnail(int image, TBitmap& copy) {
    copy.SetSize(window->ImageList1->Width(), window->ImageList1->Height());
    ImageList_Draw(window->ImageList1->Handle(), image, copy.Canvas().Handle(), 0, 0, ILD_NORMAL);
}

// Draws the whole cell for a single pixel; a test that scans many pixels should call Thumbnail
// once instead.
COLORREF ScanFixture::ThumbnailPixel(int image, int x, int y) {
    TBitmap copy;
    Thumbnail(image, copy);
    return copy.Pixel(x, y);
}

TTreeNode* ScanFixture::SelectAndOpen(const std::string& folder) {
    TTreeNode* node = Select(folder);
    if (!node)
        return nullptr;
    node->Expand(false);
    return node->GetFirstChild();
}

std::string ScanFixture::Downs() {
    // Sorting by name with the up button held gives "DuuuDu".
    std::string downs;
    for (TSpeedButton* b : {window->sbSortByName, window->sbSortByType, window->sbSortBySize,
                            window->sbSortByDate, window->sbUpSort, window->sbDownSort})
        downs += b->Down() ? 'D' : 'u';
    return downs;
}
