#pragma once

#include "classes/Component.h"
#include <windows.h>
#include <commctrl.h>

// A list of same-sized images; the system list is made on first use.
//
// The system list keeps its images in one bitmap and copies all of them into
// a larger one whenever it is full. So that this stays rare, the list makes
// room for as many more as it holds (or for what Reserve was told), and adds
// into that room; the system list counts those empty places among its images.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner);
    ~TImageList() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Only before the first image is added.
    void SetSize(int width, int height);

    HIMAGELIST Handle();
    int Count() const { return count_; }
    // Adds a copy of the image (with its mask, or none); returns its index.
    int Add(HBITMAP image, HBITMAP mask);
    // Makes room for this many more images at once, so that adding them
    // copies none of those already there.
    void Reserve(int more);
    // Removes every image. The room for roomKept images stays when the list
    // has that much and no more than twice (as much as it makes for itself):
    // filled again, it writes into the pages it has, where the system zeroes
    // a new bitmap's pages as they are first written (under Wine some 0.01 ms
    // an image). Other room goes, and room for roomKept is made.
    void Clear(int roomKept = 0);

private:
    int Capacity();
    void SetCapacity(int capacity);

    int width_ = 16;
    int height_ = 16;
    int count_ = 0;
    HIMAGELIST handle_ = nullptr;
};
