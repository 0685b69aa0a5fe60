/*
 * Runs one OLE drag of files from start to finish. DragFiles opens an OLE session, wraps the paths
 * in a data object and pairs it with a drop source, then blocks in DoDragDrop while the system
 * calls both back. The data object keeps a single CF_HDROP memory block and hands out copies of
 * it, so a target may free what it receives. Both objects count their own references and delete
 * themselves, which is why they are made with new.
 */
#include "dragdrop/FileDrag.h"
#include "comobj/ComPtr.h"
#include "sysutils/Exceptions.h"
#include <ole2.h>
#include <shlobj.h>
#include <cstring>

namespace {
// DROPFILES with the names after it, each ended by a NUL, the list by another.
HGLOBAL DropFilesBlock(const std::vector<std::wstring>& paths) {
    // Starts at one for the NUL that ends the whole list. Two paths of 4 characters each need 1 +
    // 5 + 5 = 11.
    size_t characters = 1;
    for (const std::wstring& path : paths)
        characters += path.size() + 1;
    // Zeroed memory supplies the closing NUL, which the loop below doesn't write, and leaves the
    // header's drop point at zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                sizeof(DROPFILES) + characters * sizeof(wchar_t));
    if (!block)
        return nullptr;
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    // The names start right after the header, at this offset in bytes from the start of the block.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(header + 1);
    for (const std::wstring& path : paths) {
        // The extra character is the path's own NUL, which separates it from the next name.
        std::memcpy(names, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        names += path.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}

HGLOBAL CopyOf(HGLOBAL block) {
    // The size comes from the block itself and may be rounded up from what was asked for; the
    // spare bytes are copied along.
    const SIZE_T size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return nullptr;
    std::memcpy(GlobalLock(copy), GlobalLock(block), size);
    GlobalUnlock(block);
    GlobalUnlock(copy);
    return copy;
}

bool IsDropFiles(const FORMATETC& format) {
    // tymed is a set of flags: a caller may accept several media, and global memory need only be
    // one of them.
    return format.cfFormat == CF_HDROP && (format.tymed & TYMED_HGLOBAL) &&
           format.dwAspect == DVASPECT_CONTENT;
}

// IUnknown of an object with one interface, freed with its last reference.
template <class Interface, const IID& InterfaceId> class TOneInterface : public Interface {
public:
    TOneInterface() = default;
    virtual ~TOneInterface() = default;
    TOneInterface(const TOneInterface&) = delete;
    TOneInterface& operator=(const TOneInterface&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, InterfaceId)) {
            *object = static_cast<Interface*>(this);
            // The pointer handed out carries a reference of its own, which the caller must
            // release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone after delete this.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Begins at one, the reference held by whoever called new; an AddRef after creation would leak
    // the object.
    ULONG references_ = 1;
};

// The data of the drag: CF_HDROP only. A target may keep it past the drag.
class TFileData : public TOneInterface<IDataObject, IID_IDataObject> {
public:
    explicit TFileData(const std::vector<std::wstring>& paths) : files_(DropFilesBlock(paths)) {
        // Throwing here means the destructor doesn't run, so there is no null block to free.
        if (!files_)
            RaiseLastOSError("GlobalAlloc");
    }
    ~TFileData() override { GlobalFree(files_); }


    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium)
            return E_INVALIDARG;
        if (!IsDropFiles(*format))
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        // Each request gets a fresh copy. With pUnkForRelease null the receiver frees that memory
        // itself, so handing out files_ would lead to a double free.
        medium->hGlobal = CopyOf(files_);
        medium->pUnkForRelease = nullptr;
        return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format && IsDropFiles(*format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // The answer "same format" requires the target device to be null in the output.
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    // The shell tells its sources how a drop went; nothing here needs it.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        // The one format offered must agree with IsDropFiles; -1 stands for the whole content
        // rather than one page of it.
        FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &files, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    HGLOBAL files_;
};

// Drops when the left button goes up, gives up on Esc or the right button.
class TFileDropSource : public TOneInterface<IDropSource, IID_IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keys) override {
        // Cancelling is tested first, so Esc wins even if the left button is released at the same
        // moment.
        if (escapePressed || (keys & MK_RBUTTON))
            return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override {
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
};

// OLE for the drag loop, on the thread's apartment, for as long as the drag.
class TOleSession {
public:
    TOleSession() {
        const HRESULT result = OleInitialize(nullptr);
        // S_FALSE, for a thread already initialized, counts as success and still needs its
        // matching OleUninitialize.
        if (FAILED(result))
            throw EOSError("OleInitialize", static_cast<DWORD>(result));
    }
    ~TOleSession() { OleUninitialize(); }
    TOleSession(const TOleSession&) = delete;
    TOleSession& operator=(const TOleSession&) = delete;
};
} // namespace

DWORD DragFiles(const std::vector<std::wstring>& paths, DWORD allowedEffects) {
    if (paths.empty())
        return DROPEFFECT_NONE;
    // Declared before the two pointers so that it is destroyed after them: their references go
    // while OLE is still running.
    const TOleSession ole;
    TComPtr<IDataObject> data;
    *data.Out() = new TFileData(paths);
    TComPtr<IDropSource> source;
    *source.Out() = new TFileDropSource;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(data.Get(), source.Get(), allowedEffects, &effect);
    // A cancelled or failed drag reports no effect, whatever the target last wrote into the
    // variable.
    return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}
