/*
 * Waits on handles and the thread's input together; GetQueueStatus marks the waking input as seen,
 * removing no message.
 */
#include "MessageWait.h"

DWORD WaitWithMessages(DWORD count, const HANDLE* handles, DWORD milliseconds) {
    const DWORD woken = MsgWaitForMultipleObjects(count, handles, FALSE, milliseconds, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0 + count)
        GetQueueStatus(QS_ALLINPUT);
    return woken;
}
