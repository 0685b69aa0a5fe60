// Dragging the selected files out to other programs.
#include "MainForm.h"
#include "dragdrop/FileDrag.h"

// The target copies, moves or opens the files; the rows of files it moved
// away go, as after a deletion. The shell's optimised move reports no
// effect, so the files are asked after whatever the drag returned.
void TMainWindow::ListView1BeginDrag(TObject*) {
    std::vector<std::wstring> paths;
    GetSelectedPaths(paths);
    if (paths.empty())
        return;
    DragFiles(paths, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    if (RemoveRowsOfGoneFiles())
        ReflowThumbnails();
}
