// The main window: centring and the first lookup at creation; banner (the
// update's own lines or the built-in ones) and the missing-directory path
// at show; the update on the start button. A close request that arrives
// while the update runs (Alt+F4 typed ahead, the taskbar) is held until the
// user has been told the outcome, then obeyed.
#include "unit1.h"

#include <iterator>

#include "application.h"
#include "banner_format.h"
#include "banner_rules.h"
#include "dialogs.h"
#include "extract.h"
#include "game_path.h"
#include "install_dir.h"
#include "patch_update.h"
#include "payload_checksum.h"
#include "resource_stream.h"
#include "screen.h"
#include "setup_stub.h"
#include "texts.h"
#include "unit3.h"

TForm1* Form1 = nullptr;
std::string InstallDir;

namespace {

// Where each banner line starts; the fourth stands apart from the third by
// an 80-pixel gap.
constexpr int kBannerLineTops[] = {10, 30, 50, 130};
static_assert(std::size(kBannerLineTops) == std::size(ui_text::kBannerLines));
static_assert(std::size(kBannerLineTops) == payload::kMaxBannerLines);

// The size of the update's own banner text (banner_format.h), with `text`
// pointed at it; 0, with `text` left alone, when it carries none or text the
// banner's rules do not accept (banner_rules.h).
std::size_t OwnBannerText(const char*& text) {
    const HMODULE self = ::GetModuleHandleW(nullptr);
    const std::string name = payload::kBannerResource;
    if (!TResourceStream::Exists(self, name)) return 0;
    const TResourceStream resource(self, name);
    const auto* bytes = reinterpret_cast<const char*>(resource.Memory());  // mapped while the program runs
    const std::size_t size = resource.Size();
    if (!payload::CheckBannerResource(bytes, size).Accepted()) return 0;
    text = bytes;
    return size;
}

BOOL CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

// Whether the system has a Japanese font family of this name.
bool HasJapaneseFamily(HDC dc, const wchar_t* name) {
    LOGFONTW query = {};
    query.lfCharSet = SHIFTJIS_CHARSET;
    ::lstrcpynW(query.lfFaceName, name, LF_FACESIZE);
    bool found = false;
    ::EnumFontFamiliesExW(dc, &query, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The banner's face, one whose widths the packer measures lines with
// (banner_format.h): ＭＳ Ｐゴシック where the system has it, under either
// of its names; else IPAPGothic, where the system has that. Wine with the
// IPA fonts has no ＭＳ Ｐゴシック and, left to itself, stands the
// fixed-pitch IPAGothic in for it, whose kana take a full em: lines the
// packer lets through would run past the banner's edge. With neither, the
// system stands in what it has.
std::string BannerFace(HDC dc) {
    if (HasJapaneseFamily(dc, L"ＭＳ Ｐゴシック") || HasJapaneseFamily(dc, L"MS PGothic") ||
        !HasJapaneseFamily(dc, L"IPAPGothic"))
        return "ＭＳ Ｐゴシック";
    return "IPAPGothic";
}

}  // namespace

TForm1::TForm1(TApplication* owner) : TForm(owner) {
    LoadFromResource(
        setup_stub::kMainFormResource,
        {Field("Image1", Image1), Field("Button1", Button1), Field("Button3", Button3), Field("Button4", Button4)},
        {{"FormCreate", [this](TObject* s) { FormCreate(s); }},
         {"FormShow", [this](TObject* s) { FormShow(s); }},
         {"Button1Click", [this](TObject* s) { Button1Click(s); }},
         {"Button3Click", [this](TObject* s) { Button3Click(s); }},
         {"Button4Click", [this](TObject* s) { Button4Click(s); }}});
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TForm1::FormCloseQuery(TObject*, bool& canClose) {
    if (!updating_) return;
    closeHeld_ = true;
    canClose = false;
}

void TForm1::FormCreate(TObject*) {
    SetLeft(CentredOffset(Screen->Width(), Width()));
    SetTop(CentredOffset(Screen->Height(), Height()));
    InstallDir = ReadInstallDir();
}

void TForm1::FormShow(TObject*) {
    PaintBanner();
    if (InstallDir.empty()) {
        Form3->ShowModal();
        InstallDir = ReadInstallDir();
        if (InstallDir.empty()) Close();
    }
}

void TForm1::PaintBanner() {
    TCanvas* canvas = Image1->Canvas();
    const int h = Image1->Height();
    const int w = Image1->Width();
    canvas->Brush.Style = bsSolid;
    for (int i = 0; i < h; ++i) {
        int b = ((h - i) * 255) / h;
        canvas->Brush.Color = static_cast<TColor>(b) << 16;
        canvas->FillRect(RECT{0, i, w, i + 1});
    }
    canvas->Brush.Style = bsClear;
    canvas->Font.Name = BannerFace(canvas->Handle());
    canvas->Font.Height = 16;
    canvas->Font.Color = clWhite;
    const char* own = nullptr;
    const std::size_t size = OwnBannerText(own);
    const char* line = own;
    for (std::size_t i = 0; i < std::size(kBannerLineTops); ++i) {
        if (!size) line = ui_text::kBannerLines[i];
        // The update's own lines hold no NUL; the built-in ones end with it.
        const char* end = line;
        while (end != own + size && *end != '\n' && *end) ++end;
        canvas->TextOut(10, kBannerLineTops[i], std::string(line, end));
        if (end == own + size) break;  // the last of the update's own lines
        line = end + 1;
    }
}

void TForm1::Button1Click(TObject*) {
    Button1->SetEnabled(false);
    Button4->SetEnabled(false);
    Button3->SetEnabled(false);
    updating_ = true;
    try {
        RunUpdate();
    } catch (...) {
        // The failure box, then the window stays with its buttons disabled;
        // a close request held meanwhile now takes effect.
        updating_ = false;
        ShowCurrentException();
        if (closeHeld_) Close();
        return;
    }
    updating_ = false;
    MessageDlg(ui_text::kUpdateDone, mtInformation, {mbOK}, 0);
    Close();
}

void TForm1::RunUpdate() {
    Application->ProcessMessages();
    // Without a folder that is known and absolute, the target would be a
    // file the user never chose (in the current folder, on a device):
    // refuse rather than write there.
    const std::string target = GameExecutablePath(InstallDir);
    if (target.empty()) throw Exception(ui_text::kNoInstallDir);
    try {
        ExtractPayload(payload::kPayloadResource, target);
    } catch (const EUnknownBuild& e) {
        throw Exception(e.WhatWasFound() == EUnknownBuild::Found::kNoFile ? ui_text::kGameNotFound
                                                                          : ui_text::kUnknownBuild);
    }
}

void TForm1::Button3Click(TObject*) { Close(); }

void TForm1::Button4Click(TObject*) { Form3->ShowModal(); }

bool TForm1::ExtractPayload(std::string resourceName, std::string targetPath) {
    return ::ExtractPayload(std::move(resourceName), std::move(targetPath));
}
