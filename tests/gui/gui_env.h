// The test's surroundings: where SETUP.exe and its payload are, the screen
// the run expects, a scratch folder per test, the registry value the
// updater reads, and copies of SETUP.exe with edited resources.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct GuiConfig {
    std::wstring setupExe;     // Windows path of SETUP.exe
    std::wstring payload;      // the OVAK.EXE it carries, unpacked
    std::wstring stub;         // SETUP-stub.exe, for patch SETUP.exe files
    std::wstring oldPayload;   // an earlier OVAK.EXE (the sample game's 1.0)
    POINT expectedMain{0, 0};  // where the main window must stand on this screen
    bool haveExpectedMain = false;
    POINT expectedNotice{0, 0};  // where the notice dialog must stand
    bool haveExpectedNotice = false;
};
GuiConfig& Config();

// Converts a Unix path ("/work/...") to its Wine drive Z: form; a Windows
// path is returned unchanged.
std::wstring ToWindowsPath(const std::string& path);

// The value GameDir under HKCU\Software\KARVOS\OVAK: a string, a DWORD, or
// absent.
void SetGameDir(const std::wstring& dir);
void SetGameDirDword(DWORD value);
void DeleteGameDir();

// Wine's stand-in for ＭＳ Ｐゴシック (HKCU\Software\Wine\Fonts\Replacements):
// the IPA proportional gothic, as on the test screens, or none, as in a
// prefix Wine has just made (false when it cannot be removed). Programs
// started afterwards see the change.
void SubstituteJapaneseFace();
bool RemoveJapaneseFaceSubstitute();

// A fresh, empty scratch folder for one test (C:\guitest\NAME\), with a
// trailing backslash.
std::wstring ScratchDir(const std::string& name);

std::vector<std::uint8_t> ReadBytes(const std::wstring& path);  // empty when missing
void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes);
bool FileExists(const std::wstring& path);
// The names of the files and folders in `dir` (with its trailing backslash).
std::set<std::wstring> Listing(const std::wstring& dir);

// Copies SETUP.exe to DIR\SETUP.exe (the name gives the title "Setup")
// with `edit` applied to its bytes (see pe_patch.h). Returns the copy's path.
std::wstring SetupVariant(const std::wstring& dir, const std::function<void(std::vector<std::uint8_t>&)>& edit);
// The bytes of an RT_RCDATA resource of SETUP.exe.
std::vector<std::uint8_t> SetupResource(const std::wstring& name);
