// MessageDlg over the system message box.
#include "dialogs.h"

#include "component.h"
#include "exceptions.h"
#include "message_box.h"

int MessageDlg(const std::string& text, TMsgDlgType, std::initializer_list<TMsgDlgBtn>, int) {
    ShowMessageBox(text, kit_text::kInformationCaption, MB_OK | MB_ICONINFORMATION);
    return mrOk;
}
