/*
 * Lays out printed pages on the printer's canvas, with positions given in inches and converted to
 * dots through the printer's resolution. The global prnobj holds the job state: page size and
 * minimum margins from the printer, margins, body area, the current line, header and footer lines
 * and rules, and the page number line. BeginJob opens the document and resets that state. PrintAt
 * with Y = -1 moves down a line and starts a new page when the body bottom would be passed.
 * NextPage and EndJob both run PageEnd, which draws headers, footers and the page number with
 * automatic paging off and the caller's font restored afterwards.
 */
#include "print/pzprnt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/errors.h"
#include "platform/qtext.h"

std::unique_ptr<TPrintObject> prnobj;

namespace {

// The smallest margin on every side; at 600 dpi it comes to 225 dots.
constexpr float kMinMarginInches = 0.375f;
// Byte caps applied with CutToBytes to line texts, font names and the font name kept by KeepFont.
constexpr std::size_t kLineTextMax = 240;
constexpr std::size_t kFontNameMax = 80;
constexpr std::size_t kKeptFontNameMax = 30;

plat::TCanvas& Canvas() { return plat::Printer().Canvas(); }

// A resolution of zero or less throws, so no conversion ever divides by zero.
int Resolution(bool vertical) {
    const int dpi = vertical ? plat::Printer().YDPI() : plat::Printer().XDPI();
    if (dpi <= 0) throw plat::Error("The printer reports no resolution");
    return dpi;
}

// Dot arithmetic runs in 64 bits; what reaches the canvas is held to 32.
std::int32_t Saturate(std::int64_t dots) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(dots < lo ? lo : dots > hi ? hi : dots);
}

// Nearest integer, halves to the even neighbour; not a number gives 0.
std::int32_t RoundEven(float v) {
    if (std::isnan(v)) return 0;
    const float r = std::nearbyint(v);
    // Values beyond the 32-bit range saturate rather than reach a cast that would overflow;
    // 2147483648 is exactly representable as a float.
    if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (r < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

[[noreturn]] void BadFormat(const std::string& format) {
    throw plat::Error("The page number format \"" + format + "\" is not valid");
}

// printf-like formatting with the page number as the one argument: %d, %u and %x with an optional
// argument index, left-justification, width and precision, and %%. Anything else is refused rather
// than handed to the C library, which would read arguments that are not there.
std::string FormatPageNo(const std::string& format, std::int32_t n) {
    std::string out;
    int nextArg = 0;
    std::size_t i = 0;
    const auto peek = [&] { return i < format.size() ? format[i] : '\0'; };
    // Returns -1 when no digits follow; any value over 1000 refuses the whole format, which keeps
    // widths and precisions small.
    const auto number = [&] {
        int v = -1;
        while (peek() >= '0' && peek() <= '9') {
            v = (v < 0 ? 0 : v) * 10 + (format[i++] - '0');
            if (v > 1000) BadFormat(format);
        }
        return v;
    };
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        ++i;
        if (peek() == '%') {
            out += format[i++];
            continue;
        }
        // Digits followed by ':' are an argument index, not a width: "%0:5d" is index 0 with width
        // 5, while "%1:d" names an argument that is absent and is refused.
        int width = number();
        int arg = nextArg;
        if (peek() == ':') {
            ++i;
            arg = width < 0 ? 0 : width;
            width = -1;
        }
        // '-' is looked for only when no width has been read yet, so "%-5d" is left-justified and
        // "%5-d" is refused at the type check.
        const bool left = width < 0 && peek() == '-';
        if (left) ++i;
        if (width < 0) width = number();
        int precision = -1;
        if (peek() == '.') {
            ++i;
            precision = std::max(number(), 0);
        }
        // Setting bit 0x20 lowercases the letter, so %D, %U and %X are accepted too; hex digits
        // are always uppercase.
        const char type = static_cast<char>(peek() | 0x20);
        if (arg != 0 || (type != 'd' && type != 'u' && type != 'x')) BadFormat(format);
        ++i;
        // A second conversion without an index asks for argument 1 and is refused, so one format
        // can hold one plain conversion.
        nextArg = arg + 1;
        const auto u = static_cast<std::uint32_t>(n);
        char buf[16];
        // A negative %d prints its magnitude through unsigned subtraction, which also works for
        // the smallest int; 16 bytes hold the 10 digits at most.
        std::snprintf(buf, sizeof buf, type == 'x' ? "%X" : "%u", type == 'd' && n < 0 ? 0u - u : u);
        std::string digits = buf;
        if (precision > static_cast<int>(digits.size()))
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        // The sign goes on after zero padding, so -5 with "%.3d" gives "-005", and the width
        // counts the sign.
        if (type == 'd' && n < 0) digits.insert(0, 1, '-');
        const std::string pad(static_cast<std::size_t>(std::max(width - static_cast<int>(digits.size()), 0)), ' ');
        out += left ? digits + pad : pad + digits;
    }
    return out;
}

// A field set to another value for a while and given its own back afterwards, failures included.
template <class T>
class Override {
public:
    // The old value is saved before the new one is set and is put back by the destructor, so
    // exceptions restore it as well.
    Override(T& field, T value) : field_(field), saved_(field) { field_ = value; }
    ~Override() { field_ = saved_; }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    T& field_;
    T saved_;
};

}  // namespace

// ---- Units ----

std::int32_t InchToDots(float Inches, bool Vertical) {
    // At 600 dpi, 0.375 inch is 225 dots; 1.0/600 inch rounds to 1.
    return RoundEven(Inches * static_cast<float>(Resolution(Vertical)));
}

float DotsToInch(std::int32_t Dots, bool Vertical) {
    return static_cast<float>(static_cast<double>(Dots) / Resolution(Vertical));
}

// Line spacing is the height of "I" in the current canvas font, so it changes with every
// SelectFont.
std::int32_t TPrintObject::LetterHeight() const { return Canvas().TextHeight("I"); }

std::int32_t TPrintObject::LineDots() const { return LetterHeight(); }

float TPrintObject::LineInches() const { return DotsToInchY(LineDots()); }

// ---- Page geometry ----

void TPrintObject::MeasurePage() {
    // Margins are raised to the minimum but never lowered; the right and bottom minimums equal the
    // left and top ones.
    MinLeft = InchToDotsX(kMinMarginInches);
    MinTop = InchToDotsY(kMinMarginInches);
    PageHeightDots = plat::Printer().PageHeight();
    PageWidthDots = plat::Printer().PageWidth();
    PageWidthInches = DotsToInchX(PageWidthDots);
    PageHeightInches = DotsToInchY(PageHeightDots);
    MinRight = MinLeft;
    MinBottom = MinTop;
    TopMargin = std::max(TopMargin, MinTop);
    BottomMargin = std::max(BottomMargin, MinBottom);
    LeftMargin = std::max(LeftMargin, MinLeft);
    RightMargin = std::max(RightMargin, MinRight);
}

void TPrintObject::SetPageMargins(float Top, float Bottom, float Left, float Right) {
    const float minLeft = DotsToInchX(MinLeft), minRight = DotsToInchX(MinRight);
    const float minTop = DotsToInchY(MinTop), minBottom = DotsToInchY(MinBottom);
    // A pair at least as wide as the page goes back to the minimum on both sides: on an 8.5-inch
    // page, Left 5 and Right 4 become 0.375 each. Zero or negative sides also take the minimum.
    if (Left + Right >= PageWidthInches) Left = minLeft, Right = minRight;
    if (Left <= 0) Left = minLeft;
    if (Right <= 0) Right = minRight;
    if (Top + Bottom >= PageHeightInches) Top = minTop, Bottom = minBottom;
    if (Top <= 0) Top = minTop;
    if (Bottom <= 0) Bottom = minBottom;
    TopMargin = std::max(InchToDotsY(Top), MinTop);
    BottomMargin = std::max(InchToDotsY(Bottom), MinBottom);
    LeftMargin = std::max(InchToDotsX(Left), MinLeft);
    RightMargin = std::max(InchToDotsX(Right), MinRight);
}

void TPrintObject::SelectFont(const std::string& Name, std::uint16_t Size, plat::TFontStyles Style) {
    plat::TCanvas& canvas = Canvas();
    canvas.Font.Name = Name;
    canvas.Font.Size = Size;
    canvas.Font.Style = Style;
    // Re-measuring keeps every margin at or above the minimum.
    MeasurePage();
}

void TPrintObject::SetBodyArea(float Top, float Bottom) {
    BodyTop = Top;
    BodyBottom = Bottom;
    // CurrentY starts one line above Top, so the first PrintAt with Y = -1 lands on Top.
    CurrentY = Top - LineInches();
}

void TPrintObject::SetIndent(float Inches) { Indent = Inches; }

// ---- Job and pages ----

void TPrintObject::BeginJob() {
    // The document is opened first; margins then go to the minimum, header and footer texts and
    // rules are cleared, and the page number line is reset to "Page %d", right-aligned at 10
    // inches in Arial 12 bold.
    plat::Printer().BeginDoc();
    AutoPaging = true;
    MeasurePage();
    PageNoFormat.clear();
    PageNo = 0;
    SetPageMargins(DotsToInchY(MinTop), DotsToInchY(MinBottom), DotsToInchX(MinLeft), DotsToInchX(MinRight));
    for (TPrintLine& line : HeaderLines) line.Text.clear();
    for (TPrintLine& line : FooterLines) line.Text.clear();
    for (TPrintRule* rule : {&HeaderRule, &FooterRule}) {
        rule->Draw = false;
        rule->Shade = 0;
    }
    SetPageNoLine(10.0f, "Page %d", 2, "arial", 12, plat::fsBold);
    Indent = 0;
    CurrentY = 0;
}

void TPrintObject::PageEnd() {
    DrawHeaderLines();
    DrawFooterLines();
    // DrawPageNo increments PageNo before formatting, so the first page ends as page 1.
    DrawPageNo();
}

void TPrintObject::NextPage() {
    // The finished page gets its headers and footers before NewPage; CurrentY then starts one line
    // above BodyTop again.
    PageEnd();
    CurrentY = BodyTop - LineInches();
    plat::Printer().NewPage();
}

void TPrintObject::EndJob() {
    // A failing last page must not leave the document open, or no later job could start.
    try {
        PageEnd();
    } catch (...) {
        plat::Printer().EndDoc();
        throw;
    }
    plat::Printer().EndDoc();
}

// ---- Text ----

void TPrintObject::PrintAt(float X, float Y, const std::string& Text) {
    // X above -0.01 is a position; anything lower means the left margin. At 600 dpi, X = 0.2 is
    // 120 dots, inside the 225-dot minimum, so it becomes 345.
    std::int64_t x = static_cast<double>(X) > -0.01 ? InchToDotsX(X) : LeftMargin;
    // A position inside the minimum margin counts from the margin.
    if (x < MinLeft) x += MinLeft;
    if (Indent > 0) x += InchToDotsX(Indent);
    std::int64_t y = 0;
    // Y at or above 0 places the text there; -1 moves to the next line, paging first when
    // automatic paging is on; -2 stays on the current line; any other negative Y prints at dot 0.
    if (static_cast<double>(Y) > -0.01) {
        y = PlacedY(Y);
        CurrentY = Y;
    } else if (Y == -1) {
        if (AutoPaging && CurrentY + LineInches() > BodyBottom) NextPage();
        // LineFeed calls PrintAt with a non-negative Y, so it never comes back to this branch.
        LineFeed();
        y = InchToDotsY(CurrentY);
    } else if (Y == -2) {
        y = InchToDotsY(CurrentY);
    }
    Canvas().TextOut(Saturate(x), Saturate(y), Text);
}

std::int64_t TPrintObject::PlacedY(float Y) const {
    std::int64_t y = InchToDotsY(Y);
    // A position inside the minimum margin counts from the margin; one below the page is pulled up.
    if (y < MinTop) y += MinTop;
    // A Y below the page is pulled up to the bottom minimum margin.
    if (y > PageHeightDots) y = PageHeightDots - MinBottom;
    return y;
}

float TPrintObject::PageNoTop() const {
    // A negative PageNoY puts the top at the page bottom.
    if (static_cast<double>(PageNoY) <= -0.01) return PageHeightInches;
    return DotsToInchY(Saturate(PlacedY(PageNoY)));
}

float TPrintObject::LastLineAbovePageNo() const {
    // The gap keeps rounding to dots from letting the two touch.
    constexpr float gapInches = 1.0f / 16;
    return PageNoTop() - LineInches() - gapInches;
}

void TPrintObject::PrintUnindented(std::int64_t X, float Y, const std::string& Text) {
    // Indent is 0 only for this call and returns even if PrintAt throws.
    Override<float> noIndent(Indent, 0);
    PrintAt(DotsToInchX(Saturate(X)), Y, Text);
}

void TPrintObject::PrintRight(float Y, const std::string& Text) {
    const std::int64_t w = Canvas().TextWidth(Text);
    // With a width of 5100, minimums of 225 and text 600 dots wide, X is 4050; the value goes
    // through inches, so it is rounded on the way back to dots.
    PrintUnindented(std::int64_t{PageWidthDots} - MinLeft - MinRight - w, Y, Text);
}

void TPrintObject::PrintCentred(float Y, const std::string& Text) {
    const std::int64_t w = Canvas().TextWidth(Text);
    // With the same numbers this gives 2550 - 300 = 2250.
    PrintUnindented((std::int64_t{PageWidthDots} - MinRight + MinLeft) / 2 - w / 2, Y, Text);
}

void TPrintObject::LineFeed() {
    CurrentY += LineInches();
    // Printing empty text at the new CurrentY goes through PrintAt's placement for a non-negative
    // Y, so no page is started here.
    PrintAt(0, CurrentY, "");
}

void TPrintObject::LineFeeds(std::uint16_t Count) {
    for (std::uint16_t i = 0; i < Count; ++i) LineFeed();
}

// ---- Header and footer lines, page numbers ----

void TPrintObject::SetFooterLine(std::int32_t Line, float YPos, const std::string& Text,
                                 std::uint16_t Alignment, const std::string& FontName, std::uint16_t Size,
                                 plat::TFontStyles Style) {
    // Line numbers are 1-based; one out of range is ignored.
    if (Line < 1 || Line > static_cast<std::int32_t>(FooterLines.size())) return;
    TPrintLine& line = FooterLines[static_cast<std::size_t>(Line - 1)];
    line.Text = plat::CutToBytes(Text, kLineTextMax);
    line.YPos = YPos;
    line.Alignment = Alignment;
    line.FontName = plat::CutToBytes(FontName, kFontNameMax);
    line.FontSize = Size;
    line.FontStyle = Style;
}

void TPrintObject::SetPageNoLine(float YPos, const std::string& Format, std::uint16_t Alignment,
                                 const std::string& FontName, std::uint16_t Size, plat::TFontStyles Style) {
    PageNoFormat = plat::CutToBytes(Format, kLineTextMax);
    PageNoY = YPos;
    PageNoAlign = Alignment;
    PageNoFont = plat::CutToBytes(FontName, kFontNameMax);
    PageNoSize = Size;
    PageNoStyle = Style;
}

void TPrintObject::KeepFont() {
    const plat::TFont& font = Canvas().Font;
    KeptFontName = plat::CutToBytes(font.Name, kKeptFontNameMax);
    KeptFontSize = font.Size;
    KeptFontStyle = font.Style;
}

void TPrintObject::RestoreFont() {
    // The kept size is cast back to 16 bits for SelectFont.
    SelectFont(KeptFontName, static_cast<std::uint16_t>(KeptFontSize), KeptFontStyle);
}

void TPrintObject::PrintAligned(std::int32_t Alignment, float Y, const std::string& Text) {
    // 0 goes through PrintAt, so Indent applies; 1 and 2 are printed unindented; any other value
    // prints nothing.
    switch (Alignment) {
        case 0: PrintAt(DotsToInchX(LeftMargin), Y, Text); break;
        case 1: PrintCentred(Y, Text); break;
        case 2: PrintRight(Y, Text); break;
        default: break;
    }
}

void TPrintObject::DrawLine(const TPrintLine& Line) {
    // An empty line is skipped without changing the font.
    if (Line.Text.empty()) return;
    SelectFont(Line.FontName, static_cast<std::uint16_t>(Line.FontSize), Line.FontStyle);
    PrintAligned(Line.Alignment, Line.YPos, Line.Text);
}

void TPrintObject::DrawRule(const TPrintRule& Rule) {
    if (!Rule.Draw) return;
    // A shade above 0 fills the box; otherwise it is drawn with a white brush.
    if (Rule.Shade > 0)
        ShadeBox(Rule.Left, Rule.Top, Rule.Right, Rule.Bottom, Rule.PenWidth, Rule.Shade);
    else
        OutlineBox(Rule.Left, Rule.Top, Rule.Right, Rule.Bottom, Rule.PenWidth);
}

// Automatic paging is off while the page-end pass draws, so that none of its lines starts a page.
void TPrintObject::DrawHeaderLines() {
    KeepFont();
    // The header rule is drawn before the lines, while the footer rule is drawn after them.
    Override<bool> pagingOff(AutoPaging, false);
    DrawRule(HeaderRule);
    for (const TPrintLine& line : HeaderLines) {
        DrawLine(line);
        RestoreFont();
    }
}

void TPrintObject::DrawFooterLines() {
    KeepFont();
    Override<bool> pagingOff(AutoPaging, false);
    for (const TPrintLine& line : FooterLines) {
        DrawLine(line);
        RestoreFont();
    }
    DrawRule(FooterRule);
}

void TPrintObject::DrawPageNo() {
    // The number advances even when the format is empty, in which case an empty text is printed.
    ++PageNo;
    const std::string text = FormatPageNo(PageNoFormat, PageNo);
    KeepFont();
    SelectFont(PageNoFont, PageNoSize, PageNoStyle);
    {
        Override<bool> pagingOff(AutoPaging, false);
        PrintAligned(PageNoAlign, PageNoY, text);
    }
    RestoreFont();
}

// ---- Boxes ----

void TPrintObject::RectDots(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom,
                            std::uint16_t PenWidth, std::uint16_t Shade) {
    plat::TCanvas& canvas = Canvas();
    canvas.Pen.Width = PenWidth;
    // Only the low 8 bits are used, set equally on all three channels: 255 is white, 0 black.
    const plat::TColor grey = Shade & 0xFF;
    canvas.Brush.Color = grey << 16 | grey << 8 | grey;
    canvas.Rectangle(Left, Top, Right, Bottom);
}

void TPrintObject::OutlineBox(float Left, float Top, float Right, float Bottom, std::uint16_t PenWidth) {
    const std::int64_t top = InchToDotsY(Top), left = InchToDotsX(Left);
    // An outlined box's left and top stay at the minimum when inside it; otherwise the top, like
    // the bottom, is moved up by MinTop, and the right is not moved. At 600 dpi, Top 1 inch gives
    // 600 - 225 = 375.
    RectDots(left < MinLeft ? MinLeft : Saturate(left), top < MinTop ? MinTop : Saturate(top - MinTop),
             InchToDotsX(Right), Saturate(std::int64_t{InchToDotsY(Bottom)} - MinTop), PenWidth, 255);
}

void TPrintObject::ShadeBox(float Left, float Top, float Right, float Bottom, std::uint16_t PenWidth,
                            std::uint16_t Shade) {
    // A left edge at or inside the minimum margin stays on it, as an outlined box's does.
    const std::int64_t left = InchToDotsX(Left);
    // The shaded box moves left and right by MinLeft and top and bottom by MinTop; only the left
    // edge is held at the minimum.
    RectDots(left <= MinLeft ? MinLeft : Saturate(left - MinLeft),
             Saturate(std::int64_t{InchToDotsY(Top)} - MinTop),
             Saturate(std::int64_t{InchToDotsX(Right)} - MinLeft),
             Saturate(std::int64_t{InchToDotsY(Bottom)} - MinTop), PenWidth, Shade);
}
