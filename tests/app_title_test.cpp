// The application title the error boxes carry, from the executable's name.
#include <gtest/gtest.h>

#include "app_title.h"

namespace {

TEST(AppTitle, TitleIsTheFileNameUpToItsFirstDotWithTheRestLowerCased) {
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"C:\\Games\\SETUP.exe", "Setup"},
        {L"SETUP.EXE", "Setup"},
        {L"C:\\a.b\\UPDATE.v2.exe", "Update"},  // dots of the folder do not count
        {L"C:\\x\\setup", "setup"},             // the first letter stays as it is
        {L"Z:/work/MIXED.exe", "Mixed"},
        {L"C:\\x\\ＳＥＴＵＰ.exe", "Ｓｅｔｕｐ"},  // every letter, not only ASCII
        {L"C:\\x\\.exe", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TitleFromExePath(in), out);
}

}  // namespace
