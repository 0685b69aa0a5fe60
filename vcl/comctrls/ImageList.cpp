/*
 * Wraps a system image list whose image count is used as capacity, while count_ tells how many
 * places are really filled. Add writes into the next free place and enlarges the list only when
 * none is left.
 */
#include "comctrls/ImageList.h"
#include "sysutils/Exceptions.h"
#include <algorithm>

namespace {
// The room a list makes when it is full and was told of nothing more: as many
// as it holds, so that each image is copied about once however many come.
const int kLeastGrowth = 64;
} // namespace

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

TImageList::~TImageList() {
    if (handle_)
        ImageList_Destroy(handle_);
}

void TImageList::SetSize(int width, int height) {
    if (count_ > 0)
        throw EInvalidOperation("画像リストのサイズは画像を追加した後では変えられません");
    width_ = width;
    height_ = height;
    if (handle_)
        ImageList_SetIconSize(handle_, width, height);
}

HIMAGELIST TImageList::Handle() {
    if (!handle_) {
        handle_ = ImageList_Create(width_, height_, ILC_COLOR24, 0, kLeastGrowth);
        if (!handle_)
            RaiseLastOSError("ImageList_Create");
    }
    return handle_;
}

int TImageList::Capacity() {
    return ImageList_GetImageCount(Handle());
}

void TImageList::SetCapacity(int capacity) {
    if (!ImageList_SetImageCount(Handle(), static_cast<UINT>(capacity)))
        throw EInvalidOperation("画像リストに画像を追加できません");
}

int TImageList::Add(HBITMAP image, HBITMAP mask) {
    // The room goes from 0 to 64, then to 128, 256 and so on, doubling once 64 images are there.
    if (count_ == Capacity())
        SetCapacity(count_ + std::max(count_, kLeastGrowth));
    if (!ImageList_Replace(Handle(), count_, image, mask))
        throw EInvalidOperation("画像リストに画像を追加できません");
    // Counted only after success, so a failed image leaves its place free for the next.
    return count_++;
}

void TImageList::Reserve(int more) {
    if (more > 0 && count_ + more > Capacity())
        SetCapacity(count_ + more);
}

void TImageList::Clear(int roomKept) {
    count_ = 0;
    if (!handle_)
        return;
    const int room = Capacity();
    // With roomKept 100, room for 150 stays, but room for 256 goes, as 256 / 2 = 128 is above 100.
    if (roomKept > 0 && room >= roomKept && room / 2 <= roomKept)
        return;
    ImageList_RemoveAll(handle_);
    // Does nothing for a roomKept of 0.
    Reserve(roomKept);
}
