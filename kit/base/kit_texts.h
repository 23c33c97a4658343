// The component layer's own texts: the messages of its exceptions and boxes,
// in the wording of the library it stands in for. The application's texts
// are with the application (ui/texts.h). UTF-8; "%s" marks the one argument
// (FormatMessage1).
#pragma once

namespace kit_text {
inline constexpr const char* kReadError = "ストリームからの読み込みエラー";
inline constexpr const char* kWriteError = "ストリームへの書き込みエラー";
inline constexpr const char* kResNotFound = "%s リソースが見つかりません";
inline constexpr const char* kFCreateError = "ファイル %s を作成できません";
inline constexpr const char* kFOpenError = "ファイル %s を開けません";
inline constexpr const char* kRegInvalidType = "'%s' のデータ型が不正です";
inline constexpr const char* kRegReadFailed = "'%s' の取得に失敗しました";
inline constexpr const char* kOutOfMemory = "メモリが不足しています";
inline constexpr const char* kInternalError = "内部エラーが発生しました";
inline constexpr const char* kUnknownException = "不明な例外が発生しました";
inline constexpr const char* kTooLong = "文字列またはバッファが長すぎます";
inline constexpr const char* kOutOfRange = "範囲外の位置が指定されました";
inline constexpr const char* kInvalidArgument = "不正な引数が指定されました";
inline constexpr const char* kModalWhileShown = "表示中のウィンドウはモーダルにできません";
inline constexpr const char* kInformationCaption = "情報";
inline constexpr const char* kWindowClassFailed = "ウィンドウ クラス %s を登録できません";
inline constexpr const char* kWindowFailed = "ウィンドウ %s を作成できません";
inline constexpr const char* kControlFailed = "コントロール %s を作成できません";
inline constexpr const char* kFontFailed = "フォントを作成できません";
inline constexpr const char* kBitmapFailed = "ビットマップを作成できません";
inline constexpr const char* kBrushFailed = "ブラシを作成できません";
inline constexpr const char* kFormMalformed = "フォーム リソース %s が不正です";
inline constexpr const char* kFormLine = "(%s 行目)";  // after kFormMalformed: where in the resource
inline constexpr const char* kFormName = "(%s)";       // after kFormMalformed: the field or handler it lacks

}  // namespace kit_text
