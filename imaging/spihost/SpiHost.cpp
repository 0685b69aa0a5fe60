// The plug-in host: runs one import plug-in at a time for Tessaline, in a
// process of its own, so that a plug-in that faults, hangs or corrupts memory
// takes only this process down. Tessaline starts it with the handles of the
// channel (see SpiChannel.h) and ends it when the plug-in is released.
#include "HostChannel.h"
#include "HostedPlugin.h"
#include <vector>
#include <windows.h>
#include <objbase.h>

namespace {
const UINT HeapCorrupted = 0xC0000374; // STATUS_HEAP_CORRUPTION

// A fault no one handles ends the process at once: no crash dialog, no debugger.
LONG WINAPI EndOnUnhandledFault(EXCEPTION_POINTERS* fault) noexcept {
    TerminateProcess(GetCurrentProcess(), fault->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A plug-in that wrote over the heap may have written over its answer too,
// and the next call would fail somewhere else.
bool HeapsIntact() {
    std::vector<HANDLE> heaps(64);
    for (;;) {
        const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
        if (count <= heaps.size()) {
            heaps.resize(count);
            break;
        }
        heaps.resize(count);
    }
    for (HANDLE heap : heaps)
        if (!HeapValidate(heap, 0, nullptr))
            return false;
    return true;
}
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndOnUnhandledFault);
    TSpiHostHandles handles;
    if (!ParseSpiHostArguments(arguments, handles))
        return 2;
    // Plug-ins run on a thread like the program's own: a single-threaded COM
    // apartment that handles its messages. It also keeps the system's COM
    // libraries loaded from one plug-in to the next.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    THostChannel channel(handles);
    if (!channel.Open())
        return 3;
    THostedPlugin plugin(channel);
    while (channel.NextRequest()) {
        plugin.Serve();
        if (!HeapsIntact())
            TerminateProcess(GetCurrentProcess(), HeapCorrupted);
        channel.Send();
        plugin.ReplySent();
        channel.RenewKeptData();
    }
    return 0;
}
