// MessageDlg over the system message box.
#include "kit/dialogs.h"

#include "kit/component.h"
#include "kit/exceptions.h"
#include "kit/message_box.h"

// Every call shows one OK information box with the text and returns mrOk, whatever dialog type,
// buttons or help context are passed.
int MessageDlg(const std::string& text, TMsgDlgType, std::initializer_list<TMsgDlgBtn>, int) {
    ShowMessageBox(text, msg::kInformationCaption, MB_OK | MB_ICONINFORMATION);
    return mrOk;
}
