#include "print/pzprnt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>

#include "platform/errors.h"
#include "platform/printer.h"
#include "support/env.h"

using plat::PrintRecord;
using testsupport::TempDir;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The test printer: Letter at 600 dpi, 5100 x 6600 dots, the whole sheet printable.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        prn.UsePdfFile(pdf.string());
        prn.StartRecording();
    }
    void TearDown() override {
        if (prn.Printing()) prn.EndDoc();
        prn.UseSystemPrinters();
    }

    // A job in Arial 12 with margins left as BeginJob sets them.
    void Begin() {
        po.BeginJob();
        po.SelectFont("Arial", 12, 0);
    }

    // Texts drawn, without the empty ones that line advances draw.
    std::vector<PrintRecord> Texts() const {
        std::vector<PrintRecord> out;
        for (const PrintRecord& r : prn.Records())
            if (r.kind == PrintRecord::Text && !r.text.empty()) out.push_back(r);
        return out;
    }
    PrintRecord Drawn(const std::string& text) const {
        for (const PrintRecord& r : Texts())
            if (r.text == text) return r;
        ADD_FAILURE() << "\"" << text << "\" was not drawn";
        return {};
    }
    std::vector<PrintRecord> Records(PrintRecord::Kind kind) const {
        std::vector<PrintRecord> out;
        for (const PrintRecord& r : prn.Records())
            if (r.kind == kind) out.push_back(r);
        return out;
    }
    int Width(const std::string& text, const std::string& font, int size, plat::TFontStyles style) {
        plat::TCanvas& c = prn.Canvas();
        const plat::TFont saved = c.Font;
        c.Font = {font, size, style};
        const int w = c.TextWidth(text);
        c.Font = saved;
        return w;
    }
    // x of a page number right-aligned twice the minimum margin from the right edge.
    int PageNoX(const std::string& text) { return 5100 - 2 * 225 - Width(text, "arial", 12, plat::fsBold); }

    TempDir dir;
    std::filesystem::path pdf = dir.path() / "job.pdf";
    plat::TPrinter& prn = plat::Printer();
    TPrintObject po;
};

}  // namespace

TEST_F(PrintTest, ConvertsInchesInSinglePrecisionWithHalvesToEven) {
    // Each product is an exact half in single precision but not in double.
    const struct {
        float inches;
        std::int32_t dots;
    } cases[] = {
        {0.5f / 600, 0}, {1.5f / 600, 2}, {4.5f / 600, 4}, {5.5f / 600, 6},
        {0.375f, 225}, {-0.375f, -225}, {10.0f, 6000},
        {kNaN, 0}, {1e12f, std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InchToDots(c.inches, false), c.dots) << c.inches;
        EXPECT_EQ(TPrintObject::InchToDotsY(c.inches), c.dots) << c.inches;
    }
    EXPECT_EQ(DotsToInch(225, true), 0.375f);
    EXPECT_EQ(TPrintObject::DotsToInchX(5100), 8.5f);
    // Dot counts beyond 16 bits are not wrapped.
    EXPECT_FLOAT_EQ(DotsToInch(70200, false), 117.0f);
    EXPECT_FLOAT_EQ(DotsToInch(-300, false), -0.5f);
}

TEST_F(PrintTest, BeginJobSetsMinimumMarginsAndResetsOnlyTheJobState) {
    // What a previous job leaves behind.
    po.BodyTop = 1.25f;
    po.BodyBottom = 9.5f;
    po.PageNo = 4;
    po.Indent = 2;
    po.CurrentY = 3;
    po.TopMargin = po.LeftMargin = 900;
    po.HeaderLines[2] = {"Old header", 0.5f, 1, "Courier", 9, plat::fsItalic};
    po.FooterLines[4] = {"Old footer", 9.5f, 2, "Courier", 9, 0};
    po.FooterRule = {1, 2, 3, 4, true, 128, 5};

    po.BeginJob();
    EXPECT_TRUE(prn.Printing());
    for (std::int32_t v : {po.TopMargin, po.BottomMargin, po.LeftMargin, po.RightMargin, po.MinTop,
                           po.MinBottom, po.MinLeft, po.MinRight})
        EXPECT_EQ(v, 225);
    EXPECT_EQ(po.PageWidthDots, 5100);
    EXPECT_EQ(po.PageHeightDots, 6600);
    EXPECT_EQ(po.PageWidthInches, 8.5f);
    EXPECT_EQ(po.PageHeightInches, 11.0f);
    EXPECT_TRUE(po.AutoPaging);
    EXPECT_EQ(po.PageNo, 0);
    EXPECT_EQ(po.Indent, 0);
    EXPECT_EQ(po.CurrentY, 0);
    EXPECT_EQ(po.PageNoY, 10.0f);
    EXPECT_EQ(po.PageNoFormat, "Page %d");
    EXPECT_EQ(po.PageNoAlign, 2);
    EXPECT_EQ(po.PageNoFont, "arial");
    EXPECT_EQ(po.PageNoSize, 12);
    EXPECT_EQ(po.PageNoStyle, plat::fsBold);

    // Texts, Draw and Shade are cleared; the rest of lines and rules, and the body area, stay.
    EXPECT_EQ(po.HeaderLines[2].Text, "");
    EXPECT_EQ(po.HeaderLines[2].FontName, "Courier");
    EXPECT_EQ(po.FooterLines[4].Text, "");
    EXPECT_EQ(po.FooterLines[4].YPos, 9.5f);
    EXPECT_FALSE(po.FooterRule.Draw);
    EXPECT_EQ(po.FooterRule.Shade, 0);
    EXPECT_EQ(po.FooterRule.PenWidth, 5);
    EXPECT_EQ(po.FooterRule.Bottom, 4);
    EXPECT_EQ(po.BodyTop, 1.25f);
    EXPECT_EQ(po.BodyBottom, 9.5f);
}

TEST_F(PrintTest, MarginsThatDoNotFitFallBackToTheMinimum) {
    po.BeginJob();
    const struct {
        float top, bottom, left, right;
        std::int32_t topDots, bottomDots, leftDots, rightDots;
    } cases[] = {
        {1, 1, 5, 5, 600, 600, 225, 225},            // left + right wider than the page
        {6, 5, 1, 2, 225, 225, 600, 1200},           // top + bottom exactly the page height
        {0, -1, 0.5f, 0, 225, 225, 300, 225},        // at or below zero
        {0.1f, 0.2f, 0.3f, 0.25f, 225, 225, 225, 225},  // inside the minimum margin: raised
        {kNaN, 2, kNaN, 1, 225, 1200, 225, 600},     // not a number
    };
    for (const auto& c : cases) {
        po.SetPageMargins(c.top, c.bottom, c.left, c.right);
        EXPECT_EQ(po.TopMargin, c.topDots) << c.top;
        EXPECT_EQ(po.BottomMargin, c.bottomDots) << c.bottom;
        EXPECT_EQ(po.LeftMargin, c.leftDots) << c.left;
        EXPECT_EQ(po.RightMargin, c.rightDots) << c.right;
    }
}

TEST_F(PrintTest, PrintAtPlacesXFromInchesMarginAndIndent) {
    Begin();
    po.SetPageMargins(1, 1, 1, 1);
    const struct {
        float x, indent;
        int dots;
    } cases[] = {
        {0, 0, 225},        // inside the minimum margin: counted from it
        {0.2f, 0, 345},
        {0.5f, 0, 300},
        {-0.01f, 0, 219},   // -0.0099999998 still counts as inches
        {-1, 0, 600},       // the left margin
        {-5, 0, 600},
        {kNaN, 0, 600},
        {1, 0.5f, 900},
        {0, 0.5f, 525},
        {1, -1, 600},       // a negative indent is ignored
        {9, 0, 5400},       // not clipped at the right edge
    };
    for (const auto& c : cases) {
        po.SetIndent(c.indent);
        po.PrintAt(c.x, 1, "x");
        EXPECT_EQ(Texts().back().x, c.dots) << c.x << " indent " << c.indent;
        EXPECT_EQ(Texts().back().y, 600);
    }
}

TEST_F(PrintTest, PrintAtPlacesYAndMovesTheCurrentLine) {
    Begin();
    const struct {
        float y;
        int dots;
        float currentY;
    } cases[] = {
        {0.5f, 300, 0.5f},
        {0.2f, 345, 0.2f},   // inside the top minimum margin: pushed down by it
        {0, 225, 0},
        {12, 6375, 12},      // beyond the page: one bottom minimum margin above its bottom
        {-2, 1200, 2},       // the current line
        {-0.5f, 0, 2},
        {-3, 0, 2},
        {kNaN, 0, 2},
    };
    for (const auto& c : cases) {
        po.CurrentY = 2;
        po.PrintAt(1, c.y, "y");
        EXPECT_EQ(Texts().back().y, c.dots) << c.y;
        EXPECT_EQ(po.CurrentY, c.currentY) << c.y;
    }
}

TEST_F(PrintTest, NextLineStartsAPageOnlyPastTheBodyBottom) {
    Begin();
    const float line = po.LineInches();
    ASSERT_GT(line, 0);
    // The first advance lands exactly on the body bottom: still this page.
    po.SetBodyArea(1, (1 - line) + line);
    po.PrintAt(1, -1, "last on page 1");
    po.PrintAt(1, -1, "first on page 2");
    po.EndJob();

    const PrintRecord a = Drawn("last on page 1"), b = Drawn("first on page 2");
    EXPECT_EQ(a.page, 1);
    EXPECT_EQ(a.y, 600);
    EXPECT_EQ(b.page, 2);
    EXPECT_EQ(b.y, 600);  // the body top
    // The finished page got its number before the new one began, the last page at the end.
    ASSERT_EQ(Records(PrintRecord::NewPage).size(), 1u);
    for (const char* no : {"Page 1", "Page 2"}) {
        const PrintRecord r = Drawn(no);
        EXPECT_EQ(r.page, no == std::string("Page 1") ? 1 : 2);
        EXPECT_EQ(r.y, 6000);
        EXPECT_EQ(r.x, PageNoX(no));
        EXPECT_EQ(r.font.Name, "arial");
        EXPECT_EQ(r.font.Size, 12);
        EXPECT_EQ(r.font.Style, plat::fsBold);
    }
    EXPECT_FALSE(prn.Printing());
}

TEST_F(PrintTest, CurrentLineAndLineFeedNeverStartAPage) {
    Begin();
    po.SetBodyArea(0.375f, 1);
    const float before = po.CurrentY;
    prn.StartRecording();
    po.LineFeeds(0);
    EXPECT_EQ(po.CurrentY, before);
    EXPECT_TRUE(prn.Records().empty());

    po.LineFeeds(100);
    po.PrintAt(1, -2, "below the sheet");
    EXPECT_GT(Drawn("below the sheet").y, 6600);
    EXPECT_EQ(Drawn("below the sheet").page, 1);
    EXPECT_TRUE(Records(PrintRecord::NewPage).empty());
}

TEST_F(PrintTest, RightAndCentredIgnoreTheIndentAndKeepIt) {
    Begin();
    po.SetIndent(0.5f);
    po.PrintRight(3, "Right");
    po.PrintCentred(3, "Centre");
    EXPECT_EQ(po.Indent, 0.5f);
    EXPECT_EQ(Drawn("Right").x, 5100 - 450 - Width("Right", "Arial", 12, 0));
    EXPECT_EQ(Drawn("Centre").x, 2550 - Width("Centre", "Arial", 12, 0) / 2);
    EXPECT_EQ(Drawn("Centre").y, 1800);

    // Wider than the page: it starts at the left margin instead of a wrapped position far right.
    const std::string wide(600, 'W');
    po.PrintRight(4, wide);
    po.PrintCentred(5, wide);
    for (const PrintRecord& r : Texts())
        if (r.text == wide) {
            EXPECT_EQ(r.x, 225);
        }
}

TEST_F(PrintTest, EveryPageOfAJobIsNumberedOnce) {
    Begin();
    po.NextPage();
    po.NextPage();
    po.EndJob();
    std::vector<std::pair<int, std::string>> numbers;
    for (const PrintRecord& r : Texts()) numbers.emplace_back(r.page, r.text);
    EXPECT_EQ(numbers, (std::vector<std::pair<int, std::string>>{{1, "Page 1"}, {2, "Page 2"}, {3, "Page 3"}}));

    // A job without body text has one page, numbered 1.
    prn.StartRecording();
    Begin();
    po.EndJob();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "Page 1");
    EXPECT_TRUE(Records(PrintRecord::NewPage).empty());

    // Landscape Letter is 8.5 inches high: the number stands one minimum margin above the bottom.
    prn.SetLandscape(true);
    prn.StartRecording();
    Begin();
    po.EndJob();
    EXPECT_EQ(Drawn("Page 1").y, 5100 - 225);
    EXPECT_EQ(Drawn("Page 1").x, 6600 - 450 - Width("Page 1", "arial", 12, plat::fsBold));
}

TEST_F(PrintTest, PageNumberAlignmentsAndFormats) {
    const struct {
        const char* format;
        std::uint16_t align;
        const char* text;
        int x;  // -1: centred
    } cases[] = {
        {"No. %d", 0, "No. 1", 600},  // the left margin
        {"%d", 1, "1", -1},
        {"%d%%", 0, "1%", 600},
        {"-%3d-", 0, "-  1-", 600},
        {"%-3d|", 0, "1  |", 600},
        {"%.3d", 0, "001", 600},
        {"%0:d/%0:u", 0, "1/1", 600},
    };
    for (const auto& c : cases) {
        prn.StartRecording();
        Begin();
        po.SetPageMargins(1, 1, 1, 1);
        po.SetPageNoLine(9, c.format, c.align, "Arial", 10, 0);
        po.EndJob();
        ASSERT_EQ(Texts().size(), 1u) << c.format;
        const PrintRecord r = Texts()[0];
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.x, c.x >= 0 ? c.x : 2550 - Width(c.text, "Arial", 10, 0) / 2) << c.format;
        EXPECT_EQ(r.y, 5400);
    }

    // An alignment out of range draws no number, but the page still counts.
    prn.StartRecording();
    Begin();
    po.SetPageNoLine(10, "Page %d", 7, "arial", 12, plat::fsBold);
    po.NextPage();
    po.SetPageNoLine(10, "Page %d", 2, "arial", 12, plat::fsBold);
    po.EndJob();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "Page 2");
    EXPECT_EQ(Texts()[0].page, 2);
}

TEST_F(PrintTest, ABadPageNumberFormatFailsAndStillEndsTheDocument) {
    for (const char* format : {"Page %s", "Page %d of %d", "Page %", "%f", "%1:d", "%*d"}) {
        Begin();
        po.SetPageNoLine(10, format, 2, "arial", 12, 0);
        try {
            po.EndJob();
            ADD_FAILURE() << "no error for " << format;
        } catch (const plat::Error& e) {
            EXPECT_NE(std::string(e.what()).find(format), std::string::npos) << e.what();
        }
        EXPECT_FALSE(prn.Printing()) << format;
    }
}

TEST_F(PrintTest, FooterLinesOnEveryPageAndTheFontKeptAroundThem) {
    Begin();
    po.SetPageMargins(1, 1, 1, 1);
    po.SetFooterLine(1, 9.5f, "Centred footer", 1, "Arial", 10, 0);
    po.SetFooterLine(2, 9, "", 0, "Courier", 8, plat::fsItalic);  // no text: skipped
    po.SetFooterLine(3, 9.75f, "Left footer", 0, "Arial", 8, plat::fsItalic);
    const auto footers = po.FooterLines;
    for (int bad : {0, -1, 6}) po.SetFooterLine(bad, 1, "ignored", 0, "Arial", 10, 0);
    for (std::size_t i = 0; i < footers.size(); ++i) EXPECT_EQ(po.FooterLines[i].Text, footers[i].Text);

    // The body font's name is longer than the kept 30 bytes.
    const std::string longName = "DejaVu Sans Mono With A Long Family Name";
    po.SelectFont(longName, 9, plat::fsItalic);
    po.NextPage();
    EXPECT_EQ(prn.Canvas().Font.Name, longName.substr(0, 30));
    EXPECT_EQ(prn.Canvas().Font.Size, 9);
    EXPECT_EQ(prn.Canvas().Font.Style, plat::fsItalic);
    po.EndJob();

    std::vector<PrintRecord> centred, left;
    for (const PrintRecord& r : Texts()) {
        if (r.text == "Centred footer") centred.push_back(r);
        if (r.text == "Left footer") left.push_back(r);
        EXPECT_NE(r.text, "ignored");
    }
    ASSERT_EQ(centred.size(), 2u);
    ASSERT_EQ(left.size(), 2u);
    for (std::size_t i : {0u, 1u}) {
        const int page = static_cast<int>(i) + 1;
        EXPECT_EQ(centred[i].page, page);
        EXPECT_EQ(centred[i].y, 5700);
        EXPECT_EQ(centred[i].x, 2550 - Width("Centred footer", "Arial", 10, 0) / 2);
        EXPECT_EQ(centred[i].font.Size, 10);
        EXPECT_EQ(left[i].x, 600);
        EXPECT_EQ(left[i].y, 5850);
        EXPECT_EQ(left[i].font.Style, plat::fsItalic);
    }
}

TEST_F(PrintTest, RulesAreDrawnAsOutlinedOrShadedBoxes) {
    Begin();
    po.HeaderRule = {0.2f, 0.2f, 8, 1, true, 0, 3};
    po.FooterRule = {1, 9, 7.5f, 10, true, 128, 2};
    po.SetFooterLine(1, 9.5f, "Footer", 0, "Arial", 10, 0);
    po.HeaderLines[0] = {"Header", 0.5f, 0, "Arial", 10, 0};
    po.NextPage();
    po.FooterRule.Shade = 256;  // only the low 8 bits count: black
    po.FooterRule.Left = 0.375f;
    po.FooterRule.Top = 0.2f;
    po.EndJob();

    const auto boxes = Records(PrintRecord::Rectangle);
    ASSERT_EQ(boxes.size(), 4u);
    // Outlined: left and top inside the minimum margin stay on it; only top and bottom move up.
    const auto& header = boxes[0];
    EXPECT_EQ(std::tie(header.left, header.top, header.right, header.bottom), std::make_tuple(225, 225, 4800, 375));
    EXPECT_EQ(header.brushColor, 0xFFFFFFu);
    EXPECT_EQ(header.penWidth, 3);
    // Shaded: every edge moves up and left by the minimum margins.
    const auto& footer = boxes[1];
    EXPECT_EQ(std::tie(footer.left, footer.top, footer.right, footer.bottom), std::make_tuple(375, 5175, 4275, 5775));
    EXPECT_EQ(footer.brushColor, 0x808080u);
    EXPECT_EQ(footer.penWidth, 2);
    // A left edge on the minimum margin stays there; a top inside it goes above the sheet, unwrapped.
    const auto& black = boxes[3];
    EXPECT_EQ(black.page, 2);
    EXPECT_EQ(std::tie(black.left, black.top), std::make_tuple(225, -105));
    EXPECT_EQ(black.brushColor, 0u);

    // The header rule comes before the header lines, the footer rule after the footer lines.
    std::vector<std::string> order;
    for (const PrintRecord& r : prn.Records())
        if (r.page == 1 && (r.kind == PrintRecord::Rectangle || !r.text.empty()))
            order.push_back(r.kind == PrintRecord::Rectangle ? "box" : r.text);
    EXPECT_EQ(order, (std::vector<std::string>{"box", "Header", "Footer", "box", "Page 1"}));
}

TEST_F(PrintTest, ANextLineInThePageEndPassStartsNoFurtherPage) {
    Begin();
    po.SetBodyArea(1, 2);
    po.CurrentY = 5;  // the page is full
    po.HeaderLines[0] = {"Header next line", -1, 0, "Arial", 10, 0};
    po.SetFooterLine(1, -1, "Footer next line", 0, "Arial", 10, 0);
    po.NextPage();
    EXPECT_EQ(po.PageNo, 1);
    EXPECT_TRUE(po.AutoPaging);
    EXPECT_EQ(Records(PrintRecord::NewPage).size(), 1u);
    EXPECT_EQ(Drawn("Header next line").page, 1);
    EXPECT_EQ(Drawn("Footer next line").page, 1);
}

// The calls a report makes, on a list long enough to run onto a second page.
TEST_F(PrintTest, AReportLayoutPagesThroughTheBodyArea) {
    const auto report = [&](int rows) {
        prn.StartRecording();
        po.BeginJob();
        po.SelectFont("Arial", 12, 0);
        const float top = DotsToInch(po.TopMargin, true), bottom = DotsToInch(po.BottomMargin, true);
        const float left = DotsToInch(po.LeftMargin, false);
        po.SetBodyArea(top, std::min(po.PageHeightInches - (top + bottom), po.LastLineAbovePageNo()));
        po.PrintAt(left, top, "");
        po.PrintCentred(-1, "Riverside Amateur Radio Club");
        po.PrintRight(-1, "3/7/2025");
        po.LineFeed();
        for (int i = 1; i <= rows; ++i) {
            po.PrintAt(0, -1, "W" + std::to_string(i) + "ABC");
            po.PrintAt(1.5f, -2, "Name " + std::to_string(i));
            po.PrintAt(3.5f, -2, "Springfield");
            po.PrintAt(6.5f, -2, i % 2 ? "TRUE" : "FALSE");
        }
        po.EndJob();
        return prn.Records();
    };
    const auto first = report(70);
    const int line = po.LineDots();
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    EXPECT_TRUE(near(Drawn("Riverside Amateur Radio Club").y, 225 + line));
    EXPECT_TRUE(near(Drawn("3/7/2025").y, 225 + 2 * line));
    const PrintRecord row1 = Drawn("W1ABC");
    EXPECT_TRUE(near(row1.y, 225 + 4 * line));
    EXPECT_EQ(row1.x, 225);
    EXPECT_EQ(Drawn("Name 1").x, 900);
    EXPECT_EQ(Drawn("Springfield").x, 2100);
    EXPECT_EQ(Drawn("TRUE").x, 3900);

    // Page 1 fills down to the page number at 10 inches, rows ending clear above it, and the list
    // goes on at the top of page 2.
    int lastOnPage1 = 0, firstOnPage2 = 6600;
    for (const PrintRecord& r : Texts()) {
        if (!r.text.starts_with("W")) continue;
        if (r.page == 1) lastOnPage1 = std::max(lastOnPage1, r.y);
        if (r.page == 2) firstOnPage2 = std::min(firstOnPage2, r.y);
    }
    EXPECT_LT(lastOnPage1 + line, 6000);
    EXPECT_GE(lastOnPage1 + 2 * line, 6000 - line);
    EXPECT_TRUE(near(firstOnPage2, 225));
    EXPECT_EQ(Drawn("Page 1").page, 1);
    EXPECT_EQ(Drawn("Page 2").page, 2);

    // The engine is reused: a second job lays out the same.
    const auto second = report(70);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::tie(first[i].page, first[i].x, first[i].y, first[i].text),
                  std::tie(second[i].page, second[i].x, second[i].y, second[i].text));

    const std::string bytes = testsupport::ReadFile(pdf);
    const std::regex page("/Type\\s*/Page[^s]");
    EXPECT_EQ(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()), 2);
}
