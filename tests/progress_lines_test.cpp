// The packer's progress lines against a clock the test moves: nothing in
// the first second, then a line per step that only grows and ends whole;
// and the paths they name, shortened between characters.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "progress_lines.h"

namespace {

using Clock = packer::ProgressLines::Clock;
using std::chrono::milliseconds;

// One thing done to the lines: move the clock ('t', ms in value), begin a
// step ('b', label), report a share ('s') or bytes ('n'), end ('e'), break ('x').
struct Act {
    // The meaning of value depends on op: milliseconds for 't', a share for 's', a byte count for
    // 'n'. label is used only by 'b'.
    char op;
    double value = 0;
    std::string label = {};
};

// The inner block destroys `lines` before err is read, so anything its destructor writes is part
// of the result. The "open line ends when the lines do" case relies on this.
std::string Play(const std::vector<Act>& acts, bool enabled = true) {
    std::ostringstream err;
    Clock::time_point now{};
    {
        // The clock lambda captures `now` by reference, so each 't' act moves the time the lines
        // see. The lines show nothing until one second after they are created.
        packer::ProgressLines lines(err, enabled, std::chrono::seconds(1), [&now] { return now; });
        for (const Act& a : acts) {
            switch (a.op) {
            case 't':
                // The value is cut to whole milliseconds by long before the clock is moved.
                now += milliseconds(long(a.value));
                break;
            case 'b':
                lines.Begin(a.label);
                break;
            case 's':
                lines.Share(a.value);
                break;
            case 'n':
                lines.Bytes(std::uint64_t(a.value));
                break;
            case 'e':
                lines.End();
                break;
            case 'x':
                lines.Break();
                break;
            }
        }
    }
    return err.str();
}

// {'e'} and {'x'} need no helper: aggregate initialisation gives value 0 and an empty label.
Act T(double ms) { return {'t', ms}; }
Act B(const std::string& label) { return {'b', 0, label}; }
Act S(double share) { return {'s', share}; }

// Every redraw starts with \r and a step ends with \n. The one-second wait counts from the lines'
// creation, not the step's: packing A begins at 300 ms and appears at 1100 ms showing 0 s. In the
// lower-share case, 0.5 at 1000 ms shows 50% (1 s). Then 0.4, 0.5 again and 0.45 at 1999 ms show
// nothing, and 0.45 at 2000 ms redraws 50% (2 s).
TEST(ProgressLines, ShowEachStepOnALineOfItsOwn) {
    const struct {
        std::string name;
        std::vector<Act> acts;
        std::string shown;
    } cases[] = {
        {"a command done within its first second shows nothing",
         {B("reading A"), S(0.5), T(400), S(1), {'e'}, B("packing A"), T(500), S(0.9), {'e'}},
         ""},
        {"the step under way shows once a second has passed, and ends at 100%",
         {B("packing A"), S(0.2), T(1000), S(0.25), S(0.3), {'e'}},
         "\rpacking A 25% (1 s)\rpacking A 30% (1 s)\rpacking A 100% (1 s)\n"},
        {"a step begun ends the line before, and shows at once",
         {B("packing A"), T(1500), S(0.5), B("writing B"), T(200), S(1), {'e'}},
         "\rpacking A 50% (1 s)\rpacking A 100% (1 s)\n\rwriting B 0% (0 s)\rwriting B 100% (0 s)\n"},
        {"a step that ended before the second is never shown",
         {B("reading A"), T(300), {'e'}, B("packing A"), T(800), S(0.1), {'e'}},
         "\rpacking A 10% (0 s)\rpacking A 100% (0 s)\n"},
        {"a lower share keeps the shown one; only the seconds move it on",
         {B("A"), T(1000), S(0.5), S(0.4), S(0.5), T(999), S(0.45), T(1), S(0.45), {'e'}},
         "\rA 50% (1 s)\rA 50% (2 s)\rA 100% (2 s)\n"},
        {"shares outside 0 to 1 are held to them",
         {B("A"), T(1000), S(-1), S(7), {'e'}},
         "\rA 0% (1 s)\rA 100% (1 s)\n"},
        {"bytes of an input of unknown size, in megabytes; its end adds none",
         {B("reading -"), T(1000), {'n', 3 << 20}, {'n', 1 << 20}, {'n', 5 << 20}, {'e'}},
         "\rreading - 3 MB (1 s)\rreading - 5 MB (1 s)\n"},
        {"a break ends the line as it stands; the step's end adds nothing",
         {B("A"), T(1000), S(0.3), {'x'}, {'e'}, {'x'}},
         "\rA 30% (1 s)\n"},
        {"an open line ends when the lines do", {B("A"), T(1000), S(0.3)}, "\rA 30% (1 s)\n"},
        {"reports outside a step show nothing", {T(2000), S(0.5), {'n', 1 << 20}, {'e'}, {'x'}}, ""},
    };
    // The case name goes into the failure message.
    for (const auto& c : cases) EXPECT_EQ(Play(c.acts), c.shown) << c.name;
}

TEST(ProgressLines, ShowNothingWhenNotEnabled) {
    // Nothing is shown even after five seconds and a share of 1, so a disabled run writes no byte
    // to err.
    EXPECT_EQ(Play({B("packing A"), T(5000), S(0.5), B("writing B"), S(1), {'e'}}, false), "");
}

// The cases shown keep paths to 40 bytes. "/" plus forty a's is 41 bytes and becomes "..." plus 37
// a's. "/long/"+forty+"/OVAK.EXE" is 55 bytes and becomes "..." plus 28 a's plus "/OVAK.EXE". In
// the last case, keeping 37 bytes of the 42 would start one byte into the second character. The
// rest therefore starts at the third, giving 38 bytes.
TEST(ProgressLines, ShortenLongPathsBetweenCharacters) {
    const std::string forty(40, 'a');
    const std::string game = "ゲーム";  // 9 bytes
    const struct {
        std::string path, shown;
    } cases[] = {
        {"OVAK.EXE", "OVAK.EXE"},
        {forty, forty},
        {"/" + forty, "..." + forty.substr(3)},
        {"/long/" + forty + "/OVAK.EXE", "..." + forty.substr(12) + "/OVAK.EXE"},
        // The cut falls inside the second character: the third starts the rest.
        {"/" + game + std::string(32, 'b'), "...ム" + std::string(32, 'b')},
    };
    // Each case's input path goes into the failure message.
    for (const auto& c : cases) EXPECT_EQ(packer::ShortPath(c.path), c.shown) << c.path;
}

}  // namespace
