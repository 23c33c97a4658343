// The updater's own texts: its outcomes and the main window's banner. The
// messages of the component layer's exceptions are in kit_texts.h. UTF-8.
#pragma once

namespace ui_text {
inline constexpr const char* kUpdateDone = "アップデート完了しました";
inline constexpr const char* kNoInstallDir = "インストール先フォルダを特定できません";
// A patch-only SETUP.exe and an installed file none of its patches fits, and
// the same with no game executable in the install folder at all. No closing
// "。": the error box adds its period.
inline constexpr const char* kUnknownBuild =
    "インストールされているゲームのバージョンはこのアップデートの対象ではないため、適用できません。"
    "完全版のアップデートを入手してください";
inline constexpr const char* kGameNotFound =
    "インストール先フォルダにゲームの実行ファイルが見つかりません。完全版のアップデートを入手してください";

// The main window's banner, line by line.
inline constexpr const char* kBannerLines[] = {
    "『ペトラミナ』を",
    "お買い求めいただき、まことにありがとうございます。",
    "このプログラムは、Windows Vista に暫定対応するためのパッチです。",
    "[アップデート開始] ボタンで自動的にアップデートを開始します。",
};
}  // namespace ui_text
