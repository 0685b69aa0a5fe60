// The thumbnails kept on disk: the user's setting, emptying them, and telling
// the user when the store cannot be used.
#include "forms/Application.h"
#include "MainForm.h"
#include "registry/Registry.h"
#include "sysutils/Exceptions.h"

namespace {
const char* const ProgramKey = "Software\\Zelk\\Tessaline";
const char* const StoreSetting = "ThumbnailCache";

// On unless the user turned it off; a value of another type counts as not set.
bool StoreWanted() {
    TRegistry registry;
    if (!registry.OpenKey(ProgramKey, false) || !registry.ValueExists(StoreSetting))
        return true;
    try {
        return registry.ReadInteger(StoreSetting) != 0;
    } catch (const ERegistryException&) {
        return true;
    }
}
} // namespace

void TMainWindow::ApplyThumbnailStoreSetting() {
    const bool wanted = StoreWanted();
    mnuOption_cache->SetChecked(wanted);
    Thumbnails.UseStore(wanted ? &ThumbnailStore : nullptr);
    // Opened once the window is up, not by the first listing, which it cost 3 to 11 ms.
    WhenIdle([this] {
        if (Thumbnails.Store())
            Thumbnails.Store()->Prepare();
    });
}

void TMainWindow::mnuOption_cacheClick(TObject*) {
    TRegistry registry;
    if (registry.OpenKey(ProgramKey, true))
        registry.WriteInteger(StoreSetting, mnuOption_cache->Checked() ? 0 : 1);
    mnuOption_cache->SetChecked(!mnuOption_cache->Checked());
    Thumbnails.UseStore(mnuOption_cache->Checked() ? &ThumbnailStore : nullptr);
}

// Every file is read again, the next time it is listed.
void TMainWindow::mnuOption_cache_emptyClick(TObject*) {
    Thumbnails.Clear();
    ThumbnailStore.Empty();
    ReportThumbnailStore();
}

void TMainWindow::ReportThumbnailStore() {
    const std::wstring news = ThumbnailStore.TakeNews();
    if (!news.empty())
        Application->MessageBox(news, Application->Title(), MB_OK | MB_ICONWARNING);
}
