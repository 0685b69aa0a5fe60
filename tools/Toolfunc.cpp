#include "Toolfunc.h"
#include "forms/Application.h"
#include "menus/MenuItem.h"
#include "sysutils/Exceptions.h"
#include "ToolList.h"

void SetToolMenuItems(TMenuItem* menu, int fixedCount, const TToolList& tools,
                      const TNotifyEvent& onClick) {
    for (int index = menu->Count() - 1; index >= fixedCount; --index)
        delete menu->Items(index);
    for (int tool = 0; tool < tools.Count(); ++tool) {
        auto* item = new TMenuItem(Application);
        item->SetCaption(tools.Tools(tool).Name);
        item->SetTag(tool);
        item->OnClick = onClick;
        menu->Add(item);
    }
}

void RefreshTools(TToolList& tools) {
    try {
        tools.Load();
    } catch (const ERegistryException& error) {
        tools.Clear();
        // A damaged store must not keep the program from starting: the user
        // is told, and the program goes on without tools until they are saved.
        Application->ShowException(ERegistryException(
            "外部ﾂｰﾙの設定を読み込めません。\n" + error.Message() + "\n\n外部ﾂｰﾙなしで続けます。"));
    }
}
