#pragma once

#include "classes/Component.h"
#include <windows.h>
#include <commctrl.h>

// A list of same-sized images; the system list is made on first use.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner);
    ~TImageList() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Only before the first image is added.
    void SetSize(int width, int height);

    HIMAGELIST Handle();
    int Count();
    // Adds a copy of the image (with its mask, or none); returns its index.
    int Add(HBITMAP image, HBITMAP mask);
    void Clear();

private:
    int width_ = 16;
    int height_ = 16;
    HIMAGELIST handle_ = nullptr;
};
