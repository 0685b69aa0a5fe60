#include "SpiHostProcess.h"
#include "MessageWait.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {
const wchar_t* const HostProgram = L"spihost.exe";
const std::size_t RequestDataStep = std::size_t(64) << 10;

// The program's folder with its final backslash; empty when it cannot be had.
std::wstring ProgramFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            const std::wstring program(path.data(), length);
            return program.substr(0, program.find_last_of(L'\\') + 1);
        }
        path.resize(path.size() * 2);
    }
}

// The host inherits exactly the handles of its channel, nothing else of ours.
class TInheritedHandles {
public:
    explicit TInheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            list_ = list;
            if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                           handles_.data(), handles_.size() * sizeof(HANDLE),
                                           nullptr, nullptr))
                Release();
        }
    }
    TInheritedHandles(const TInheritedHandles&) = delete;
    TInheritedHandles& operator=(const TInheritedHandles&) = delete;
    ~TInheritedHandles() {
        Release();
        // No later program of ours inherits them.
        for (HANDLE handle : handles_)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list_; }

private:
    void Release() {
        if (list_)
            DeleteProcThreadAttributeList(list_);
        list_ = nullptr;
    }

    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A job that ends the host when its last handle closes, that is at the
// latest when this program ends, however it ends.
HANDLE HostJob() {
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}
} // namespace

std::wstring TSpiHostProcess::ProgramPath() {
    return ProgramFolder() + HostProgram;
}

std::unique_ptr<TSpiHostProcess> TSpiHostProcess::Start() {
    TakeComing();
    std::unique_ptr<TSpiHostProcess> host = std::move(Spare());
    if (!host || !host->Running())
        host = StartNew();
    StartSpareWhenIdle();
    return host;
}

// The next host comes up when the thread has nothing else to do (a timer's
// message comes after every other, painting included): one coming up while
// the window is made or painted slows both, Wine's server serving the two.
void TSpiHostProcess::StartSpareWhenIdle() {
    if (spareTimer_)
        return;
    spareTimer_ = SetTimer(nullptr, 0, 0, SpareTimer);
    if (!spareTimer_)
        SpareTimer(nullptr, WM_TIMER, 0, 0);
}

void CALLBACK TSpiHostProcess::SpareTimer(HWND, UINT, UINT_PTR id, DWORD) noexcept {
    if (id)
        KillTimer(nullptr, id);
    spareTimer_ = 0;
    try {
        TakeComing();
        // A launch takes 20 ms under Wine, which the window's thread spends
        // on its messages instead.
        if ((!Spare() || !Spare()->Running()) && !Coming().valid())
            Coming() = std::async(std::launch::async, StartNew);
    } catch (...) {
        // Without a host ahead the next start launches its own.
    }
}

// A spare still being launched is left to come up: the start that wants one
// now launches its own.
void TSpiHostProcess::TakeComing() {
    std::future<std::unique_ptr<TSpiHostProcess>>& coming = Coming();
    if (!coming.valid() || coming.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    try {
        Spare() = coming.get();
    } catch (...) {
        Spare().reset();
    }
}

std::unique_ptr<TSpiHostProcess> TSpiHostProcess::StartNew() {
    std::unique_ptr<TSpiHostProcess> host(new TSpiHostProcess());
    if (!host->Launch())
        return nullptr;
    return host;
}

UINT_PTR TSpiHostProcess::spareTimer_ = 0;

std::unique_ptr<TSpiHostProcess>& TSpiHostProcess::Spare() {
    static std::unique_ptr<TSpiHostProcess> spare;
    return spare;
}

std::future<std::unique_ptr<TSpiHostProcess>>& TSpiHostProcess::Coming() {
    static std::future<std::unique_ptr<TSpiHostProcess>> coming;
    return coming;
}

bool TSpiHostProcess::Running() const {
    return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

bool TSpiHostProcess::Launch() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    control_ = TSharedSection::Create(sizeof(TSpiControl), true);
    requestReady_.reset(CreateEventW(&inherited, FALSE, FALSE, nullptr));
    replyReady_.reset(CreateEventW(&inherited, FALSE, FALSE, nullptr));
    HANDLE owner = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &owner,
                    SYNCHRONIZE, TRUE, 0);
    const TKernelHandle ownerHandle(owner);
    if (!control_.Mapped() || !requestReady_ || !replyReady_ || !owner)
        return false;

    const TSpiHostHandles handles{control_.Handle(), requestReady_.get(), replyReady_.get(), owner};
    // The host lies beside the program and runs in that folder until a
    // plug-in's load sets the caller's: a host started ahead holds no folder
    // of the caller's, which could then not be removed.
    const std::wstring folder = ProgramFolder();
    const std::wstring program = ProgramPath();
    std::wstring command = L"\"" + program + L"\" " + SpiHostArguments(handles);
    PROCESS_INFORMATION created{};
    BOOL started = FALSE;
    {
        const TInheritedHandles inheritance({handles.Control, handles.RequestReady,
                                             handles.ReplyReady, handles.Owner});
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.lpAttributeList = inheritance.List();
        started = inheritance.List() &&
                  CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                 EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                 folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo,
                                 &created);
    }
    if (!started)
        return false;
    process_.reset(created.hProcess);
    CloseHandle(created.hThread);
    // The host runs at once: one started suspended until it is in the job
    // would stay so for ever if this program ended in between. Until then,
    // and where jobs do not nest, it ends when it sees this program gone.
    job_.reset(HostJob());
    if (job_ && !AssignProcessToJobObject(job_.get(), process_.get()))
        job_.reset();
    return true;
}

TSpiHostProcess::~TSpiHostProcess() {
    End();
}

void TSpiHostProcess::End() {
    if (process_)
        TerminateProcess(process_.get(), 1);
    process_.reset();
    job_.reset();
}

TSpiRequest& TSpiHostProcess::NewRequest(TSpiCall call) {
    request_ = TSpiRequest{};
    request_.Call = call;
    return request_;
}

unsigned char* TSpiHostProcess::RequestData(std::size_t first, std::size_t second) {
    if (first > UINT32_MAX || second > UINT32_MAX - first)
        return nullptr;
    const std::size_t total = first + second;
    if (!requestData_.Mapped() || !requestData_.Holds(0, total)) {
        TSharedSection larger = requestData_.Grown(total, RequestDataStep);
        const std::uint32_t inHost = larger.Mapped() ? ShareHandle(larger.Handle()) : 0;
        if (!inHost)
            return nullptr;
        requestData_ = std::move(larger);
        request_.DataSection = inHost;
    }
    request_.Parts[0] = static_cast<std::uint32_t>(first);
    request_.Parts[1] = static_cast<std::uint32_t>(second);
    return requestData_.Bytes();
}

std::uint32_t TSpiHostProcess::ShareHandle(HANDLE handle) const {
    HANDLE inHost = nullptr;
    if (!process_ || !DuplicateHandle(GetCurrentProcess(), handle, process_.get(), &inHost, 0,
                                      FALSE, DUPLICATE_SAME_ACCESS))
        return 0;
    return HandleValue(inHost);
}

void TSpiHostProcess::PostRequest() {
    request_.Serial = ++sent_;
    std::memcpy(&ControlOf(control_).Request, &request_, sizeof request_);
    SetEvent(requestReady_.get());
}

DWORD TSpiHostProcess::AwaitHost(DWORD milliseconds, bool messages) const {
    const HANDLE awaited[] = {replyReady_.get(), process_.get()};
    if (!messages)
        return WaitForMultipleObjects(2, awaited, FALSE, milliseconds);
    return WaitWithMessages(2, awaited, milliseconds);
}

TSpiFault TSpiHostProcess::Exchange(const TSpiWait& wait) {
    Post();
    return AwaitReply(wait);
}

TSpiFault TSpiHostProcess::AwaitReply(const TSpiWait& wait) {
    if (!process_)
        return TSpiFault::Crashed;
    const bool asks = static_cast<bool>(wait.Abandon);
    const bool progressAsked = request_.Call == TSpiCall::GetPicture && request_.Progress;
    try {
        DWORD start = postedAt_;
        for (;;) {
            const DWORD elapsed = GetTickCount() - start;
            const DWORD left = elapsed < wait.Timeout ? wait.Timeout - elapsed : 0;
            const DWORD woken = AwaitHost(asks ? std::min(left, AskEvery) : left, asks);
            if (woken == WAIT_OBJECT_0) {
                if (const std::optional<TSpiFault> ended = Replied(progressAsked))
                    return *ended;
                // A plug-in that reports progress is at work.
                NewRequest(TSpiCall::ProgressAnswer).Number =
                    wait.Progress ? wait.Progress(reply_.Numerator, reply_.Denominator) : 0;
                PostRequest();
                start = GetTickCount();
                continue;
            }
            if (woken == WAIT_OBJECT_0 + 1 || woken == WAIT_FAILED)
                return Ended(TSpiFault::Crashed);
            if (woken == WAIT_TIMEOUT && left == 0)
                return Ended(TSpiFault::TimedOut);
            if (asks && wait.Abandon())
                return Ended(TSpiFault::Abandoned);
        }
    } catch (...) {
        // The host is still at the call; no one will take its answer.
        End();
        throw;
    }
}

std::optional<TSpiFault> TSpiHostProcess::Replied(bool progressAsked) {
    std::memcpy(&reply_, &ControlOf(control_).Reply, sizeof reply_);
    if (!InTurn(progressAsked))
        return Ended(TSpiFault::BadReply);
    if (reply_.Answer == TSpiAnswer::Done)
        return TakeReplyData() && ReplyDataShared() ? TSpiFault::None : Untaken();
    return std::nullopt;
}

void TSpiHostProcess::Post() {
    postedAt_ = GetTickCount();
    if (process_)
        PostRequest();
}

std::optional<TSpiFault> TSpiHostProcess::Poll(DWORD timeout, HANDLE woken) {
    if (!process_)
        return TSpiFault::Crashed;
    const DWORD state = woken && woken == replyReady_.get() ? WAIT_OBJECT_0 : AwaitHost(0, false);
    if (state == WAIT_OBJECT_0)
        return Replied(false);
    if (state != WAIT_TIMEOUT)
        return Ended(TSpiFault::Crashed);
    if (GetTickCount() - postedAt_ >= timeout)
        return Ended(TSpiFault::TimedOut);
    return std::nullopt;
}

void TSpiHostProcess::Awaited(std::vector<HANDLE>& handles) const {
    if (!process_)
        return;
    handles.push_back(replyReady_.get());
    handles.push_back(process_.get());
}

TSpiFault TSpiHostProcess::Ended(TSpiFault fault) {
    End();
    return fault;
}

TSpiFault TSpiHostProcess::Untaken() {
    // A host that has ended since it replied can no longer hand its section over.
    return Ended(Running() ? TSpiFault::BadReply : TSpiFault::Crashed);
}

bool TSpiHostProcess::InTurn(bool progressAsked) const {
    if (reply_.Serial != sent_)
        return false;
    return reply_.Answer == TSpiAnswer::Done ||
           (reply_.Answer == TSpiAnswer::Progress && progressAsked);
}

bool TSpiHostProcess::TakeReplyData() {
    if (!reply_.DataSection)
        return true;
    HANDLE mine = nullptr;
    if (!DuplicateHandle(process_.get(), HandleOf(reply_.DataSection), GetCurrentProcess(), &mine,
                         0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    ControlOf(control_).SectionTaken = reply_.Serial;
    replyData_ = std::make_shared<const TSharedSection>(mine, false);
    return replyData_->Mapped();
}

bool TSpiHostProcess::ReplyDataShared() const {
    if (reply_.InfoSize == 0 && reply_.PixelOffset == 0 && reply_.PixelSize == 0)
        return true;
    return ReplyData(0, reply_.InfoSize) && ReplyData(reply_.PixelOffset, reply_.PixelSize);
}

const unsigned char* TSpiHostProcess::ReplyData(std::size_t offset, std::size_t size) const {
    return replyData_ && replyData_->Holds(offset, size) ? replyData_->Bytes() + offset : nullptr;
}

bool TSpiHostProcess::ReplyPicture(TPictureView& picture) const {
    const unsigned char* info = ReplyData(0, reply_.InfoSize);
    const unsigned char* pixels = ReplyData(reply_.PixelOffset, reply_.PixelSize);
    if (!info || !pixels)
        return false;
    picture = TPictureView{info, reply_.InfoSize, pixels, reply_.PixelSize};
    return true;
}
