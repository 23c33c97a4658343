// Parser of the form resources' text format (see form_resource.h).
#include "form_resource.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>

namespace {

// Names already used in a block.
class Seen {
public:
    // Returns false on a repeat without storing it; a linear search is enough for the few names in
    // one block.
    bool Add(const std::string& name) {
        if (Has(name)) return false;
        names_.push_back(name);
        return true;
    }
    bool Has(const std::string& name) const {
        for (const auto& n : names_)
            if (n == name) return true;
        return false;
    }

private:
    std::vector<std::string> names_;
};

// One property value as written: its kind and its text.
struct Value {
    // number is filled only for Integer values; the other kinds leave it at 0.
    enum Kind { Integer, String, Word } kind;
    std::string text;
    int number = 0;
};

// Thrown anywhere inside the parser and turned into EFormResourceError by ParseFormResource.
struct Failure {
    int line;
};

// The first character must be a letter or an underscore, and the rest letters, digits or
// underscores: "Button1" passes, while "1Button" and "" fail. The casts keep UTF-8 bytes out of
// the negative range, where the ctype functions are undefined.
bool IsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Removing \r as well makes the lines of a CRLF file compare equal to those of an LF file; a line
// of blanks only becomes empty.
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Splits on runs of spaces and tabs, so "control  TButton\tOK" gives three words.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t b = s.find_first_not_of(" \t", i);
        if (b == std::string::npos) break;
        std::size_t e = s.find_first_of(" \t", b);
        words.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        i = e == std::string::npos ? s.size() : e;
    }
    return words;
}

// Reads the value written after "=", or fails with the line number.
Value ParseValue(const std::string& text, int line) {
    // The first character picks the kind: a quote starts a string, a minus or a digit starts an
    // integer, and anything else must be an identifier word.
    if (text.empty()) throw Failure{line};
    if (text[0] == '"') {
        std::string out;
        std::size_t i = 1;
        for (; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\') {
                if (++i >= text.size() || (text[i] != '"' && text[i] != '\\')) throw Failure{line};
            }
            out += text[i];
        }
        // For a quoted abc (5 characters) the loop stops at i = 4, the last index, so it passes; a
        // missing closing quote or text after it leaves i elsewhere.
        if (i != text.size() - 1) throw Failure{line};  // unclosed, or text after the quote
        return {Value::String, out};
    }
    if (text[0] == '-' || std::isdigit(static_cast<unsigned char>(text[0]))) {
        std::size_t digits = text[0] == '-' ? 1 : 0;
        // At most six digits after an optional minus keep atoi within int, and a lone "-" fails:
        // "-12" and "999999" pass, while "1234567" and "12a" fail.
        if (digits == text.size() || text.size() - digits > 6) throw Failure{line};
        for (std::size_t i = digits; i < text.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) throw Failure{line};
        return {Value::Integer, text, std::atoi(text.c_str())};
    }
    if (!IsIdentifier(text)) throw Failure{line};
    return {Value::Word, text};
}

[[noreturn]] void Fail(int line) { throw Failure{line}; }

int Int(const Value& v, int line, bool nonNegative = false) {
    if (v.kind != Value::Integer || (nonNegative && v.number < 0)) Fail(line);
    return v.number;
}
const std::string& Text(const Value& v, int line) {
    if (v.kind != Value::String) Fail(line);
    return v.text;
}
const std::string& Word(const Value& v, int line) {
    if (v.kind != Value::Word) Fail(line);
    return v.text;
}
// The index of the value's word in `words`, or a failure.
int OneOf(const Value& v, int line, std::initializer_list<const char*> words) {
    int i = 0;
    for (const char* w : words) {
        if (Word(v, line) == w) return i;
        ++i;
    }
    Fail(line);
}

// Sets one property of the window; false when a window has no such property.
bool SetWindowProperty(FormDesc& f, const std::string& name, const Value& v, int line) {
    // Each property also checks the kind of its value, so Width = "5" fails on its line instead of
    // being ignored.
    if (name == "Caption")
        f.caption = Text(v, line);
    else if (name == "Left")
        f.left = Int(v, line);
    else if (name == "Top")
        f.top = Int(v, line);
    else if (name == "Width")
        f.width = Int(v, line, true);
    else if (name == "Height")
        f.height = Int(v, line, true);
    else if (name == "ClientWidth")
        f.clientWidth = Int(v, line, true);
    else if (name == "ClientHeight")
        f.clientHeight = Int(v, line, true);
    else if (name == "BorderStyle")
        f.border = OneOf(v, line, {"Sizeable", "Dialog"}) ? BorderStyle::Dialog : BorderStyle::Sizeable;
    else if (name == "Color")
        OneOf(v, line, {"BtnFace"});  // the system's button-face colour, the only one known
    else if (name == "FontName")
        f.fontName = Text(v, line);
    else if (name == "FontCharset")
        f.fontCharset = OneOf(v, line, {"Default", "ShiftJis"}) ? 128 : 1;
    else if (name == "FontHeight")
        f.fontHeight = Int(v, line);
    else if (name == "OnCreate")
        f.onCreate = Word(v, line);
    else if (name == "OnShow")
        f.onShow = Word(v, line);
    else
        return false;
    return true;
}

// Sets one property of a control; false when a control of its kind has none.
bool SetControlProperty(ControlDesc& c, const std::string& name, const Value& v, int line) {
    // Left, Top, Width, Height and Visible belong to every kind, Caption to all but TImage, and
    // TabOrder and OnClick to TButton only; any other pair returns false, which makes the resource
    // malformed.
    bool button = c.kind == "TButton";
    if (name == "Left")
        c.left = Int(v, line);
    else if (name == "Top")
        c.top = Int(v, line);
    else if (name == "Width")
        c.width = Int(v, line, true);
    else if (name == "Height")
        c.height = Int(v, line, true);
    else if (name == "Visible")
        c.visible = OneOf(v, line, {"false", "true"}) == 1;
    else if (name == "Caption" && c.kind != "TImage")
        c.caption = Text(v, line);
    else if (name == "TabOrder" && button)
        c.tabOrder = Int(v, line, true);
    else if (name == "OnClick" && button)
        c.onClick = Word(v, line);
    else
        return false;
    return true;
}

// Reads a form resource statement by statement, counting lines for errors.
class Parser {
public:
    // Each stored line is trimmed, and its index is its line number minus one: "a\n" gives one
    // line and "a\n\nb" gives three.
    explicit Parser(const std::string& text) {
        std::size_t start = 0;
        while (start < text.size()) {  // a final newline starts no further line
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines_.push_back(Trim(text.substr(start, end - start)));
            start = end + 1;
        }
    }

    // The first statement must be exactly "window" and a class name. Statements then follow until
    // a bare "end", each being either a control block or a window property.
    FormDesc Parse() {
        FormDesc form;
        std::vector<std::string> head = Words(Next());
        if (head.size() != 2 || head[0] != "window" || !IsIdentifier(head[1])) Fail();
        form.className = head[1];
        Seen seen;
        Seen names;
        std::vector<int> tabOrders;
        for (;;) {
            std::string line = Next();
            std::vector<std::string> words = Words(line);
            // Lines are already trimmed, so only "end" on its own closes the block; "end x" has no
            // "=" and fails as a property.
            if (line == "end") break;
            if (!words.empty() && words[0] == "control") {
                if (words.size() != 3 || !IsIdentifier(words[2])) Fail();
                if (words[1] != "TButton" && words[1] != "TLabel" && words[1] != "TImage") Fail();
                // Control names share one set across the form but not with window properties, so a
                // control may carry the name of a property.
                if (!names.Add(words[2])) Fail();
                ControlDesc control;
                control.kind = words[1];
                control.name = words[2];
                // A fresh set for each control lets every control set the same properties once
                // each.
                Seen seenHere;
                for (std::string l = Next(); l != "end"; l = Next())
                    Property(l, seenHere, [&](const std::string& n, const Value& v, int at) {
                        return SetControlProperty(control, n, v, at);
                    });
                // Width and Height are required for each control, while Left and Top default to 0;
                // a missing one is reported at the control's "end" line.
                if (!seenHere.Has("Width") || !seenHere.Has("Height")) Fail();
                // Tab orders must be distinct among the controls that have one.
                if (control.tabOrder >= 0) {
                    for (int t : tabOrders)
                        if (t == control.tabOrder) Fail();
                    tabOrders.push_back(control.tabOrder);
                }
                form.controls.push_back(control);
                continue;
            }
            Property(line, seen,
                     [&](const std::string& n, const Value& v, int at) { return SetWindowProperty(form, n, v, at); });
        }
        // Exactly one of the two size pairs must be given, and in full: Width with Height passes,
        // Width alone fails, and Width with ClientHeight fails because both kinds appear.
        bool outer = seen.Has("Width") || seen.Has("Height");
        bool client = seen.Has("ClientWidth") || seen.Has("ClientHeight");
        bool outerWhole = seen.Has("Width") && seen.Has("Height");
        bool clientWhole = seen.Has("ClientWidth") && seen.Has("ClientHeight");
        if (outer == client || (outer && !outerWhole) || (client && !clientWhole)) Fail();
        // After the closing "end", only blank and comment lines may follow.
        while (at_ < lines_.size()) {
            const std::string& rest = lines_[at_++];
            if (!rest.empty() && rest[0] != '#') Fail();
        }
        return form;
    }

private:
    // The next statement line, skipping blanks and comments; fails at the end.
    std::string Next() {
        while (at_ < lines_.size()) {
            const std::string& line = lines_[at_++];
            if (!line.empty() && line[0] != '#') return line;
        }
        at_ = lines_.size() + 1;  // report the line after the last
        Fail();
    }

    // A "Name = value" line: each name at most once per block, and one the
    // block knows (`set` returns false for others).
    template <typename Setter>
    void Property(const std::string& line, Seen& seen, Setter set) {
        // Splitting at the first "=" lets a string value contain "="; Next has already advanced
        // at_, so `at` is this line's 1-based number.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) Fail();
        std::string name = Trim(line.substr(0, eq));
        int at = static_cast<int>(at_);
        // Because || short-circuits, a repeated name fails before its value is even read.
        if (!seen.Add(name) || !set(name, ParseValue(Trim(line.substr(eq + 1)), at), at)) Fail();
    }

    [[noreturn]] void Fail() { throw Failure{static_cast<int>(at_)}; }

    std::vector<std::string> lines_;
    std::size_t at_ = 0;  // 1-based number of the line last read
};

}  // namespace

// The failure's line number is appended to the malformed-resource text for `resourceName`; a line
// past the last means the text ended inside a block.
FormDesc ParseFormResource(const std::string& text, const std::string& resourceName) {
    try {
        return Parser(text).Parse();
    } catch (const Failure& failure) {
        throw EFormResourceError(FormatText(kit_text::kFormMalformed, resourceName) + " " +
                                 FormatText(kit_text::kFormLine, std::to_string(failure.line)));
    }
}
