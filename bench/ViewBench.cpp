// Opens one large photograph in a viewer through the main window's open
// command, against the bare decode of the same file by the same plug-in in
// the same run, and times the viewer's repaint at 25 %, 100 % and 200 %.
// Usage: view_bench PICTURE PLUGIN [RESULTS-FILE [NOTE...]]
// The plug-in's folder is the start folder, where the window finds it; the
// picture's folder should hold nothing else the window lists. The figures are
// added to the results file.
#include "Baselines.h"
#include "BenchData.h"
#include "BenchMain.h"
#include "forms/Application.h"
#include "MainForm.h"
#include "OrgView.h"
#include "PictureBlocks.h"
#include "Report.h"
#include "ScanDriver.h"
#include "Timing.h"
#include "sysutils/SysUtils.h"
#include <cstdio>
#include <wincodec.h>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
const int kRuns = 5;
const double kMB = 1024.0 * 1024.0;

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('\\'));
}

// The plug-in's GetPicture alone, the least that showing the file can cost:
// its seconds; the picture goes to decoded when asked for.
double BareDecode(TPluginLibrary& plugin, const std::string& picture,
                  std::unique_ptr<TPictureBlocks>* decoded = nullptr) {
    HLOCAL info = nullptr, pixels = nullptr;
    const double start = Now();
    const int result = plugin.GetPicture(picture, info, pixels);
    const double seconds = Now() - start;
    auto blocks = std::make_unique<TPictureBlocks>(info, pixels);
    if (result != SPI_SUCCESS || !blocks->Info() || !blocks->Pixels())
        throw std::runtime_error("the plug-in does not decode " + picture);
    if (decoded)
        *decoded = std::move(blocks);
    return seconds;
}

// A plain window that paints the decoded rows straight from the plug-in's
// blocks: the least that showing a decoded picture can cost.
LRESULT CALLBACK BareWindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(
                              reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams));
    if (msg != WM_PAINT)
        return DefWindowProcA(window, msg, wParam, lParam);
    const auto* blocks =
        reinterpret_cast<const TPictureBlocks*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, client.right, client.bottom,
                  blocks->Pixels(), reinterpret_cast<const BITMAPINFO*>(blocks->Info()),
                  DIB_RGB_COLORS, SRCCOPY);
    EndPaint(window, &paint);
    return 0;
}

double ShowBareWindow(const TPictureBlocks& blocks, int clientWidth, int clientHeight) {
    static const ATOM windowClass = [] {
        WNDCLASSA bare{};
        bare.lpfnWndProc = BareWindowProcedure;
        bare.hInstance = GetModuleHandleA(nullptr);
        bare.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        bare.lpszClassName = "ViewBenchBareWindow";
        return RegisterClassA(&bare);
    }();
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const double start = Now();
    HWND window =
        CreateWindowExA(0, MAKEINTATOM(windowClass), "bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                        outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                        GetModuleHandleA(nullptr), const_cast<TPictureBlocks*>(&blocks));
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    const double seconds = Now() - start;
    DestroyWindow(window);
    Application->ProcessMessages();
    return seconds;
}

// The main window made in the plug-in's folder, listing the picture's folder
// with the picture selected.
class TBrowser {
public:
    TBrowser(const std::string& startFolder, const std::string& pictureFolder)
        : driver_(startFolder) {
        driver_.Select(pictureFolder);
        if (driver_.Listed() != 1)
            throw std::runtime_error("the window lists " + std::to_string(driver_.Listed()) +
                                     " files in " + pictureFolder + ", not one");
        driver_.Window().ListView1->Items(0)->SetSelected(true);
        Application->ProcessMessages();
    }

    // From the double click to the viewer's first complete paint. A user's
    // double click gives the list the focus with its first click; the
    // folder tree may have it instead, as after a folder was clicked, and
    // repaints itself as it loses it to the viewer.
    double Open(TViewWindow*& viewer, bool treeFocused = false) {
        TMainWindow& window = driver_.Window();
        SetFocus(treeFocused ? window.FolderTree1->Handle() : window.ListView1->Handle());
        Application->ProcessMessages();
        const double start = Now();
        window.ListView1DblClick(window.ListView1);
        viewer = Newest();
        UpdateWindow(viewer->Image1->Handle());
        return Now() - start;
    }

private:
    TViewWindow* Newest() {
        TMainWindow& window = driver_.Window();
        for (int i = window.ComponentCount() - 1; i >= 0; --i)
            if (auto* viewer = dynamic_cast<TViewWindow*>(window.Components(i)))
                return viewer;
        throw std::runtime_error("the open command showed no viewer");
    }

    TScanDriver driver_;
};

void Close(TViewWindow* viewer) {
    HWND window = viewer->Handle();
    viewer->Close();
    while (IsWindow(window))
        Application->HandleMessage();
}

// One paint of everything the viewer shows.
double Repaint(TViewWindow& viewer) {
    HWND image = viewer.Image1->Handle();
    InvalidateRect(image, nullptr, FALSE);
    const double start = Now();
    UpdateWindow(image);
    return Now() - start;
}

double Scroll(TViewWindow& viewer, WORD code) {
    const double start = Now();
    viewer.VertScrollBar().ScrollMessage(code);
    UpdateWindow(viewer.Image1->Handle());
    return Now() - start;
}

template <class T> struct TReleased {
    T* pointer = nullptr;
    ~TReleased() {
        if (pointer)
            pointer->Release();
    }
};

// Windows' own decode of the file (WIC) into 24-bit rows, in this process:
// its seconds.
double WicDecode(const std::string& picture) {
    TReleased<IWICImagingFactory> factory;
    TReleased<IWICBitmapDecoder> decoder;
    TReleased<IWICBitmapFrameDecode> frame;
    TReleased<IWICFormatConverter> converter;
    const std::wstring name = AnsiToWide(picture);
    const double start = Now();
    UINT width = 0, height = 0;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory.pointer))) ||
        FAILED(factory.pointer->CreateDecoderFromFilename(
            name.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
            &decoder.pointer)) ||
        FAILED(decoder.pointer->GetFrame(0, &frame.pointer)) ||
        FAILED(frame.pointer->GetSize(&width, &height)) ||
        FAILED(factory.pointer->CreateFormatConverter(&converter.pointer)) ||
        FAILED(converter.pointer->Initialize(frame.pointer, GUID_WICPixelFormat24bppBGR,
                                             WICBitmapDitherTypeNone, nullptr, 0.0,
                                             WICBitmapPaletteTypeCustom)))
        throw std::runtime_error("WIC does not decode " + picture);
    const UINT stride = (width * 3 + 3) & ~3u;
    std::vector<BYTE> rows(static_cast<std::size_t>(stride) * height);
    if (FAILED(converter.pointer->CopyPixels(nullptr, stride, static_cast<UINT>(rows.size()),
                                             rows.data())))
        throw std::runtime_error("WIC does not decode " + picture);
    return Now() - start;
}

std::string Runs(const std::vector<double>& times) {
    std::string runs;
    for (double time : times) {
        char text[32];
        std::snprintf(text, sizeof text, " %.1f", Ms(time));
        runs += text;
    }
    return runs;
}

int Run(const std::string& picture, const std::string& plugin, const std::string& results,
        const std::vector<std::string>& notes) {
    TReport report;
    for (const std::string& note : notes)
        report.Line("%s", note.c_str());
    report.Line("picture: %s", picture.c_str());
    TPluginLibrary decoder(plugin);
    if (!decoder.Loaded())
        throw std::runtime_error("cannot load " + plugin);
    TBrowser browser(FolderOf(plugin), FolderOf(picture));

    // A warm-up of each, then all in turns, so that they see the same caches.
    std::unique_ptr<TPictureBlocks> decoded;
    BareDecode(decoder, picture, &decoded);
    TViewWindow* viewer = nullptr;
    // The first open loads the plug-in into the commands' host; the others
    // find it loaded, as a user's second open does.
    const double firstOpen = browser.Open(viewer);
    const int clientWidth = viewer->ClientWidth(), clientHeight = viewer->ClientHeight();
    Close(viewer);
    ShowBareWindow(*decoded, clientWidth, clientHeight);
    std::vector<double> decodes, windows, opens, treeOpens, wicDecodes;
    WicDecode(picture);
    for (int i = 0; i < kRuns; ++i) {
        decodes.push_back(BareDecode(decoder, picture));
        wicDecodes.push_back(WicDecode(picture));
        windows.push_back(ShowBareWindow(*decoded, clientWidth, clientHeight));
        opens.push_back(browser.Open(viewer));
        Close(viewer);
        treeOpens.push_back(browser.Open(viewer, true));
        Close(viewer);
    }
    // Memory once more, without the benchmark's own picture.
    decoded.reset();
    const double listed = static_cast<double>(PrivateBytes().bytes);
    TPeakMemory sampler;
    browser.Open(viewer);
    const double opened = static_cast<double>(PrivateBytes().bytes);
    const double peak = static_cast<double>(sampler.Stop());
    const Summary decode = Summarize(decodes), window = Summarize(windows), open = Summarize(opens),
                  treeOpen = Summarize(treeOpens);
    const double pictureBytes = 3.0 * viewer->PictureWidth * viewer->PictureHeight;
    report.Line("picture %d x %d, %.1f MB at 24 bits", viewer->PictureWidth, viewer->PictureHeight,
                pictureBytes / kMB);
    report.Line("%-40s %9s %9s", "", "min ms", "median");
    report.Line("%-40s %9.1f %9.1f", "bare GetPicture (baseline)", Ms(decode.min),
                Ms(decode.median));
    const Summary wic = Summarize(wicDecodes);
    report.Line("%-40s %9.1f %9.1f", "WIC's decode to 24-bit rows", Ms(wic.min), Ms(wic.median));
    report.Line("%-40s %9.2f %9.2f", "bare GetPicture / WIC's decode", decode.min / wic.min,
                decode.median / wic.median);
    report.Line("%-40s %9.1f %9.1f", "bare window painting the decoded rows", Ms(window.min),
                Ms(window.median));
    report.Line("%-40s %9.1f %9.1f", "open: double click to first paint", Ms(open.min),
                Ms(open.median));
    report.Line("%-40s %9.1f %9.1f", "the same, the folder tree focused", Ms(treeOpen.min),
                Ms(treeOpen.median));
    report.Line("%-40s %9.1f", "first open (the host loads the plug-in)", Ms(firstOpen));
    report.Line("%-40s %9.2f %9.2f   goal <= 1.20", "open / bare decode", open.min / decode.min,
                open.median / decode.median);
    report.Line("%-40s %9.2f %9.2f", "the same, the folder tree focused",
                treeOpen.min / decode.min, treeOpen.median / decode.median);
    report.Line("%-40s %9.2f %9.2f", "open / (bare decode + bare window)",
                open.min / (decode.min + window.min),
                open.median / (decode.median + window.median));
    report.Line("  each run, decode:%s", Runs(decodes).c_str());
    report.Line("  each run, window:%s", Runs(windows).c_str());
    report.Line("  each run, open:  %s", Runs(opens).c_str());
    report.Line("  each run, open, the tree focused:%s", Runs(treeOpens).c_str());
    report.Line(
        "memory: listed %.1f MB; a viewer open %.1f MB, +%.2f pictures; peak while it opened"
        " %.1f MB, +%.2f pictures",
        listed / kMB, opened / kMB, (opened - listed) / pictureBytes, peak / kMB,
        (peak - listed) / pictureBytes);

    report.Blank();
    report.Line("viewer %d x %d client; %-18s %9s %9s   goal", viewer->ClientWidth(),
                viewer->ClientHeight(), "", "min ms", "median");
    for (TMenuItem* zoom :
         {viewer->popMnu_view25, viewer->popMnu_view100, viewer->popMnu_view200}) {
        const double start = Now();
        zoom->Click();
        UpdateWindow(viewer->Image1->Handle());
        const double first = Now() - start;
        std::vector<double> repaints;
        for (int i = 0; i < kRuns; ++i)
            repaints.push_back(Repaint(*viewer));
        const Summary repaint = Summarize(repaints);
        report.Line("%-5s zoom and first paint %7.1f ms; repaint %9.1f %9.1f   <= 30",
                    zoom->Caption().c_str(), Ms(first), Ms(repaint.min), Ms(repaint.median));
    }
    std::vector<double> pages, lines;
    for (int i = 0; i < kRuns; ++i) {
        pages.push_back(Scroll(*viewer, SB_PAGEDOWN));
        lines.push_back(Scroll(*viewer, SB_LINEDOWN));
    }
    report.Line("200%% scroll a page %.1f ms, a line %.1f ms (medians)",
                Ms(Summarize(pages).median), Ms(Summarize(lines).median));
    Close(viewer);

    report.Save(results, true);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    return BenchMain(argc, argv, "view_bench PICTURE PLUGIN [RESULTS-FILE [NOTE...]]", Run);
}
