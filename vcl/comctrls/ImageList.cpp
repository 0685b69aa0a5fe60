#include "comctrls/ImageList.h"
#include "sysutils/Exceptions.h"

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

TImageList::~TImageList() {
    if (handle_)
        ImageList_Destroy(handle_);
}

void TImageList::SetSize(int width, int height) {
    if (handle_ && ImageList_GetImageCount(handle_) > 0)
        throw EInvalidOperation("画像リストのサイズは画像を追加した後では変えられません");
    width_ = width;
    height_ = height;
    if (handle_)
        ImageList_SetIconSize(handle_, width, height);
}

HIMAGELIST TImageList::Handle() {
    if (!handle_) {
        // Growing copies every image so far: grow in steps that make that rare.
        handle_ = ImageList_Create(width_, height_, ILC_COLOR24, 16, 64);
        if (!handle_)
            RaiseLastOSError("ImageList_Create");
    }
    return handle_;
}

int TImageList::Count() {
    return ImageList_GetImageCount(Handle());
}

int TImageList::Add(HBITMAP image, HBITMAP mask) {
    const int index = ImageList_Add(Handle(), image, mask);
    if (index < 0)
        throw EInvalidOperation("画像リストに画像を追加できません");
    return index;
}

void TImageList::Clear() {
    if (handle_)
        ImageList_RemoveAll(handle_);
}
