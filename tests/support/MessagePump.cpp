/*
 * Handles the application's messages until a condition holds or time runs out; the fixed pause and
 * the reported wait are built on that one loop.
 */
#include "MessagePump.h"
#include "forms/Application.h"
#include <windows.h>

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        if (GetTickCount() - start > static_cast<DWORD>(timeoutMs))
            return false;
        Application->ProcessMessages();
        // Wakes after 10 ms at the latest, so a condition that changes without a message is still
        // noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void PumpFor(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

testing::AssertionResult AwaitState(const std::string& awaited, const std::function<bool()>& reached,
                                    const std::function<std::string()>& seen, int timeoutMs) {
    if (PumpUntil(reached, timeoutMs))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "waited " << timeoutMs / 1000.0 << " s for " << awaited
                                       << "; saw " << seen();
}
