// A file decoded by the plug-in into a bitmap, or for a thumbnail.
#include "Spi.h"
#include "graphics/Bitmap.h"

// Decodes a file through the plug-in's host process, either in one blocking call or split into
// halves. Both routes build the request in PrepareDecode and read the reply in TakeDecoded, and a
// preview's result also passes through PreviewEnded. The split route keeps its state in FDecoding,
// FPrepared and FLastFault between calls. After BeginDecode, the decode has to end through
// DecodeEnded, AwaitDecode or AbandonDecode before EndDecode, which does not wait itself.
int TSpi::GetBitmap(TBitmap* bitmap, const std::wstring& fileName, int* bitCount) {
    TSpiPicture picture;
    const int result = Decode(fileName, picture);
    if (result != SPI_SUCCESS)
        return result;
    if (!picture.CopyTo(*bitmap))
        return SPI_OUT_OF_ORDER;
    if (bitCount)
        *bitCount = picture.Layout().BitCount;
    return SPI_SUCCESS;
}

int TSpi::Decode(const std::wstring& fileName, TSpiPicture& picture, PictureInfo* info,
                 int* described) {
    return HandOut(TSpiCall::Decode, fileName, picture, info, described);
}

int TSpi::Preview(const std::wstring& fileName, TSpiPicture& picture, PictureInfo* info,
                  int* described) {
    picture.Release();
    FLastFault = TSpiFault::None;
    if (described)
        *described = SPI_NO_FUNCTION;
    // HandOut is not reached on this return, so the picture and described are reset above as well.
    if (!OffersPreviews())
        return SPI_NO_FUNCTION;
    return PreviewEnded(HandOut(TSpiCall::Preview, fileName, picture, info, described));
}

bool TSpi::OffersPreviews() const {
    return Has(SpiHasGetPreview) && !FWithoutPreviews->count(FFileName);
}

int TSpi::PreviewEnded(int result) {
    // Giving up says nothing about the plug-in, so it stays out of the refusal set and the fault
    // stays visible.
    if (FLastFault == TSpiFault::Abandoned)
        return result;
    // A hang, for example, enters the file name in the set and comes back as SPI_NO_FUNCTION with
    // the fault cleared. An ordinary error code passes through below, and the plug-in is asked
    // again for the next file.
    if (result == SPI_NO_FUNCTION || FLastFault != TSpiFault::None) {
        FWithoutPreviews->insert(FFileName);
        FLastFault = TSpiFault::None;
        return SPI_NO_FUNCTION;
    }
    return result;
}

int TSpi::HandOut(TSpiCall call, const std::wstring& fileName, TSpiPicture& picture,
                  PictureInfo* info, int* described) {
    picture.Release();
    if (described)
        *described = SPI_NO_FUNCTION;
    const int prepared = PrepareDecode(call, fileName, info);
    if (prepared != SPI_SUCCESS)
        return prepared;
    // Answered drops FHost on a fault, so TakeDecoded, which dereferences it, may run only after a
    // true answer.
    if (!Answered(*FHost, Waiting()))
        return FaultResult();
    return TakeDecoded(picture, info, described);
}

void TSpi::BeginDecode(TSpiCall call, const std::wstring& fileName, const PictureInfo* info,
                       bool keepsPicture) {
    FDecodeCall = call;
    FPrepared = PrepareDecode(call, fileName, info, keepsPicture);
    // When preparation fails nothing is posted: DecodeEnded is true at once and EndDecode returns
    // the code held in FPrepared.
    FDecoding = FPrepared == SPI_SUCCESS;
    if (FDecoding)
        FHost->Post();
}

bool TSpi::DecodeEnded(HANDLE woken) {
    if (!FDecoding)
        return true;
    const std::optional<TSpiFault> ended = FHost->Poll(FTimeout, woken);
    if (!ended)
        return false;
    DecodeOver(*ended);
    return true;
}

void TSpi::AwaitDecode() {
    if (FDecoding)
        DecodeOver(FHost->AwaitReply(Waiting()));
}

// A fault drops the host here, and the next call that needs one gets a fresh host from Host().
void TSpi::DecodeOver(TSpiFault fault) {
    FDecoding = false;
    FLastFault = fault;
    if (FLastFault != TSpiFault::None)
        FHost.reset();
}

int TSpi::EndDecode(TSpiPicture& picture, PictureInfo* info, int* described) {
    picture.Release();
    if (described)
        *described = SPI_NO_FUNCTION;
    int result = FPrepared;
    // FPrepared tells only that the request was ready, so a later fault is checked before
    // TakeDecoded touches the host, which is gone by then.
    if (result == SPI_SUCCESS)
        result = FLastFault != TSpiFault::None ? FaultResult()
                                               : TakeDecoded(picture, info, described);
    return FDecodeCall == TSpiCall::Preview ? PreviewEnded(result) : result;
}

void TSpi::Awaited(std::vector<HANDLE>& handles) const {
    if (FDecoding)
        FHost->Awaited(handles);
}

void TSpi::AbandonDecode() {
    if (!FDecoding)
        return;
    // The host is still busy with the decode and can take no other request, so it goes too.
    // EndDecode then gives SPI_ABORT through FaultResult.
    FDecoding = false;
    FLastFault = TSpiFault::Abandoned;
    FHost.reset();
}

int TSpi::PrepareDecode(TSpiCall call, const std::wstring& fileName, const PictureInfo* info,
                        bool keepsPicture) {
    FKeepsPicture = false;
    // A plug-in that cannot say whether it reads the file does not read it.
    TSpiHostProcess* host = HostFor("IsSpported", SpiHasIsSupported);
    // No host and no fault means that no plug-in is loaded or that it lacks the entry point;
    // otherwise restarting the host failed.
    if (!host)
        return FLastFault == TSpiFault::None ? SPI_NOT_SUPPORT : FaultResult();
    // The host reads the file and gives the plug-in its first bytes (some
    // fail on a file handle), then has it decoded.
    if (!RequestFile(*host, call, fileName))
        return SPI_NO_MEMORY;
    // A plug-in without GetPictureInfo is not asked to describe.
    RequestRecord(*host, Has(SpiHasGetPictureInfo) ? info : nullptr);
    host->Request().KeepsPicture = keepsPicture;
    FKeepsPicture = keepsPicture;
    return SPI_SUCCESS;
}

int TSpi::TakeDecoded(TSpiPicture& picture, PictureInfo* info, int* described) {
    TSpiHostProcess& host = *FHost;
    if (host.Reply().Result != SPI_SUCCESS)
        return host.Reply().Result;
    if (info && Has(SpiHasGetPictureInfo)) {
        TakeRecord(host, info);
        if (described)
            *described = host.Reply().Described;
    }
    TPictureView shared;
    if (!host.ReplyPicture(shared))
        return SPI_OUT_OF_ORDER;
    // FKeepsPicture repeats what the request told the host, so the picture is taken the way it was
    // asked for.
    const bool taken = FKeepsPicture ? picture.Take(host.GiveReplySection(), shared, true)
                                     : picture.Take(host.ReplySection(), shared);
    if (!taken)
        return SPI_OUT_OF_ORDER;
    return SPI_SUCCESS;
}
