// Registry, files and resource-edited copies for the GUI tests.
#include "gui_env.h"

#include <stdexcept>

#include "resource_stream.h"
#include "text.h"
#include "win_handles.h"

// A function-local static, so every caller shares one GuiConfig; main fills it from the command
// line before RUN_ALL_TESTS, and the tests then read the parsed paths and places from it.
GuiConfig& Config() {
    static GuiConfig config;
    return config;
}

std::wstring ToWindowsPath(const std::string& path) {
    std::wstring wide = Utf8ToWide(path);
    // Only a path starting with '/' is rewritten, so an empty string or a path such as C:\x passes
    // through as converted; "/work/a/SETUP.exe" becomes "Z:\work\a\SETUP.exe".
    if (wide.empty() || wide[0] != L'/') return wide;
    for (auto& c : wide)
        if (c == L'/') c = L'\\';
    return L"Z:" + wide;
}

namespace {

const wchar_t kKey[] = L"Software\\KARVOS\\OVAK";

// RegCreateKeyExW opens the key or creates it, so the GameDir helpers also work in a fresh prefix;
// a failure throws rather than letting a test run against an unknown registry state.
UniqueRegKey OpenOvakKey() {
    UniqueRegKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot open HKCU\\Software\\KARVOS\\OVAK");
    return key;
}

}  // namespace

void SetGameDir(const std::wstring& dir) {
    // The size passed counts the terminating null in bytes: L"C:\a\" has 5 characters, so 12 bytes
    // are written.
    UniqueRegKey key = OpenOvakKey();
    ::RegSetValueExW(key.Get(), L"GameDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                     static_cast<DWORD>((dir.size() + 1) * sizeof(wchar_t)));
}

void SetGameDirDword(DWORD value) {
    // Writes GameDir with the REG_DWORD type under the same name, replacing any string stored
    // there.
    UniqueRegKey key = OpenOvakKey();
    ::RegSetValueExW(key.Get(), L"GameDir", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void DeleteGameDir() {
    // The status of the deletion is not checked, so an already absent value leaves the key as it
    // was.
    UniqueRegKey key = OpenOvakKey();
    ::RegDeleteValueW(key.Get(), L"GameDir");
}

namespace {

const wchar_t kReplacementsKey[] = L"Software\\Wine\\Fonts\\Replacements";
const wchar_t kJapaneseFace[] = L"ＭＳ Ｐゴシック";

}  // namespace

void SubstituteJapaneseFace() {
    UniqueRegKey key;
    // When the Replacements key cannot be created or opened, the function returns without error
    // and the tests run with whatever font substitution is already in place.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kReplacementsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(),
                          nullptr) != ERROR_SUCCESS)
        return;
    // sizeof(face) takes the whole array with its null terminator, the byte count REG_SZ needs.
    const wchar_t face[] = L"IPAPGothic";
    ::RegSetValueExW(key.Get(), kJapaneseFace, 0, REG_SZ, reinterpret_cast<const BYTE*>(face), sizeof(face));
}

bool RemoveJapaneseFaceSubstitute() {
    UniqueRegKey key;
    // A missing Replacements key means nothing to remove; any deletion status other than success
    // or an already absent value gives false.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kReplacementsKey, 0, KEY_ALL_ACCESS, key.Put()) != ERROR_SUCCESS)
        return true;  // no replacements at all
    const LSTATUS status = ::RegDeleteValueW(key.Get(), kJapaneseFace);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

namespace {

// dir must end in a backslash, because names and the "*" pattern are appended to it directly;
// read-only files are set to normal first so DeleteFileW is not refused, and every error is
// ignored, so a missing folder is fine.
void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW data;
    UniqueFind find(::FindFirstFileW((dir + L"*").c_str(), &data));
    if (find) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = dir + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + L"\\");
            } else {
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(find.Get(), &data));
    }
    ::RemoveDirectoryW(dir.c_str());
}

}  // namespace

std::wstring ScratchDir(const std::string& name) {
    ::CreateDirectoryW(L"C:\\guitest", nullptr);
    // The earlier run's folder of the same name is removed first so each test starts empty; if
    // anything is left behind, CreateDirectoryW fails and the call throws.
    std::wstring dir = L"C:\\guitest\\" + Utf8ToWide(name) + L"\\";
    RemoveTree(dir);
    if (!::CreateDirectoryW(dir.c_str(), nullptr)) throw std::runtime_error("cannot make the scratch folder");
    return dir;
}

std::vector<std::uint8_t> ReadBytes(const std::wstring& path) {
    UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // A file that cannot be opened gives an empty vector, so callers cannot tell a missing file
    // from an empty one.
    if (!f) return {};
    LARGE_INTEGER size;
    ::GetFileSizeEx(f.Get(), &size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty()) ::ReadFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    // Trims the vector to the bytes ReadFile actually delivered.
    bytes.resize(got);
    return bytes;
}

void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    UniqueFile f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) throw std::runtime_error("cannot write a test file");
    DWORD put = 0;
    ::WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    // The handle is closed before the byte count is checked, so the file is closed whichever way
    // the function ends.
    f.Reset();
    if (put != bytes.size()) throw std::runtime_error("short write of a test file");
}

// Any readable attributes count, so a folder also exists here.
bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// dir needs its trailing backslash; the set returns the names sorted and leaves out "." and "..".
std::set<std::wstring> Listing(const std::wstring& dir) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFind find(::FindFirstFileW((dir + L"*").c_str(), &data));
    if (!find) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.insert(name);
    } while (::FindNextFileW(find.Get(), &data));
    return names;
}

std::vector<std::uint8_t> SetupResource(const std::wstring& name) {
    // Loaded as a data file, so SETUP.exe's code does not run in the driver.
    UniqueModule module(::LoadLibraryExW(Config().setupExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) throw std::runtime_error("cannot load SETUP.exe as data");
    const std::string utf8Name = WideToUtf8(name);
    const bool found = TResourceStream::Exists(module.Get(), utf8Name);
    std::vector<std::uint8_t> bytes;
    if (found) {
        TResourceStream resource(module.Get(), utf8Name);
        // The bytes are copied while the module is loaded; when UniqueModule releases it at the
        // end of the function, the resource memory is gone.
        bytes.assign(resource.Memory(), resource.Memory() + resource.Size());
    }
    if (!found) throw std::runtime_error("SETUP.exe lacks a resource the test edits");
    return bytes;
}

std::wstring SetupVariant(const std::wstring& dir, const std::function<void(std::vector<std::uint8_t>&)>& edit) {
    // The configured SETUP.exe is read again on each call, so every variant starts from unedited
    // bytes.
    std::vector<std::uint8_t> image = ReadBytes(Config().setupExe);
    if (image.empty()) throw std::runtime_error("cannot read SETUP.exe");
    edit(image);
    std::wstring copy = dir + L"SETUP.exe";
    WriteBytes(copy, image);
    return copy;
}
