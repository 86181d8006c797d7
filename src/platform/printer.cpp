#include "platform/printer.h"

#include <cups/cups.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <algorithm>

#include "platform/errors.h"
#include "platform/qtext.h"

namespace plat {

namespace {

QColor toQColor(TColor c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Position of name in the list, -1 when absent.
int indexOf(const std::vector<std::string>& names, const std::string& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// A queue's options as CUPS gives them: the server's defaults with the user's own on top.
class QueueOptions {
public:
    // `name` as the platform lists it: the queue, or the queue, "/" and an instance.
    explicit QueueOptions(const std::string& name) {
        const std::size_t slash = name.find('/');
        const std::string queue = name.substr(0, slash);
        const std::string instance = slash == std::string::npos ? "" : name.substr(slash + 1);
        dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    }
    ~QueueOptions() { cupsFreeDests(dest_ ? 1 : 0, dest_); }
    QueueOptions(const QueueOptions&) = delete;
    QueueOptions& operator=(const QueueOptions&) = delete;

    // Empty when the option is not set or CUPS does not know the queue.
    std::string operator[](const char* option) const {
        const char* value = dest_ ? cupsGetOption(option, dest_->num_options, dest_->options) : nullptr;
        return value ? value : "";
    }

private:
    cups_dest_t* dest_ = nullptr;
};

bool QueueLandscape(const std::string& name) {
    const QueueOptions options(name);
    const std::string requested = options["orientation-requested"];
    return requested == "4" || requested == "5" || options["landscape"] == "true";
}

// What Qt's printer dialog changes on the printer before it is answered: picking another queue in it
// switches the printer at once, and with it the paper, duplex and colour; picking a file, the output.
class DialogTouched {
public:
    explicit DialogTouched(const QPrinter& p)
        : format_(p.outputFormat()), name_(p.printerName()), file_(p.outputFileName()), layout_(p.pageLayout()),
          duplex_(p.duplex()), colour_(p.colorMode()) {}

    void restore(QPrinter& p) const {
        if (p.outputFormat() != format_) p.setOutputFormat(format_);
        // A name given to a printer that writes a file would turn it back to a queue.
        if (format_ == QPrinter::NativeFormat && p.printerName() != name_) p.setPrinterName(name_);
        if (p.outputFileName() != file_) p.setOutputFileName(file_);
        p.setPageLayout(layout_);
        if (p.duplex() != duplex_) p.setDuplex(duplex_);
        if (p.colorMode() != colour_) p.setColorMode(colour_);
    }

private:
    QPrinter::OutputFormat format_;
    QString name_;
    QString file_;
    QPageLayout layout_;
    QPrinter::DuplexMode duplex_;
    QPrinter::ColorMode colour_;
};

}  // namespace

// ---- Canvas ----

QFont TCanvas::qfont() const { return MakeFont(Font.Name, Font.Size, Font.Style); }

void TCanvas::TextOut(int x, int y, const std::string& text) {
    QPainter& p = printer_.painter();
    const QFont f = qfont();
    // Measured against the printer, as TextWidth and TextHeight are, so that positions agree.
    const QFontMetrics fm(f, &printer_.device());
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QPoint(x, y + fm.ascent()), toQ(text));
    PrintRecord r;
    r.kind = PrintRecord::Text;
    r.x = x;
    r.y = y;
    r.text = text;
    r.font = Font;
    printer_.record(std::move(r));
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(qfont(), &printer_.device()).horizontalAdvance(toQ(text));
}

int TCanvas::TextHeight(const std::string&) const {
    return QFontMetrics(qfont(), &printer_.device()).height();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    QPainter& p = printer_.painter();
    p.setPen(QPen(Qt::black, Pen.Width));
    p.setBrush(toQColor(Brush.Color));
    p.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized());
    PrintRecord r;
    r.kind = PrintRecord::Rectangle;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    r.penWidth = Pen.Width;
    r.brushColor = Brush.Color;
    printer_.record(std::move(r));
}

// ---- Printer list and selection ----

TPrinter::TPrinter() { UseSystemPrinters(); }

TPrinter::~TPrinter() { Release(); }

void TPrinter::Release() {
    painter_.reset();
    printer_.reset();
}

std::vector<std::string> TPrinter::Printers() const {
    if (testMode_) return testNames_;
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(fromQ(n));
    return names;
}

int TPrinter::PrinterIndex() const { return name_.empty() ? -1 : indexOf(Printers(), name_); }

void TPrinter::SetPrinterIndex(int index) {
    const std::vector<std::string> names = Printers();
    if (index < 0 || index >= static_cast<int>(names.size()))
        throw Error("Printer index " + std::to_string(index) + " out of range (" +
                    std::to_string(names.size()) + " printers)");
    Choose(names[static_cast<std::size_t>(index)]);
}

void TPrinter::SelectByName(const std::string& name) {
    if (indexOf(Printers(), name) < 0) throw Error("Printer \"" + name + "\" does not exist");
    Choose(name);
}

bool TPrinter::Choose(const std::string& name) {
    if (Printing()) throw Error("The printer cannot be changed while a document is printing");
    name_ = name;
    const bool installed = indexOf(Printers(), name) >= 0;
    if (installed && !testMode_ && printer_) useQueue();
    return installed;
}

// Qt keeps the paper of the printer chosen before, which the new one may not even have.
void TPrinter::useQueue() {
    printer_->setPrinterName(toQ(name_));
    if (const auto kept = setUp_.find(name_); kept != setUp_.end()) {
        printer_->setPageLayout(kept->second);
        return;
    }
    const QPageSize paper = QPrinterInfo::printerInfo(toQ(name_)).defaultPageSize();
    if (paper.isValid()) printer_->setPageSize(paper);
    printer_->setPageOrientation(QueueLandscape(name_) ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// Qt would print on the printer chosen before instead.
QPrinter& TPrinter::installedDevice() const {
    QPrinter& p = device();
    if (indexOf(Printers(), name_) < 0) throw Error("The printer \"" + name_ + "\" is not installed");
    return p;
}

QPrinter& TPrinter::device() const {
    if (!printer_) throw Error("The printer object is no longer available");
    if (name_.empty()) throw Error("No printer is installed");
    return *printer_;
}

QPainter& TPrinter::painter() const {
    if (!painter_) throw Error("The printer has no document open");
    return *painter_;
}

bool TPrinter::CanPrint() const {
    QPrinter& p = installedDevice();
    if (testMode_) return !testStopped_;
    // The set-up dialog can redirect the output into a file, which needs no printer.
    if (p.outputFormat() == QPrinter::PdfFormat) return true;
    const QPrinterInfo info = QPrinterInfo::printerInfo(p.printerName());
    if (info.isNull()) throw Error("The printer \"" + fromQ(p.printerName()) + "\" cannot be queried");
    return info.state() != QPrinter::Error && info.state() != QPrinter::Aborted &&
           QueueOptions(fromQ(p.printerName()))["printer-is-accepting-jobs"] != "false";
}

bool TPrinter::SetupDialog() {
    if (Printing()) throw Error("The printer cannot be set up while a document is printing");
    const DialogTouched before(device());
    QPrintDialog dialog(&device(), QApplication::activeWindow());
    // The dialog only chooses and sets up the printer: nothing prints when it closes.
    dialog.setWindowTitle("Printer Setup");
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText("OK");
    if (dialog.exec() != QDialog::Accepted) {
        before.restore(*printer_);
        return false;
    }
    // The operator may have picked another printer in the dialog.
    if (!testMode_) {
        const std::string chosen = fromQ(printer_->printerName());
        if (indexOf(Printers(), chosen) >= 0) name_ = chosen;
        setUp_[chosen] = printer_->pageLayout();
    }
    return true;
}

bool TPrinter::Landscape() const { return device().pageLayout().orientation() == QPageLayout::Landscape; }

void TPrinter::SetLandscape(bool landscape) {
    device().setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// ---- Document ----

void TPrinter::BeginDoc() {
    if (Printing()) throw Error("The printer is already printing a document");
    QPrinter& target = installedDevice();
    auto p = std::make_unique<QPainter>();
    const bool testRefuses = testMode_ && (testCannotStart_ || testPdfPath_.empty());
    if (testRefuses || !p->begin(&target))
        throw Error("The printer \"" + name_ + "\" could not start a document");
    painter_ = std::move(p);
    page_ = 1;
    record(PrintRecord::BeginDoc);
}

void TPrinter::EndDoc() {
    const bool toQueue = Printing() && !testMode_ && printer_->outputFormat() == QPrinter::NativeFormat &&
                         printer_->outputFileName().isEmpty();
    const bool ended = painter().end();
    painter_.reset();
    record(PrintRecord::EndDoc);
    page_ = 0;
    if (!ended) throw Error("The printer \"" + name_ + "\" could not finish the document");
    // Qt's print engine hands the document to CUPS as it ends and drops CUPS's answer, which
    // stays behind as this thread's last CUPS status.
    if (toQueue && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw PrintRefused("The printer \"" + fromQ(printer_->printerName()) + "\" refused the job: " +
                           cupsLastErrorString());
}

void TPrinter::NewPage() {
    painter();
    if (!printer_->newPage()) throw Error("The printer \"" + name_ + "\" could not start a new page");
    ++page_;
    record(PrintRecord::NewPage);
}

int TPrinter::PageWidth() const { return device().width(); }
int TPrinter::PageHeight() const { return device().height(); }
int TPrinter::XDPI() const { return device().logicalDpiX(); }
int TPrinter::YDPI() const { return device().logicalDpiY(); }

// ---- Targets and recording ----

void TPrinter::makePrinter() {
    painter_.reset();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    canvas_.Font = {};
    canvas_.Pen = {};
    canvas_.Brush = {};
    if (testMode_) {
        // An empty file name would turn the printer back into the machine's default printer.
        printer_->setOutputFormat(QPrinter::PdfFormat);
        if (!testPdfPath_.empty()) printer_->setOutputFileName(toQ(testPdfPath_));
        printer_->setResolution(kTestResolution);
        printer_->setPageSize(QPageSize(QPageSize::Letter));
        printer_->setFullPage(true);
    } else if (!name_.empty()) {
        useQueue();
    }
}

void TPrinter::UseTestPrinters(const std::vector<std::string>& names, const std::string& pdfPath) {
    testMode_ = true;
    testNames_ = names;
    testPdfPath_ = pdfPath;
    testStopped_ = false;
    testCannotStart_ = false;
    recording_ = false;
    records_.clear();
    setUp_.clear();
    name_ = names.empty() ? std::string() : names.front();
    makePrinter();
}

void TPrinter::SetTestPaper(TestPaper paper, double edgeInches) {
    QPrinter& p = device();
    p.setPageSize(QPageSize(paper == TestPaper::A4 ? QPageSize::A4 : QPageSize::Letter));
    p.setFullPage(edgeInches <= 0);
    const QMarginsF edge(edgeInches, edgeInches, edgeInches, edgeInches);
    p.setPageMargins(edgeInches > 0 ? edge : QMarginsF(), QPageLayout::Inch);
}

void TPrinter::UseSystemPrinters() {
    testMode_ = false;
    recording_ = false;
    records_.clear();
    setUp_.clear();
    const std::vector<std::string> names = Printers();
    const std::string platformDefault = fromQ(QPrinterInfo::defaultPrinterName());
    name_ = names.empty() ? std::string() : indexOf(names, platformDefault) >= 0 ? platformDefault : names.front();
    makePrinter();
}

void TPrinter::StartRecording() {
    records_.clear();
    recording_ = true;
}

void TPrinter::record(PrintRecord::Kind step) {
    PrintRecord r;
    r.kind = step;
    record(std::move(r));
}

void TPrinter::record(PrintRecord r) {
    if (!recording_) return;
    r.page = page_;
    records_.push_back(std::move(r));
}

namespace {
// Qt's printing objects must go before the application object does, so the instance only drops them.
TPrinter* instance = nullptr;
}  // namespace

TPrinter& Printer() {
    if (!instance) {
        instance = new TPrinter;
        qAddPostRoutine([] { instance->Release(); });
    }
    return *instance;
}

}  // namespace plat
