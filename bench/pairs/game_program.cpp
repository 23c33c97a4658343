// The program of the game-like pairs (bench/make_patch_pairs): a command-line
// tool that leans on the C++ runtime (streams, locales, regular expressions),
// so that building it against another runtime changes much of its code.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <locale>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    std::map<std::string, int> counts;
    std::regex word("[A-Za-z_][A-Za-z0-9_]*");
    for (const auto& a : args) {
        std::ifstream f(a);
        std::stringstream s;
        s << f.rdbuf();
        const std::string text = s.str();
        for (std::sregex_iterator i(text.begin(), text.end(), word), e; i != e; ++i) ++counts[i->str()];
    }
    std::mt19937_64 rng(std::chrono::steady_clock::now().time_since_epoch().count());
    std::wcout.imbue(std::locale(""));
    for (const auto& [k, v] : counts) std::cout << std::setw(20) << k << ' ' << v << ' ' << std::hex << rng() << '\n';
    std::wstringstream ws;
    ws << 1234567.5 << L' ' << std::put_time(std::localtime(nullptr), L"%c");
    std::wcout << ws.str() << std::endl;
}
