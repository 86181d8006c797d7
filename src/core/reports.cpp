#include "core/reports.h"

#include <algorithm>

#include "base/globals.h"
#include "base/utils.h"
#include "core/data.h"
#include "core/warning.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "platform/qtext.h"
#include "print/pzprnt.h"

namespace {

constexpr float ColumnX[4] = {0.0f, 1.5f, 3.5f, 6.5f};
const char* const NotResponding = "Your printer is not responding. Check it and try again.";

void Notice(const std::string& text) {
    warnfrm->msglbl->setText(plat::toQ(text));
    warnfrm->ShowModal();
}

// Organisation centred on line 1, the date right-aligned on line 2, line 3 left empty.
void TitleBlock(TPrintObject& p, const std::string& date) {
    p.BeginJob();
    p.SelectFont("Arial", 12, 0);
    const float top = DotsToInch(p.TopMargin, true);
    const float bottom = DotsToInch(p.BottomMargin, true);
    const float left = DotsToInch(p.LeftMargin, false);
    // Every page's number is drawn after its rows, so the rows stop clear above it.
    p.SetBodyArea(top, std::min(p.PageHeightInches - (top + bottom), p.LastLineAbovePageNo()));
    p.PrintAt(left, top, "");
    p.PrintCentred(-1, cfg.orgname.str());
    p.PrintRight(-1, date);
    p.LineFeed();
}

}  // namespace

void PrintList(plat::Dataset& rows, const std::string& date, const ReportColumns& columns) {
    if (!prnobj) prnobj = std::make_unique<TPrintObject>();
    if (!plat::Printer().CanPrint()) return Notice(NotResponding);
    TPrintObject& p = *prnobj;
    const int shown = rows.recNo();
    TitleBlock(p, date);
    // Each row starts with the next-line rule, so a list longer than the body area goes on to
    // further pages instead of running off the first.
    for (rows.first(); !rows.eof(); rows.next()) {
        const auto texts = columns();
        p.PrintAt(ColumnX[0], -1, texts[0]);
        for (int i = 1; i < 4; ++i) p.PrintAt(ColumnX[i], -2, texts[std::size_t(i)]);
    }
    try {
        p.EndJob();
    } catch (const plat::PrintRefused&) {
        // Nothing was printed: the list stays where it was, as when the printer cannot print.
        if (shown > 0) rows.moveTo(shown - 1);
        Notice(NotResponding);
    }
}

void PrintSessionCheckins() {
    if (dm->checkins.recordCount() < 1) return Notice("No checkins to print!");
    PrintList(dm->checkins, dm->sessdate->asString(), [] {
        return std::array<std::string, 4>{dm->checkinscallsign->asString(), dm->checkinsname->asString(),
                                          dm->checkinslocation->asString(), dm->checkinsmember->asString()};
    });
}

void PrintMemberList() {
    const plat::DateTime today = plat::Now();
    const std::string date = IntToText(today.month) + "/" + IntToText(today.day) + "/" + IntToText(today.year);
    PrintList(dm->members, date, [] {
        return std::array<std::string, 4>{dm->memberscallsign->asString(), dm->membersName->asString(),
                                          dm->memberslocation->asString(), dm->memberscurrent->asString()};
    });
}
