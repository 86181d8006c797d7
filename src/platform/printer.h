#pragma once
// The global printer object: the platform's printers, the current one, and a canvas on its pages.
// Positions and sizes are in dots, the printer's device units, from the top-left corner of the
// printable area.
#include <QPageLayout>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/font.h"

class QPainter;
class QPrinter;

namespace plat {

// 0xRRGGBB.
using TColor = std::uint32_t;

struct TFont {
    std::string Name = "Arial";
    int Size = 10;  // points
    TFontStyles Style = 0;
};

struct TPen {
    int Width = 1;  // dots; 0 draws the thinnest line the device has
};

struct TBrush {
    TColor Color = 0xFFFFFF;
};

// One drawing call or document step, as the recording mode keeps it.
struct PrintRecord {
    enum Kind { BeginDoc, NewPage, EndDoc, Text, Rectangle };
    Kind kind = Text;
    int page = 0;  // 1 for the first page of the document
    // Text: top-left corner, the text and the font in force.
    int x = 0, y = 0;
    std::string text;
    TFont font;
    // Rectangle: its corners, the pen width and the brush colour in force.
    int left = 0, top = 0, right = 0, bottom = 0;
    int penWidth = 0;
    TColor brushColor = 0;
};

// The print system did not take a finished document: nothing was printed.
class PrintRefused : public Error {
public:
    using Error::Error;
};

class TPrinter;

// Drawing on the pages of the document being printed. Font, pen and brush are read at each call.
class TCanvas {
public:
    TFont Font;
    TPen Pen;
    TBrush Brush;

    // Draws text with its top-left corner at (x, y) in the current font.
    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    // Height of a line of the current font (ascent and descent), whatever the text.
    int TextHeight(const std::string& text) const;
    // Outlined with the pen, filled with the brush; right and bottom lie just outside the box.
    void Rectangle(int left, int top, int right, int bottom);

private:
    friend class TPrinter;
    explicit TCanvas(TPrinter& printer) : printer_(printer) {}
    QFont qfont() const;
    TPrinter& printer_;
};

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Printer names in the platform's order.
    std::vector<std::string> Printers() const;
    // Position of the chosen printer in Printers(); -1 when there is none or it is not installed.
    int PrinterIndex() const;
    // The chosen printer's name; empty when there is no printer.
    const std::string& PrinterName() const { return name_; }
    // The chosen printer prints on the paper and orientation set up for it in the set-up dialog,
    // or else on its own default ones.
    void SetPrinterIndex(int index);
    // Raises for a name that is no installed printer.
    void SelectByName(const std::string& name);
    // Chooses the printer of that name, even one that is not installed: nothing prints then (CanPrint
    // and BeginDoc raise, naming it) until an installed printer is chosen. Answers whether it is one.
    bool Choose(const std::string& name);

    // False when the current printer reports a stopped or failed state or takes no jobs. Raises
    // when no printer can be queried, or the chosen one is not installed.
    bool CanPrint() const;
    // The platform's printer set-up dialog on the current printer; answers whether it was accepted.
    // Only OK changes the printer: paper and orientation accepted there stay with the printer they
    // were set up for.
    bool SetupDialog();

    bool Landscape() const;
    void SetLandscape(bool landscape);

    void BeginDoc();
    // Raises PrintRefused when the print system does not take the document.
    void EndDoc();
    void NewPage();
    bool Printing() const { return painter_ != nullptr; }

    // Printable area and resolutions of the current printer.
    int PageWidth() const;
    int PageHeight() const;
    int XDPI() const;
    int YDPI() const;

    TCanvas& Canvas() { return canvas_; }

    // Drops the Qt objects while Qt still runs; the object is unusable afterwards.
    void Release();

    // ---- Test seams ----
    // Replaces the platform's printers by `names`, all printing into the PDF file `path` on Letter
    // paper at 600 dpi with the whole sheet printable (5100 x 6600 dots). An empty list means no
    // printer. A test printer never prints anywhere but into that file: with an empty path BeginDoc
    // fails.
    void UseTestPrinters(const std::vector<std::string>& names, const std::string& pdfPath);
    void UsePdfFile(const std::string& path) { UseTestPrinters({"PDF"}, path); }
    // Back to the platform's printers.
    void UseSystemPrinters();
    // The test printers report a stopped state while set.
    void SetTestStopped(bool stopped) { testStopped_ = stopped; }
    // The test printers cannot start a document while set: BeginDoc fails as a real printer's would.
    void SetTestCannotStart(bool cannotStart) { testCannotStart_ = cannotStart; }
    // The test printers' paper, with an unprintable edge of `edgeInches` on every side.
    enum class TestPaper { Letter, A4 };
    void SetTestPaper(TestPaper paper, double edgeInches);
    // While recording, every document step and drawing call is kept; StartRecording clears them.
    void StartRecording();
    void StopRecording() { recording_ = false; }
    const std::vector<PrintRecord>& Records() const { return records_; }

private:
    friend class TCanvas;
    static constexpr int kTestResolution = 600;

    QPrinter& device() const;
    QPainter& painter() const;
    void makePrinter();
    void useQueue();
    QPrinter& installedDevice() const;
    void record(PrintRecord r);
    void record(PrintRecord::Kind step);

    bool testMode_ = false;
    std::vector<std::string> testNames_;
    std::string testPdfPath_;
    bool testStopped_ = false;
    bool testCannotStart_ = false;

    std::string name_;
    // Page layouts accepted in the set-up dialog, by printer name.
    std::map<std::string, QPageLayout> setUp_;
    int page_ = 0;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    TCanvas canvas_{*this};

    bool recording_ = false;
    std::vector<PrintRecord> records_;
};

// The one printer object of the program, created on first use.
TPrinter& Printer();

}  // namespace plat
