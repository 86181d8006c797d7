#pragma once
// Places lines of text on the pages of the current printer, addressed in inches from the top-left
// corner of the printable area: margins, a current line moving down the page, a body area whose
// bottom starts a new page, header and footer lines, page numbers and boxes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/printer.h"

// One header or footer line.
struct TPrintLine {
    std::string Text;  // at most 240 bytes; empty: the line is not drawn
    float YPos = 0;    // inches, as the Y of PrintAt
    std::int32_t Alignment = 0;  // 0 left, 1 centred, 2 right; anything else draws nothing
    std::string FontName;        // at most 80 bytes
    std::int32_t FontSize = 0;   // points
    plat::TFontStyles FontStyle = 0;
};

// The box drawn with the header or the footer lines.
struct TPrintRule {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;  // inches
    bool Draw = false;
    std::uint16_t Shade = 0;  // 0: outlined with a white inside; else filled with that grey level
    std::uint16_t PenWidth = 0;  // dots
};

// Inches to printer dots at the printer's current resolution; halves go to the even neighbour.
std::int32_t InchToDots(float Inches, bool Vertical);
float DotsToInch(std::int32_t Dots, bool Vertical);

class TPrintObject {
public:
    // Margins and page size in dots.
    std::int32_t TopMargin = 0;
    std::int32_t BottomMargin = 0;
    std::int32_t LeftMargin = 0;
    std::int32_t RightMargin = 0;
    std::int32_t PageWidthDots = 0;
    std::int32_t PageHeightDots = 0;
    float PageHeightInches = 0;
    float PageWidthInches = 0;
    std::int32_t MinLeft = 0;
    std::int32_t MinRight = 0;
    std::int32_t MinTop = 0;
    std::int32_t MinBottom = 0;
    std::int32_t PageNo = 0;  // pages numbered so far in the job
    // Inches.
    float BodyTop = 0;
    float BodyBottom = 0;
    float CurrentY = 0;
    bool AutoPaging = false;
    float Indent = 0;
    // The canvas font saved around each page-end pass.
    std::string KeptFontName;  // at most 30 bytes
    std::int32_t KeptFontSize = 0;
    plat::TFontStyles KeptFontStyle = 0;
    // Lines 1 to 5 at indexes 0 to 4.
    std::array<TPrintLine, 5> HeaderLines;
    std::array<TPrintLine, 5> FooterLines;
    // The page-number line.
    float PageNoY = 0;
    std::string PageNoFormat;  // at most 240 bytes; "%d" stands for the page number
    std::uint16_t PageNoAlign = 0;  // 0 left, 1 centred, 2 right
    std::string PageNoFont;  // at most 80 bytes
    std::uint16_t PageNoSize = 0;
    plat::TFontStyles PageNoStyle = 0;
    TPrintRule HeaderRule;
    TPrintRule FooterRule;

    void BeginJob();
    void EndJob();
    void SelectFont(const std::string& Name, std::uint16_t Size, plat::TFontStyles Style);
    void SetBodyArea(float Top, float Bottom);
    // Y -1 advances to the next line (starting a new page past the body area), Y -2 stays on the
    // current line; X at or below -0.01 means the left margin.
    void PrintAt(float X, float Y, const std::string& Text);
    void PrintRight(float Y, const std::string& Text);
    void PrintCentred(float Y, const std::string& Text);
    void LineFeed();
    void LineFeeds(std::uint16_t Count);
    void NextPage();
    void SetIndent(float Inches);
    void SetPageMargins(float Top, float Bottom, float Left, float Right);
    void MeasurePage();
    // Top of the page number as DrawPageNo places it, in inches; one that follows the current line
    // has no fixed place and counts as the bottom of the page.
    float PageNoTop() const;
    // The lowest line, in inches, that a line of the current font may start on and still end clear
    // above the page number.
    float LastLineAbovePageNo() const;
    std::int32_t LetterHeight() const;
    std::int32_t LineDots() const;
    float LineInches() const;
    static std::int32_t InchToDotsX(float Inches) { return InchToDots(Inches, false); }
    static std::int32_t InchToDotsY(float Inches) { return InchToDots(Inches, true); }
    static float DotsToInchX(std::int32_t Dots) { return DotsToInch(Dots, false); }
    static float DotsToInchY(std::int32_t Dots) { return DotsToInch(Dots, true); }

    // Header and footer lines, page numbers and boxes.
    // Lines other than 1 to 5 are ignored.
    void SetFooterLine(std::int32_t Line, float YPos, const std::string& Text, std::uint16_t Alignment,
                       const std::string& FontName, std::uint16_t Size, plat::TFontStyles Style);
    void SetPageNoLine(float YPos, const std::string& Format, std::uint16_t Alignment,
                       const std::string& FontName, std::uint16_t Size, plat::TFontStyles Style);
    void DrawHeaderLines();
    void DrawFooterLines();
    void DrawPageNo();
    void KeepFont();
    void RestoreFont();
    void OutlineBox(float Left, float Top, float Right, float Bottom, std::uint16_t PenWidth);
    void ShadeBox(float Left, float Top, float Right, float Bottom, std::uint16_t PenWidth,
                  std::uint16_t Shade);
    void RectDots(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom,
                  std::uint16_t PenWidth, std::uint16_t Shade);

private:
    void PageEnd();
    void PrintAligned(std::int32_t Alignment, float Y, const std::string& Text);
    // Dots from the top for a Y in inches.
    std::int64_t PlacedY(float Y) const;
    void PrintUnindented(std::int64_t X, float Y, const std::string& Text);
    void DrawLine(const TPrintLine& Line);
    void DrawRule(const TPrintRule& Rule);
};

// The engine of every print job; the first report to print creates it.
extern std::unique_ptr<TPrintObject> prnobj;
