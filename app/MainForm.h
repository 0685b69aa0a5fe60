#pragma once

#include "buttons/SpeedButton.h"
#include "classes/StringList.h"
#include "comctrls/ImageList.h"
#include "comctrls/ListView.h"
#include "comctrls/StatusBar.h"
#include "DecodeSlots.h"
#include "DriveComboEx.h"
#include "extctrls/Bevel.h"
#include "extctrls/Panel.h"
#include "extctrls/Splitter.h"
#include "filectrl/FolderWatcher.h"
#include "FolderTree.h"
#include "forms/Form.h"
#include "menus/MainMenu.h"
#include "menus/PopupMenu.h"
#include "PictureReader.h"
#include "Spi.h"
#include "stdctrls/ComboBox.h"
#include "ThumbnailCache.h"
#include "ThumbnailStore.h"
#include "ToolList.h"
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class TBitmap;
class TBitmapReadAhead;
class TViewWindow;

extern const char* const VersionText;

// The browser window: drives and folders on the left, the filter and the
// toolbar on top, the pictures of the chosen folder in the middle.
class TMainWindow : public TForm {
public:
    explicit TMainWindow(TComponent* owner);

    TPanel* Panel1;
    TBevel* Bevel1;
    TDriveComboEx* DriveComboEx1;
    TComboBox* ComboBox1;
    TSpeedButton* sbRead;
    TSpeedButton* sbStop;
    TSpeedButton* sbIcon;
    TSpeedButton* sbReport;
    TSpeedButton* sbSortByName;
    TSpeedButton* sbSortByType;
    TSpeedButton* sbSortBySize;
    TSpeedButton* sbSortByDate;
    TSpeedButton* sbUpSort;
    TSpeedButton* sbDownSort;
    TPanel* Panel2;
    TFolderTree* FolderTree1;
    TSplitter* Splitter1;
    TPanel* Panel3;
    TListView* ListView1;
    TStatusBar* StatusBar1;
    TImageList* ImageList1;
    TSpi* Spi1;
    // The open and copy commands' host, kept with the plug-in they used last
    // loaded: the next command of that type finds it warm.
    TSpi* CommandSpi;
    TMainMenu* MainMenu1;
    TMenuItem* mnuFile;
    TMenuItem* mnuFile_del_reg;
    TMenuItem* mnuFile_separate;
    TMenuItem* mnuFile_exit;
    TMenuItem* mnuView;
    TMenuItem* mnuView_read;
    TMenuItem* mnuView_cancel;
    TMenuItem* mnuView_style;
    TMenuItem* mnuView_style_icon;
    TMenuItem* mnuView_style_report;
    TMenuItem* mnuView_sort;
    TMenuItem* mnuView_sort_name;
    TMenuItem* mnuView_sort_type;
    TMenuItem* mnuView_sort_size;
    TMenuItem* mnuView_sort_date;
    TMenuItem* mnuView_sort_separater1;
    TMenuItem* mnuView_sort_up;
    TMenuItem* mnuView_sort_down;
    TMenuItem* mnuOption;
    TMenuItem* mnuOption_tools;
    TMenuItem* mnuOption_separate;
    TMenuItem* mnuOption_cache;
    TMenuItem* mnuOption_cache_empty;
    TMenuItem* mnuHelp;
    TMenuItem* mnuHelp_about;
    TPopupMenu* PopupMenu1;
    TMenuItem* popMnu_view;
    TMenuItem* popMnu_imagecopy;
    TMenuItem* popMnu_delete;
    TMenuItem* popMnu_separate;

    // The thumbnails of files read in earlier runs; the folder can be set
    // before the first listing.
    TThumbnailStore ThumbnailStore;
    // How many plug-in hosts a listing decodes in at once.
    int ReadAheadHosts = TDecodeSlots::DefaultCount();

    // The thumbnails of files listed before, for a folder listed again.
    TThumbnailCache Thumbnails;

    // The registered external tools, made with the window; the popup menu's
    // tool items are made anew whenever they change (ToolsChange).
    TToolList* Tools;
    // The popup menu's items from the description; the tool items follow them.
    int FixedPopupCount = 0;

    void FormResize(TObject* sender);
    void mnuFile_exitClick(TObject* sender);
    void mnuHelp_aboutClick(TObject* sender);
    void DriveComboEx1Change(TObject* sender);
    void FolderTree1Changing(TObject* sender, TTreeNode* node, bool& allowChange);
    void FolderTree1Change(TObject* sender, TTreeNode* node);
    void mnuView_readClick(TObject* sender);
    void mnuView_cancelClick(TObject* sender);
    void Spi1Waiting(TObject* sender, bool& abandon);
    void ListView1Change(TObject* sender, TListItem* item, TItemChange change);
    void ListView1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ListView1DblClick(TObject* sender);
    void popMnu_viewClick(TObject* sender);
    void popMnu_imagecopyClick(TObject* sender);
    void mnuView_style_iconClick(TObject* sender);
    void mnuView_style_reportClick(TObject* sender);
    void mnuView_sort_nameClick(TObject* sender);
    void mnuView_sort_typeClick(TObject* sender);
    void mnuView_sort_sizeClick(TObject* sender);
    void mnuView_sort_dateClick(TObject* sender);
    void mnuView_sort_upClick(TObject* sender);
    void mnuView_sort_downClick(TObject* sender);
    void mnuOption_toolsClick(TObject* sender);
    void ToolsChange(TObject* sender);
    // Turns keeping thumbnails on disk on and off, for this and later runs.
    void mnuOption_cacheClick(TObject* sender);
    void mnuOption_cache_emptyClick(TObject* sender);
    // A tool item of the popup menu: its tool starts once per selected file.
    void ToolMenuClick(TObject* sender);
    void ListView1KeyUp(TObject* sender, WORD& key, TShiftState shift);
    // Esc gives up what is being read, as the stop command does.
    bool DialogKey(WORD key) override;
    void ListView1KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void ListView1ContextPopup(TObject* sender, TPoint position, bool& handled);
    void ListView1ColumnClick(TObject* sender, int column);
    void ListView1BeginDrag(TObject* sender);
    void popMnu_deleteClick(TObject* sender);
    void mnuFile_del_regClick(TObject* sender);

    // Appends the exact full paths of the selected items, in list order;
    // returns the sum of their lengths in characters plus one each. Every
    // command that acts on the selected files takes them from here.
    int GetSelectedPaths(std::vector<std::wstring>& paths);

    // Reads a picture file, named exactly, into the bitmap and the record:
    // "*.BMP" directly, anything else through the plug-in loaded into the
    // host (TPictureReader::Load).
    bool LoadPicture(TSpi* spi, TBitmap* bitmap, TSpi::PictureInfo* info, const std::wstring& path,
                     const std::string& entryText);
    // Where a picture goes in a thumbnail cell of the image list.
    void GetThumbnailRect(TRect& rect, TBitmap* bitmap);
    void GetThumbnailRect(TRect& rect, int width, int height);

    static std::string FileDateText(DWORD lowDateTime, DWORD highDateTime);
    static std::string ColorCountText(const TSpi::PictureInfo& info);
    static std::string SizeText(std::uint64_t size);
    static std::string PictureSizeText(int width, int height);

private:
    // The form's description, kept in MainForm.form.cpp.
    void DescribeForm();
    void BuildFilterList();
    // The entry that stands for every type, whatever its place.
    bool IsAllTypesEntry(int entry);
    // What a listing could not read, for the box at its end.
    struct TUnreadable {
        std::vector<std::wstring> Files;  // a line for each: its exact name and why
        std::vector<std::wstring> Plugins; // plug-ins given up, and what they left unread
    };
    // Lists the folder's files of one filter entry; what could not be read
    // goes to unreadable.
    void ScanFolder(const std::string& mask, const std::string& pluginFile,
                    TUnreadable& unreadable);
    void ScanSelectedEntries(TUnreadable& unreadable);
    // One box names the folder once, then each file with a short reason, then
    // the plug-ins that a listing gave up.
    void ReportUnreadable(const std::wstring& folder, const std::vector<std::wstring>& unreadable,
                          const std::vector<std::wstring>& plugins = {});
    // The same box under another heading.
    void ReportFiles(const std::string& heading, const std::wstring& folder,
                     const std::vector<std::wstring>& files,
                     const std::vector<std::wstring>& plugins = {});
    // The open and copy commands' share.
    int FindEntry(const std::wstring& path);
    std::optional<std::string> ReadPicture(TBitmap& bitmap, TSpi::PictureInfo& info,
                                           const std::wstring& path,
                                           TViewWindow* viewer = nullptr);
    std::string PictureReadReason(TBitmap& bitmap, TSpi::PictureInfo& info,
                                  const std::wstring& path, TViewWindow* viewer);
    bool ReadBesideViewer(TPictureReader& picture, TViewWindow& viewer, TSpi::PictureInfo& info,
                          const std::wstring& path);
    // The filter entries a listing reads, in turn: the selected one, or all of them.
    std::vector<int> SelectedEntries();
    int ExpectedThumbnails(const std::vector<int>& entries);
    void EndScan();
    void ClearList(int thumbnailsToCome = 0);
    void AddListItem(const std::wstring& name, const WIN32_FIND_DATAW& file,
                     const std::string& typeName, const TThumbnailCache::TFacts& facts,
                     int imageIndex);
    // A file of a listing from its place in the folder to its row.
    struct TFileAhead {
        std::wstring name;
        WIN32_FIND_DATAW file{};
        std::string typeName;
        TThumbnailCache::TKey key; // its path included
        TThumbnailCache::TFacts facts;
        std::unique_ptr<TBitmap> kept;     // its thumbnail kept from before, if it was
        std::unique_ptr<TBitmap> drawn;    // else its thumbnail, once read
        TSpiFault fault = TSpiFault::None; // how its plug-in failed it, once read
        std::string reason;                // why it gave no picture, once read
        std::uint64_t asked = 0;           // the store's lookup of it, until its answer is taken
        bool settled = false; // known to be kept or to be read, and its reading asked for
        int slot = -1;        // the host that decodes it, if one does
    };
    using TCells = std::vector<std::unique_ptr<TBitmap>>;
    TDecodeSlots* KeptSlots(const TThumbnailCache::TKey& reader);
    TDecodeSlots& NewSlots(const TThumbnailCache::TKey& reader);
    static std::unique_ptr<TBitmap> SpareCell(const TBitmap& cell, TCells& spareCells);
    void LookKept(TFileAhead& file, const TBitmap& cell, TCells& spareCells);
    bool TakeKept(TFileAhead& file, const TBitmap& cell, TCells& spareCells);
    bool TakeDecoded(TDecodeSlots& slots, std::deque<TFileAhead>& ahead,
                     const std::function<void()>& decodeAhead);
    bool TakeBitmap(TBitmapReadAhead& bitmaps, TPictureReader& picture, TSpi::PictureInfo& info);
    bool TakeHostBack(TDecodeSlots& slots, std::deque<TFileAhead>& ahead);
    static TThumbnailCache::TKey ThumbnailKey(const std::wstring& fullPath,
                                              const WIN32_FIND_DATAW& file,
                                              const TThumbnailCache::TKey& reader);
    static TThumbnailCache::TKey ReaderKey(const std::string& mask, const std::string& pluginFile);
    // The thumbnail store's news, once a run.
    void ReportThumbnailStore();
    // The disk cache's setting, kept in the registry.
    void ApplyThumbnailStoreSetting();
    void DrawThumbnail(TBitmap& cell, TPictureReader& picture, bool decoded);
    void SortBy(int key, TMenuItem* item, TSpeedButton* button);
    void ReapplySort();
    void ReflowThumbnails();
    // Moves the selected files to the recycle bin, after the shell's
    // confirmation, and removes the rows of the files that are gone. Shift
    // (recycle false) deletes to the recycle bin as well.
    void DeleteSelectedFiles(bool recycle);
    // True when it removed any.
    bool RemoveRowsOfGoneFiles();
    std::wstring FolderPrefix();
    // Following the shown folder: MainForm.watch.cpp.
    void WatchShownFolder();
    void FolderChanged(const std::wstring& folder);
    void FollowMissedChanges();
    // Lists the folder's files that are new or changed since they were
    // listed, and takes the rows of files that have gone away.
    void ListChangedFiles();
    // Whether the scan lists the file: during ListChangedFiles only files new
    // or changed, every file otherwise.
    bool WantsFile(const std::wstring& name, const WIN32_FIND_DATAW& file);
    // The row a file listed goes into: its own row when it is read again.
    TListItem* RowFor(const std::wstring& name, const WIN32_FIND_DATAW& file);
    // How a file stood when it was listed.
    struct TListedFile {
        std::uint64_t size;
        std::uint64_t lastWrite;
        bool operator==(const TListedFile& other) const {
            return size == other.size && lastWrite == other.lastWrite;
        }
    };
    static TListedFile ListedFile(const WIN32_FIND_DATAW& file);
    // What one run of ListChangedFiles has found.
    struct TFolderSync {
        std::map<std::wstring, TListItem*> rows;
        std::set<std::wstring> seen;
    };
    // The list's keys' share.
    bool PopupOffered();
    void PopupAtFocusedItem();
    void SelectParentFolder();

    // A listing or a command's read is under way: no other read starts.
    bool ReadInProgress() const { return Reading || CommandReading; }

    bool Reading = false;
    bool CommandReading = false;
    bool CancelRequested = false;
    // While a listing waits for a file: shows the rows it holds back, when due.
    std::function<void()> ShowHeldRows;
    // The files of the rows, by name, as they stood when they were listed.
    std::map<std::wstring, TListedFile> listedFiles_;
    // The hosts that read ahead, and the plug-in they have loaded.
    std::unique_ptr<TDecodeSlots> readAhead_;
    TThumbnailCache::TKey readAheadReader_;
    TFolderSync* sync_ = nullptr;
    bool changedWhileReading_ = false;
    TFolderWatcher filesWatch_{FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                               FILE_NOTIFY_CHANGE_LAST_WRITE};
    TMenuItem* NewMenuItem(TMenuItem* parent, const char* name, const char* caption,
                           TNotifyEvent onClick = nullptr);
    TMenuItem* NewRadioItem(TMenuItem* parent, const char* name, const char* caption, int group,
                            bool checked, TNotifyEvent onClick);
    TSpeedButton* NewSpeedButton(const char* name, int left, const char* hint, const char* glyph,
                                 int group, bool allowAllUp, TNotifyEvent onClick);
    TPanel* NewPanel(const char* name, TControl* parent, TRect bounds, TAlign align);

    // The plug-in holders of the filter entries: the first string of each is
    // the plug-in's file name, empty for bitmaps.
    std::vector<std::unique_ptr<TStringList>> pluginHolders_;
    TStringList* allTypesHolder_ = nullptr;
};
