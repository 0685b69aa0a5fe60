#pragma once

#include "stdctrls/ComboBox.h"

// A drop-down list of the machine's drives, drawn by its items' owner.
// Derived lists replace how the list is built, drawn and chosen from.
class TDriveComboBox : public TComboBox {
public:
    explicit TDriveComboBox(TComponent* owner);

protected:
    void CreateWnd() override;
    // Fills the list: one item per drive, the drive letter as the item's value.
    virtual void BuildList();

private:
    char drive_;
};
