// Forms: building the window from its form resource, binding by name, and
// showing, closing and modal showing.
#include "form.h"

#include <algorithm>
#include <optional>

#include "exceptions.h"
#include "modal_windows.h"
#include "resource_stream.h"
#include "text.h"
#include "window_thunk.h"

namespace {

constexpr int kFirstControlId = 100;  // above IDOK and IDCANCEL, which dialog keys send

// Copies as many bytes as Size reports, so the text need not end in a NUL.
std::string LoadResourceText(const std::string& name) {
    TResourceStream resource(::GetModuleHandleW(nullptr), name);
    return std::string(reinterpret_cast<const char*>(resource.Memory()), resource.Size());
}

// A dialog frame shows no icon in its title bar, so its class carries none.
void RegisterFormClass(const std::wstring& className, bool withIcon) {
    // A class is registered once per name, and a later form of the same class reuses that
    // registration, including whether it has the icon.
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    if (::GetClassInfoExW(instance, className.c_str(), &wc)) return;
    wc.lpfnWndProc = WindowThunk<TForm>;
    wc.hInstance = instance;
    wc.hIcon = withIcon ? ::LoadIconW(instance, L"MAINICON") : nullptr;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className.c_str();
    if (!::RegisterClassExW(&wc)) throw Exception(FormatText(kit_text::kWindowClassFailed, "TForm"));
}

// Controls in creation order: those without a tab stop as written, then the
// tab stops by tab order, so that Tab walks them in that order.
std::vector<const ControlDesc*> CreationOrder(const FormDesc& desc) {
    // Example: controls A(-1), B(2), C(-1), D(0) first give A, C, B; D is then moved in front of
    // B, ending with A, C, D, B.
    std::vector<const ControlDesc*> order;
    for (const auto& c : desc.controls)
        if (c.tabOrder < 0) order.push_back(&c);
    std::size_t firstTab = order.size();
    for (const auto& c : desc.controls) {
        if (c.tabOrder < 0) continue;
        std::size_t at = order.size();  // insertion keeps the few tab stops sorted
        while (at > firstTab && order[at - 1]->tabOrder > c.tabOrder) --at;
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), &c);
    }
    return order;
}

}  // namespace

TForm::TForm(TFormOwner* owner) : owner_(owner) {}

TForm::~TForm() {
    // The window goes first, while the controls its messages reach still exist.
    if (hwnd_) ::DestroyWindow(hwnd_);
}

// Binding happens before the creation event, so OnCreate already sees the control fields and
// handlers set.
void TForm::LoadFromResource(const char* resourceName, const std::vector<FieldBinding>& fields,
                             const std::vector<HandlerBinding>& handlers) {
    FormDesc desc = ParseFormResource(LoadResourceText(resourceName), resourceName);
    Build(desc);
    Bind(desc, resourceName, fields, handlers);
    owner_->Dispatch(OnCreate, this);
}

void TForm::Build(const FormDesc& desc) {
    std::wstring className = Utf8ToWide(desc.className);
    RegisterFormClass(className, desc.border != BorderStyle::Dialog);

    // Dialog borders get a caption, a system menu and a modal frame, and others the full
    // overlapped style; WS_CLIPCHILDREN keeps the form's own painting off its controls.
    DWORD style = WS_CLIPCHILDREN;
    DWORD exStyle = 0;
    if (desc.border == BorderStyle::Dialog) {
        style |= WS_CAPTION | WS_SYSMENU;
        exStyle |= WS_EX_DLGMODALFRAME;
    } else {
        style |= WS_OVERLAPPEDWINDOW;
    }
    int width = desc.width, height = desc.height;
    // A client size is turned into the outer size for this frame style, so the client area ends up
    // exactly that large; the parser lets only one of the two pairs through.
    if (desc.clientWidth || desc.clientHeight) {
        RECT r = {0, 0, desc.clientWidth, desc.clientHeight};
        ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
        width = r.right - r.left;
        height = r.bottom - r.top;
    }
    // Forms made after the main form are owned by it and so stay in front of it; while there is no
    // main form, the window is unowned.
    TForm* mainForm = owner_->MainForm();
    HWND owner = mainForm ? mainForm->Handle() : nullptr;
    hwnd_ = ::CreateWindowExW(exStyle, className.c_str(), Utf8ToWide(desc.caption).c_str(), style, desc.left, desc.top,
                              width, height, owner, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!hwnd_) throw Exception(FormatText(kit_text::kWindowFailed, desc.className));

    // Without FontName the form makes no font, and its controls keep their default one.
    if (!desc.fontName.empty()) {
        font_.Reset(::CreateFontW(desc.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                  static_cast<BYTE>(desc.fontCharset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Utf8ToWide(desc.fontName).c_str()));
        if (!font_) throw Exception(kit_text::kFontFailed);
        ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    }
    // One HFONT serves every control; font_ owns it, so it lives as long as the form.
    HFONT font = static_cast<HFONT>(font_.Get());
    int id = kFirstControlId;
    // Ids run upward from kFirstControlId in creation order.
    for (const ControlDesc* c : CreationOrder(desc)) {
        if (c->kind == "TButton")
            controls_.push_back(std::make_unique<TButton>(*c, hwnd_, id++, font));
        else if (c->kind == "TLabel")
            controls_.push_back(std::make_unique<TLabel>(*c, hwnd_, id++, font));
        else
            controls_.push_back(std::make_unique<TImage>(*c, hwnd_, id++));
    }
}

// Each field must find a control of its name and of the right kind; otherwise the error names the
// field.
void TForm::Bind(const FormDesc& desc, const std::string& resourceName, const std::vector<FieldBinding>& fields,
                 const std::vector<HandlerBinding>& handlers) {
    auto fail = [&](const std::string& what) {
        throw EFormResourceError(FormatText(kit_text::kFormMalformed, resourceName) + " " +
                                 FormatText(kit_text::kFormName, what));
    };
    for (const auto& field : fields) {
        auto it =
            std::find_if(controls_.begin(), controls_.end(), [&](const auto& c) { return c->Name() == field.name; });
        if (it == controls_.end() || !field.assign(it->get())) fail(field.name);
    }
    // An empty name means no handler and an unknown one fails; since fail always throws, the
    // return after it only satisfies the compiler.
    auto handler = [&](const std::string& name) -> TNotifyEvent {
        if (name.empty()) return {};
        for (const auto& h : handlers)
            if (name == h.name) return h.handler;
        fail(name);
        return {};
    };
    OnCreate = handler(desc.onCreate);
    OnShow = handler(desc.onShow);
    // Each button's OnClick comes from the description with the same name, found by a scan of
    // desc.controls.
    for (const auto& control : controls_) {
        auto* button = dynamic_cast<TButton*>(control.get());
        if (!button) continue;
        for (const auto& c : desc.controls)
            if (c.name == button->Name()) button->OnClick = handler(c.onClick);
    }
}

RECT TForm::Bounds() const {
    RECT r;
    ::GetWindowRect(hwnd_, &r);
    return r;
}
int TForm::Left() const { return Bounds().left; }
int TForm::Top() const { return Bounds().top; }
int TForm::Width() const { return Bounds().right - Bounds().left; }
int TForm::Height() const { return Bounds().bottom - Bounds().top; }
// Only the position changes: the current Top is kept, and size, z-order and activation are left
// alone.
void TForm::SetLeft(int left) {
    ::SetWindowPos(hwnd_, nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void TForm::SetTop(int top) {
    ::SetWindowPos(hwnd_, nullptr, Left(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A visible form returns at once, so OnShow never runs twice for one showing; Dispatch shows an
// exception from OnShow, and the form still appears.
void TForm::Show() {
    if (Visible()) return;
    owner_->Dispatch(OnShow, this);
    bool isMain = owner_->MainForm() == this;
    if (isMain && owner_->Terminated()) return;  // closed by its own show event
    // The first showing of the main form follows the show command the
    // program was started with.
    ::ShowWindow(hwnd_, isMain && !shownOnce_ ? SW_SHOWDEFAULT : SW_SHOW);
    ::UpdateWindow(hwnd_);
    // From here on, the main form uses plain SW_SHOW.
    shownOnce_ = true;
}

// The modal case is checked first, so a form shown modally only ends its modal loop, even when it
// is the main form.
void TForm::Close() {
    if (inModalShow_) {
        modalResult_ = mrCancel;
    } else if (owner_->MainForm() == this) {
        owner_->Terminate();
    } else {
        ::ShowWindow(hwnd_, SW_HIDE);
    }
}

TModalResult TForm::ShowModal() {
    // Showing a visible form modally, or one that is already modal, raises kModalWhileShown.
    if (Visible() || inModalShow_) throw Exception(kit_text::kModalWhileShown);
    // Held in an optional so it can be released before hiding, as the comment below requires.
    std::optional<DisabledTaskWindows> disabled(std::in_place, hwnd_);
    inModalShow_ = true;
    // Resetting modalResult_ stops a result left from an earlier modal show from ending this one
    // at once.
    modalResult_ = mrNone;
    Show();
    while (modalResult_ == mrNone && !owner_->Terminated()) owner_->HandleMessage();
    // Enable the others before hiding, so that activation returns to them.
    disabled.reset();
    ::ShowWindow(hwnd_, SW_HIDE);
    inModalShow_ = false;
    // Close sets only mrCancel, and ending the application leaves mrNone, which is also reported
    // as mrCancel.
    return modalResult_ == mrNone ? mrCancel : modalResult_;
}

// Matches by window handle with a linear scan; returns null for a window that is not one of this
// form's controls.
TControl* TForm::FindControl(HWND hwnd) const {
    for (const auto& c : controls_)
        if (c->Handle() == hwnd) return c.get();
    return nullptr;
}

LRESULT TForm::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // For BN_CLICKED, lParam holds the button's window handle; other command notifications are
        // swallowed.
        if (HIWORD(wParam) == BN_CLICKED) {
            auto* button = dynamic_cast<TButton*>(FindControl(reinterpret_cast<HWND>(lParam)));
            // A disabled or hidden button cannot be pressed, whatever message arrives.
            if (button && button->Enabled() && button->Visible()) owner_->Dispatch(button->OnClick, button);
        }
        return 0;
    case WM_CLOSE: {
        // A request from outside: the form may refuse it; the program's own
        // Close calls are not asked.
        bool canClose = true;
        // OnCloseQuery may set canClose to false to keep the form open; otherwise Close decides
        // between ending the modal show, ending the application and hiding.
        if (OnCloseQuery) OnCloseQuery(this, canClose);
        if (canClose) Close();
        return 0;
    }
    case WM_ACTIVATE:
        // On deactivation the focused child is remembered; on activation it gets the focus back,
        // or the first tab stop does when it was destroyed or never set. Returning 0 keeps the
        // default processing from setting the focus itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(hwnd, focus)) focused_ = focus;
        } else {
            HWND target = focused_ && ::IsWindow(focused_) ? focused_ : ::GetNextDlgTabItem(hwnd, nullptr, FALSE);
            if (target && ::IsWindowEnabled(target)) ::SetFocus(target);
        }
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}
