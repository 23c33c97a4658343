// The component layer's own texts: the messages of its exceptions and boxes,
// in the wording of the library it stands in for. The application's texts
// are with the application (ui/texts.h). UTF-8; a text with a "%s" is a
// template its one argument fills (FormatText, message_template.h).
#pragma once

#include "message_template.h"

namespace kit_text {
inline constexpr const char* kReadError = "ストリームからの読み込みエラー";
inline constexpr const char* kWriteError = "ストリームへの書き込みエラー";
inline constexpr Template<1> kResNotFound{"%s リソースが見つかりません"};
inline constexpr Template<1> kFCreateError{"ファイル %s を作成できません"};
inline constexpr Template<1> kFOpenError{"ファイル %s を開けません"};
inline constexpr Template<1> kRegInvalidType{"'%s' のデータ型が不正です"};
inline constexpr Template<1> kRegReadFailed{"'%s' の取得に失敗しました"};
inline constexpr const char* kOutOfMemory = "メモリが不足しています";
inline constexpr const char* kInternalError = "内部エラーが発生しました";
inline constexpr const char* kUnknownException = "不明な例外が発生しました";
inline constexpr const char* kTooLong = "文字列またはバッファが長すぎます";
inline constexpr const char* kOutOfRange = "範囲外の位置が指定されました";
inline constexpr const char* kInvalidArgument = "不正な引数が指定されました";
inline constexpr const char* kModalWhileShown = "表示中のウィンドウはモーダルにできません";
inline constexpr const char* kInformationCaption = "情報";
inline constexpr Template<1> kWindowClassFailed{"ウィンドウ クラス %s を登録できません"};
inline constexpr Template<1> kWindowFailed{"ウィンドウ %s を作成できません"};
inline constexpr Template<1> kControlFailed{"コントロール %s を作成できません"};
inline constexpr const char* kFontFailed = "フォントを作成できません";
inline constexpr const char* kBitmapFailed = "ビットマップを作成できません";
inline constexpr const char* kBrushFailed = "ブラシを作成できません";
inline constexpr Template<1> kFormMalformed{"フォーム リソース %s が不正です"};
inline constexpr Template<1> kFormLine{"(%s 行目)"};  // after kFormMalformed: where in the resource
inline constexpr Template<1> kFormName{"(%s)"};       // after kFormMalformed: the field or handler it lacks

}  // namespace kit_text
