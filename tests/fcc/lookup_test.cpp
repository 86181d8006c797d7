/*
 * Tests the license lookup window Tmyhttp together with its service choice Tchoosefrm and its hit
 * list Tresfrm, against a database filled from the Licensees rows. Search types into the call-sign
 * box and clicks Search. A call sign is looked up directly, while a name search first opens the
 * service choice and, for more than one hit, the hit list. Modal windows are answered by actions
 * queued with WhenModal before the search and checked afterwards with ModalActionsDone. The shown
 * record is read from the value labels, and messages and errors are collected by the sink.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QRadioButton>

#include "base/choice.h"
#include "base/globals.h"
#include "core/data.h"
#include "fcc/fcc.h"
#include "fcc/fccres.h"
#include "fcc/licensestore.h"
#include "platform/qtext.h"
#include "support/folders.h"
#include "support/modal.h"

using namespace testsupport;
using plat::fromQ;

namespace {

// Item indexes in both the window's service group and the choice window's group.
constexpr int GMRS = 0, HAM = 1;

// One row for Add. table is GEN for GMRS licensees and HEN for ham ones, as the Use column and
// label show.
struct Licensee {
    const char* table;
    const char* call;
    const char* name;
    const char* licenseid;
    const char* frn;
    const char* status;
    const char* address;
    const char* city;
    const char* state;
};

// In each table, the rows in the order a name search lists them.
const Licensee Licensees[] = {
    {"GEN", "WQAB123", "GABLE, ANN", "L1001", "0001111111", "A", "12 OAK ST", "BOISE", "id"},
    {"GEN", "WQXY555", "O'BRIEN, PAT", "L1002", "0002222222", "A", "", "NAMPA", "ID"},
    {"GEN", "WQSM001", "SMITH, JOHN", "L1003", "0003333333", "E", "", "RENO", "NV"},
    {"GEN", "WQSM002", "SMIRTH, JANE", "L1004", "0004444444", "A", "", "OGDEN", "UT"},
    {"GEN", "WQSM003", "SMITHERS, AL", "L1005", "0005555555", "A", "", "EUGENE", "OR"},
    {"GEN", "WRAB100", "A_B RADIO CLUB", "L1006", "", "A", "", "", ""},
    {"GEN", "WRAB200", "AXB RADIO CLUB", "L1007", "", "A", "", "", ""},
    {"GEN", "WRPC100", "FULL% CLUB", "L1008", "", "A", "", "", ""},
    {"GEN", "WRPC200", "FULLY CLUB", "L1009", "", "A", "", "", ""},
    {"HEN", "K1ABC", "KAY, ABE", "H2001", "0009999999", "E", "1 ELM AVE", "TACOMA", "WA"},
    {"HEN", "N7SMI", "SMITH, HAM", "H2002", "0008888888", "A", "", "SPOKANE", "WA"},
};

// Builds an SQL text literal, doubling each single quote: O'BRIEN, PAT becomes 'O''BRIEN, PAT'.
std::string Quoted(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("''") : std::string(1, c);
    return r + "'";
}

std::string Text(const QLabel* l) { return fromQ(l->text()); }

class LookupTest : public ::testing::Test {
protected:
    // The windows are created and published in the shared pointers before Show. Both flags are
    // reset, so each test starts from a call-sign search in ham.
    void SetUp() override {
        d.DataModuleCreate();
        licstore = d.licenseStore();
        for (const Licensee& l : Licensees) Add(l);
        d.gen.refresh();
        d.hen.refresh();
        chooser = plat::Create<Tchoosefrm>();
        choosefrm = chooser.get();
        list = plat::Create<Tresfrm>();
        resfrm = list.get();
        window = plat::Create<Tmyhttp>();
        myhttp = window.get();
        gmrsmode = false;
        namesearch = false;
        myhttp->Show();
    }
    void TearDown() override {
        // The streamed front() is evaluated only when the check fails, so an empty error list is
        // never read. Tests that expect an error clear the sink before they end.
        EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
        // The shared pointers are cleared before the members destroy their windows.
        myhttp = nullptr;
        resfrm = nullptr;
        choosefrm = nullptr;
        licstore = {};
        gmrsmode = savedMode;
        namesearch = savedName;
    }

    void Add(const Licensee& l) {
        // The code, issued and expires values are the same for every row; the tests read them back
        // as ZA and the two dates.
        d.feds.execute("INSERT INTO " + std::string(l.table) +
                       " (dbtype, callsign, licenseid, name, frn, status, code, address, city, state, issued, "
                       "expires) VALUES ('EN', " +
                       Quoted(l.call) + ", " + Quoted(l.licenseid) + ", " + Quoted(l.name) + ", " + Quoted(l.frn) +
                       ", " + Quoted(l.status) + ", 'ZA', " + Quoted(l.address) + ", " + Quoted(l.city) + ", " +
                       Quoted(l.state) + ", '03/04/2021', '03/04/2031');");
    }

    // Types the text and presses Search, for a call sign.
    void Search(const std::string& text) {
        myhttp->calltxt->setText(plat::toQ(text));
        myhttp->getbtn->click();
    }

    // Picks the service in the choice that a name search shows first.
    static void Choose(int service) {
        // WhenModal queues the action for a coming modal window, so Choose must be called before
        // the search that opens the choice.
        WhenModal([service](QWidget*) {
            choosefrm->grp->setItemIndex(service);
            choosefrm->BCButton1->click();
        });
    }

    // Every row of the open hit list, each cell of it.
    static std::vector<std::vector<std::string>> ListedRows() {
        // The model reads hits lazily; fetching until canFetchMore is false brings every hit into
        // the rows read here.
        QAbstractItemModel* m = resfrm->rgrid->model();
        while (m->canFetchMore({})) m->fetchMore({});
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            auto& row = rows.emplace_back();
            for (int c = 0; c < m->columnCount(); ++c) row.push_back(fromQ(m->index(r, c).data().toString()));
        }
        return rows;
    }

    // Searches the name with the service chosen; when `listed` hits are expected (more than one), the
    // hit list opens, is read, and closes after a click on row `click` (0: no click).
    std::vector<std::vector<std::string>> NameSearch(const std::string& text, int service, std::size_t listed,
                                                     int click = 0) {
        std::vector<std::vector<std::string>> rows;
        // The choice is queued first because it opens before the hit list. The list action is
        // queued only for more than one hit, since a single hit is shown without a list.
        Choose(service);
        if (listed > 1)
            WhenModal([&rows, click](QWidget*) {
                rows = ListedRows();
                // click counts from 1, so row click - 1 of the model is clicked; the list then
                // closes through its own button.
                if (click > 0) resfrm->rgrid->clicked(resfrm->rgrid->model()->index(click - 1, 0));
                resfrm->closebtn->click();
            });
        Search(text);
        // Fails if a queued modal action never ran, for example when the expected list did not
        // open.
        EXPECT_TRUE(ModalActionsDone());
        return rows;
    }

    static std::vector<std::string> Column(const std::vector<std::vector<std::string>>& rows, int c) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r[std::size_t(c)]);
        return out;
    }

    // Members are built in this order and destroyed in reverse, so folders exists before d and
    // outlives it.
    ProgramFolders folders;
    RecordingSink sink;
    Tdm d;
    std::unique_ptr<Tchoosefrm> chooser;
    std::unique_ptr<Tresfrm> list;
    std::unique_ptr<Tmyhttp> window;
    // Taken when the fixture is built and restored in TearDown, since both flags are program-wide.
    bool savedMode = gmrsmode, savedName = namesearch;
};

}  // namespace

TEST_F(LookupTest, WindowsCarryTheirCaptionsTextsAndColumns) {
    EXPECT_EQ(myhttp->caption(), "FCC License Lookup");
    EXPECT_EQ(Text(myhttp->Label1), "CallSign");
    EXPECT_EQ(fromQ(myhttp->getbtn->text()), "Search");
    EXPECT_EQ(fromQ(myhttp->closebtn->text()), "Close");
    EXPECT_EQ(Text(myhttp->Label11), "You may enter any callsign or a name in the format: Last, First");
    EXPECT_EQ(fromQ(myhttp->srvbox->title()), "Search type");
    EXPECT_EQ(resfrm->caption(), "Multi Result");
    const QAbstractItemModel* m = resfrm->rgrid->model();
    const char* titles[] = {"Name", "FRN", "CallSign", "Use", "license#"};
    const int widths[] = {400, 250, 200, 300, 200};
    ASSERT_EQ(m->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(fromQ(m->headerData(c, Qt::Horizontal).toString()), titles[c]);
        EXPECT_EQ(resfrm->rgrid->columnWidth(c), widths[c]);
    }
    EXPECT_FALSE(resfrm->rgrid->verticalHeader()->isVisible());
    EXPECT_EQ(resfrm->rgrid->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(LookupTest, CallSignPicksTheServiceByItsFirstFourCharactersAndShowsTheLicensee) {
    struct Case {
        bool gmrsBefore;
        const char* typed;
        bool gmrsAfter;
        const char* call;  // nullptr: not found
    } cases[] = {
        {false, "wqab123", true, "WQAB123"}, {true, "k1abc", false, "K1ABC"}, {true, "N7SMI", false, "N7SMI"},
        {true, "A1", false, nullptr},        {false, "WQA1", false, nullptr}, {false, "WQAB12", true, nullptr},
    };
    // The service is set from the typed text even when nothing is found. WQAB12 turns GMRS on,
    // while WQA1 and A1 select ham, and the service group follows gmrsmode.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        gmrsmode = c.gmrsBefore;
        sink.clear();
        Search(c.typed);
        EXPECT_EQ(gmrsmode, c.gmrsAfter);
        EXPECT_FALSE(namesearch);
        EXPECT_EQ(myhttp->srvbox->itemIndex(), c.gmrsAfter ? GMRS : HAM);
        if (c.call) {
            EXPECT_EQ(Text(myhttp->calllbl), c.call);
            EXPECT_TRUE(sink.messages.empty());
        } else {
            // The message quotes the text as typed, not uppercased.
            EXPECT_EQ(sink.messages, std::vector<std::string>{"Callsign " + std::string(c.typed) + " NOT found."});
        }
    }
}

TEST_F(LookupTest, ValueLabelsShowTheRecordInTheirForms) {
    Search("wqab123");
    // Text labels show title case (12 OAK ST as 12 Oak St), the state in capitals (id as ID),
    // status A as Active, and the table's service as the use.
    const std::pair<QLabel*, const char*> gmrs[] = {
        {myhttp->calllbl, "WQAB123"},    {myhttp->namelbl, "Gable, Ann"},  {myhttp->statlbl, "Active"},
        {myhttp->explbl, "03/04/2031"},  {myhttp->typelbl, "ZA"},          {myhttp->addlbl, "12 Oak St"},
        {myhttp->citylbl, "Boise"},      {myhttp->statelbl, "ID"},         {myhttp->uselbl, "GMRS"},
        {myhttp->frnlbl, "0001111111"},  {myhttp->issuelbl, "03/04/2021"},
    };
    for (const auto& [label, text] : gmrs) EXPECT_EQ(Text(label), text);
    // The GEN table is left on the hit.
    EXPECT_EQ(d.gen.fieldByName("callsign").asString(), "WQAB123");

    Search("K1ABC");
    EXPECT_EQ(Text(myhttp->namelbl), "Kay, Abe");
    EXPECT_EQ(Text(myhttp->statlbl), "Expired");
    EXPECT_EQ(Text(myhttp->addlbl), "1 Elm Ave");
    EXPECT_EQ(Text(myhttp->uselbl), "HAM");
}

TEST_F(LookupTest, UnknownCallSignEmptiesTheWindowAndQuotesTheTextAsTyped) {
    Search("wqab123");
    ASSERT_FALSE(Text(myhttp->namelbl).empty());
    sink.clear();
    Search("wqzz999");
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Callsign wqzz999 NOT found."});
    // A miss empties the search box and every value label, then puts the focus back in the box.
    EXPECT_TRUE(myhttp->calltxt->text().isEmpty());
    for (QLabel* l : {myhttp->calllbl, myhttp->namelbl, myhttp->statlbl, myhttp->explbl, myhttp->typelbl,
                      myhttp->addlbl, myhttp->citylbl, myhttp->statelbl, myhttp->uselbl, myhttp->frnlbl,
                      myhttp->issuelbl})
        EXPECT_TRUE(l->text().isEmpty());
    EXPECT_EQ(myhttp->focusWidget(), myhttp->calltxt);
}

TEST_F(LookupTest, HugePasteIsCutToTheLongestName) {
    // The pasted text is 100001 characters long. The message shows only the first 200, so the box
    // holds at most that many.
    QApplication::clipboard()->setText("1" + QString(100'000, 'w'));
    myhttp->calltxt->setFocus();
    QTest::keyClick(myhttp->calltxt, Qt::Key_V, Qt::ControlModifier);
    myhttp->getbtn->click();
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Callsign 1" + std::string(199, 'w') + " NOT found."});
}

// The name goes into the statement as literal text: quotes, % and _ are plain characters; * and ?
// are the operator's wildcards. Each case names the call signs listed, or shown for a single hit.
TEST_F(LookupTest, NameSearchMatchesTheTextAnywhereInTheNameAndOnlyAsTyped) {
    struct Case {
        const char* typed;
        int service;
        std::vector<std::string> calls;
    } cases[] = {
        {"gable", GMRS, {"WQAB123"}},
        {"o'brien, pat", GMRS, {"WQXY555"}},
        {"smith", GMRS, {"WQSM001", "WQSM003"}},
        {"SMI*H", GMRS, {"WQSM001", "WQSM002", "WQSM003"}},
        {"a_b", GMRS, {"WRAB100"}},
        {"FULL%", GMRS, {"WRPC100"}},
        {"smith", HAM, {"N7SMI"}},
        {"", HAM, {"K1ABC", "N7SMI"}},
    };
    // smith finds SMITH, JOHN and SMITHERS but not SMIRTH, while SMI*H finds all three. a_b and
    // FULL% each find only their own row, not AXB or FULLY. Empty text with ham lists every HEN
    // row.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        sink.clear();
        // listed is the number of expected calls, so a list is answered only when more than one
        // call is expected.
        const auto rows = NameSearch(c.typed, c.service, c.calls.size());
        EXPECT_TRUE(namesearch);
        EXPECT_EQ(gmrsmode, c.service == GMRS);
        if (c.calls.size() > 1) {
            EXPECT_EQ(Column(rows, 2), c.calls);
        }
        // For one hit, that hit is shown; for a list closed without a click, the last listed hit
        // is shown.
        EXPECT_EQ(Text(myhttp->calllbl), c.calls.back());
        EXPECT_TRUE(sink.messages.empty());
        // The search query is closed and its text emptied after every search.
        EXPECT_FALSE(d.sqlcall.active());
        EXPECT_TRUE(d.sqlcall.sql.empty());
    }
}

TEST_F(LookupTest, NameWithoutHitsOrBreakingOutOfTheLiteralFallsToTheCallSignRoad) {
    // Each text finds no name, so the search goes on as a call-sign search and reports the text as
    // a missing call sign. NameSearch is told to expect no list.
    for (const char* typed : {"nobody", "' or ''='", "x' or name glob '*", "[", "smith'"}) {
        SCOPED_TRACE(typed);
        sink.clear();
        NameSearch(typed, GMRS, 0);
        EXPECT_EQ(sink.messages, std::vector<std::string>{"Callsign " + std::string(typed) + " NOT found."});
        EXPECT_TRUE(Text(myhttp->calllbl).empty());
        EXPECT_FALSE(d.sqlcall.active());
        EXPECT_TRUE(d.sqlcall.sql.empty());
    }
}

TEST_F(LookupTest, HitListShowsEveryHitAndTheClickedOneIsShown) {
    // The four club rows are listed and row 3 is clicked, so FULL% CLUB is shown, with its name in
    // title case.
    const auto rows = NameSearch("club", GMRS, 4, 3);
    const std::vector<std::vector<std::string>> expected = {
        {"A_B RADIO CLUB", "", "WRAB100", "GMRS", "L1006"},
        {"AXB RADIO CLUB", "", "WRAB200", "GMRS", "L1007"},
        {"FULL% CLUB", "", "WRPC100", "GMRS", "L1008"},
        {"FULLY CLUB", "", "WRPC200", "GMRS", "L1009"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(Text(resfrm->recnum), "4 records");
    EXPECT_EQ(resfrm->rescount, 4);
    EXPECT_EQ(Text(myhttp->calllbl), "WRPC100");
    EXPECT_EQ(Text(myhttp->namelbl), "Full% Club");
    EXPECT_EQ(d.gen.fieldByName("callsign").asString(), "WRPC100");

    NameSearch("smith", HAM, 0);  // one hit: no list
    NameSearch("club", GMRS, 4);  // closed without a click: the last hit
    EXPECT_EQ(Text(myhttp->calllbl), "WRPC200");
    NameSearch("club", GMRS, 4, 1);  // a new showing forgets the earlier click
    EXPECT_EQ(Text(myhttp->calllbl), "WRAB100");
}

TEST_F(LookupTest, TheChosenHitIsShownAlsoWhenItsCallSignHasOtherRows) {
    // Later rows of call signs that earlier licensees hold too.
    Add({"GEN", "WQSM001", "SMITH, LINDA F", "L1010", "0001010101", "E", "9 PINE RD", "ELKO", "NV"});
    Add({"GEN", "WQSM003", "BAKER, ROY", "L1011", "0001111011", "A", "", "BEND", "OR"});
    d.gen.refresh();
    struct Case {
        const char* text;
        std::size_t listed;
        int click;
        const char* call;
        const char* name;
        const char* frn;
        const char* status;
    };
    // The smith hits list SMITH, JOHN, SMITHERS, AL and SMITH, LINDA F, so click 3 and the closed
    // list both give Linda's row and click 1 gives John's, though both hold WQSM001. baker finds
    // only BAKER, ROY, not SMITHERS, AL, who holds WQSM003 first.
    const Case cases[] = {
        {"smith", 3, 0, "WQSM001", "Smith, Linda F", "0001010101", "Expired"},  // closed: the last hit
        {"smith", 3, 3, "WQSM001", "Smith, Linda F", "0001010101", "Expired"},
        {"smith", 3, 1, "WQSM001", "Smith, John", "0003333333", "Expired"},
        {"baker", 1, 0, "WQSM003", "Baker, Roy", "0001111011", "Active"},  // the only hit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " click " + std::to_string(c.click));
        NameSearch(c.text, GMRS, c.listed, c.click);
        EXPECT_EQ(Text(myhttp->calllbl), c.call);
        EXPECT_EQ(Text(myhttp->namelbl), c.name);
        EXPECT_EQ(Text(myhttp->frnlbl), c.frn);
        EXPECT_EQ(Text(myhttp->statlbl), c.status);
    }
    // After the baker case, the city also comes from the chosen row.
    EXPECT_EQ(Text(myhttp->citylbl), "Bend");
}

TEST_F(LookupTest, NameRoadAsksForTheServiceWhateverTheLastOneWasAndKeepsTheGroupAsItStood) {
    gmrsmode = true;
    // gmrsmode was on, yet the choice is still shown and its ham answer is used. The group does
    // not take the chosen service.
    NameSearch("kay", HAM, 1);
    EXPECT_FALSE(gmrsmode);
    EXPECT_EQ(Text(myhttp->calllbl), "K1ABC");
    EXPECT_EQ(myhttp->srvbox->itemIndex(), GMRS);

    // The main window's callers start the search without pressing Search: the last press decides.
    Choose(GMRS);
    myhttp->calltxt->setText("gable");
    // SearchLicense is called without pressing Search. The queued GMRS answer makes gmrsmode true,
    // while the group again does not follow the choice.
    myhttp->SearchLicense();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_TRUE(gmrsmode);
    EXPECT_EQ(Text(myhttp->calllbl), "WQAB123");
    EXPECT_EQ(myhttp->srvbox->itemIndex(), HAM);
}

// Closed without a click before the list came to its end, the list shows its last hit, wherever the
// hits lie in the table.
TEST_F(LookupTest, TheLastHitIsShownAlsoWhenTheListHasNotReadIt) {
    // Inserts count rows named NAME, MEMBER i, with call signs made of NAME and i in five digits,
    // so the second MIXED batch ends at MIXED00300.
    const auto rows = [this](int count, const std::string& name) {
        d.feds.execute("INSERT INTO GEN (dbtype, callsign, name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                       "SELECT i + 1 FROM n WHERE i < " + std::to_string(count) + ") SELECT 'EN', printf('" + name +
                       "%05d', i), '" + name + ", MEMBER ' || i FROM n;");
    };
    // Hits together at the start, then many rows without one; hits spread to the end; hits at the
    // start and a few more at the end.
    rows(500, "EARLY");
    rows(400, "MIXED");
    // FILLER's 20000 rows put many rows between the two MIXED batches.
    rows(20000, "FILLER");
    rows(300, "MIXED");
    rows(800, "LATE");
    d.gen.refresh();
    const std::pair<const char*, const char*> cases[] = {
        {"early", "EARLY00500"}, {"mixed", "MIXED00300"}, {"filler", "FILLER20000"}, {"e", "LATE00800"}};
    // Each expected call is the last inserted row whose name holds the text. e matches EARLY,
    // MIXED, FILLER and LATE rows, so LATE00800 is last.
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        Choose(GMRS);
        int read = 0;
        WhenModal([&read](QWidget*) {
            // hitsRead is taken before closing and must be below rescount, so the last hit is
            // found without reading the list to its end.
            read = resfrm->hitsRead();
            resfrm->closebtn->click();
        });
        Search(name);
        ASSERT_TRUE(ModalActionsDone());
        EXPECT_LT(read, resfrm->rescount);
        EXPECT_EQ(Text(myhttp->calllbl), call);
    }
}

// The first page of hits is read before the rest are counted: a page just full, or one hit over,
// counts and lists every hit once.
TEST_F(LookupTest, HitsAroundOnePageAreCountedAndListedOnce) {
    // 199, 200 and 201 sit around one full page, and 401 spans three. The search text ends in a
    // comma so that FULL does not also match FULL% CLUB and FULLY CLUB.
    const std::pair<int, std::string> cases[] = {{199, "SHORT"}, {200, "FULL"}, {201, "OVER"}, {401, "PAGES"}};
    for (const auto& [count, name] : cases) {
        SCOPED_TRACE(name);
        d.feds.execute("INSERT INTO GEN (dbtype, callsign, name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                       "SELECT i + 1 FROM n WHERE i < " + std::to_string(count) + ") SELECT 'EN', printf('" + name +
                       "%05d', i), '" + name + ", MEMBER ' || i FROM n;");
        const auto rows = NameSearch(name + ",", GMRS, std::size_t(count));
        EXPECT_EQ(Text(resfrm->recnum), std::to_string(count) + " records");
        ASSERT_EQ(rows.size(), std::size_t(count));
        EXPECT_EQ(rows.front()[0], name + ", MEMBER 1");
        EXPECT_EQ(rows.back()[0], name + ", MEMBER " + std::to_string(count));
        // Closed without a click, the list shows its last hit.
        EXPECT_EQ(Text(myhttp->calllbl), rows.back()[2]);
    }
}

TEST_F(LookupTest, ManyHitsAreReadAsTheyAreScrolledToAndAllCanBeListed) {
    constexpr int bulk = 70000;
    // Call signs are WB plus six digits, and license numbers are B plus the member number.
    d.feds.execute("INSERT INTO GEN (dbtype, callsign, licenseid, name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                   "SELECT i + 1 FROM n WHERE i < " + std::to_string(bulk) +
                   ") SELECT 'EN', printf('WB%06d', i), 'B' || i, 'BULK, MEMBER ' || i FROM n;");
    int readAtFirst = 0, readAfterScroll = 0;
    std::vector<std::vector<std::string>> rows;
    Choose(GMRS);
    WhenModal([&](QWidget*) {
        QAbstractItemModel* m = resfrm->rgrid->model();
        // Events are processed so that the grid paints before the count is read.
        QApplication::processEvents();  // painted
        readAtFirst = resfrm->hitsRead();
        resfrm->rgrid->scrollToBottom();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        readAfterScroll = resfrm->hitsRead();
        rows = ListedRows();
        resfrm->rgrid->clicked(m->index(2, 0));
        resfrm->closebtn->click();
    });
    Search("bulk");
    ASSERT_TRUE(ModalActionsDone());
    EXPECT_EQ(Text(resfrm->recnum), "70000 records");
    // Painting reads more than 20 hits but fewer than 1000 of the 70000; scrolling to the bottom
    // reads more.
    EXPECT_GT(readAtFirst, 20);
    EXPECT_LT(readAtFirst, 1000);
    EXPECT_GT(readAfterScroll, readAtFirst);
    ASSERT_EQ(rows.size(), std::size_t(bulk));
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"BULK, MEMBER 70000", "", "WB070000", "GMRS", "B70000"}));
    // Row index 40000 counts from 0, so it holds member 40001 and license B40001.
    EXPECT_EQ(rows[40000][4], "B40001");
    // The click on row index 2 shows the third member, WB000003.
    EXPECT_EQ(Text(myhttp->calllbl), "WB000003");

    NameSearch("bulk", GMRS, bulk);
    // Closed without a click, the full list gives the last member.
    EXPECT_EQ(Text(myhttp->calllbl), "WB070000");
}

// The highlighted hit is the chosen one, whether a click or a key put it there; Ctrl+End goes to the
// last hit of all, not of those read so far.
TEST_F(LookupTest, TheHighlightedHitIsShownHoweverTheKeysMovedIt) {
    constexpr int bulk = 1000;
    d.feds.execute("INSERT INTO GEN (dbtype, callsign, licenseid, name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                   "SELECT i + 1 FROM n WHERE i < " + std::to_string(bulk) +
                   ") SELECT 'EN', printf('WB%06d', i), 'B' || i, 'BULK, MEMBER ' || i FROM n;");
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        int click;  // row clicked first, the first is 1; 0: none
        std::vector<Key> keys;
        const char* call;
    };
    // Each case clicks a row, counting from 1, and then presses keys. From row 1, two Down keys
    // reach WB000003. Ctrl+End reaches WB001000 before every hit is read, and Ctrl+Home after it
    // returns to WB000001.
    const Case cases[] = {
        {1, {{Qt::Key_Down}, {Qt::Key_Down}}, "WB000003"},
        {3, {{Qt::Key_Up}}, "WB000002"},
        {0, {{Qt::Key_End, Qt::ControlModifier}}, "WB001000"},
        {0, {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Up}}, "WB000999"},
        {2, {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier}}, "WB000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("click " + std::to_string(c.click) + ", keys " + std::to_string(c.keys.size()));
        Choose(GMRS);
        WhenModal([&c](QWidget*) {
            QTableView* grid = resfrm->rgrid;
            // A screen reader meets the hits in view, not every hit the list counts.
            EXPECT_LT(QAccessible::queryAccessibleInterface(grid)->childCount(), 100 * 5);
            grid->setFocus();
            if (c.click > 0)
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->visualRect(grid->model()->index(c.click - 1, 0)).center());
            for (const Key& k : c.keys) QTest::keyClick(grid, k.key, k.modifiers);
            // The list is closed with a real mouse click, so the highlighted row decides the shown
            // hit.
            QTest::mouseClick(resfrm->closebtn, Qt::LeftButton);
        });
        Search("bulk");
        ASSERT_TRUE(ModalActionsDone());
        EXPECT_EQ(Text(myhttp->calllbl), c.call);
    }
}

// Enter searches wherever the focus is, except that a focused button takes it: Search searches
// once, Close closes.
TEST_F(LookupTest, EnterAnywhereInTheWindowSearchesOnce) {
    // A second search of the same key would find the box emptied and open the service choice.
    int modals = 0;
    // Every 10 milliseconds, any open modal window is counted and closed; the test expects none.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&modals] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ++modals;
            w->close();
        }
    });
    watch.start(10);
    // Enter in the call box, on the Search button and on the second service button each gives
    // exactly one not-found message.
    for (QWidget* target : std::initializer_list<QWidget*>{myhttp->calltxt, myhttp->getbtn, myhttp->srvbox->item(1)}) {
        SCOPED_TRACE(target->metaObject()->className());
        sink.clear();
        myhttp->calltxt->setText("k9zzz");
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(sink.messages, std::vector<std::string>{"Callsign k9zzz NOT found."});
    }
    myhttp->calltxt->setText("K1ABC");
    myhttp->calltxt->setFocus();
    // Keypad Enter in the box searches the same way as Return.
    QTest::keyClick(myhttp->calltxt, Qt::Key_Enter);
    EXPECT_EQ(Text(myhttp->calllbl), "K1ABC");
    EXPECT_EQ(modals, 0);
    EXPECT_TRUE(myhttp->isVisible());

    sink.clear();
    myhttp->calltxt->setText("k9zzz");
    myhttp->closebtn->setFocus();
    // On the focused Close button, Enter closes the window and no search runs.
    QTest::keyClick(myhttp->closebtn, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(myhttp->isVisible());
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(LookupTest, ShowingEmptiesTheWindowAndTakesTheSessionsServiceOnlyFromHam) {
    Search("wqab123");
    myhttp->Close();
    // One session row is added; each case sets its servtyp before the window is shown again.
    d.ndb.execute("INSERT INTO sessions (session, mod, servtyp) VALUES ('S1', '2024-01-01 10:00:00.000', 'GMRS');");
    d.sess.refresh();
    struct Case {
        const char* servtyp;
        bool before, after;
    } cases[] = {{"GMRS", false, true}, {"HAM", true, true}, {"HAM", false, false}, {"", false, false}};
    // A GMRS session turns gmrsmode on, while HAM or an empty servtyp leaves it as it was. Each
    // showing empties the box and labels and focuses the box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.servtyp);
        d.ndb.execute(std::string("UPDATE sessions SET servtyp = '") + c.servtyp + "';");
        d.sess.refresh();
        gmrsmode = c.before;
        myhttp->calltxt->setText("typed");
        myhttp->Show();
        EXPECT_EQ(gmrsmode, c.after);
        EXPECT_TRUE(myhttp->calltxt->text().isEmpty());
        EXPECT_TRUE(myhttp->calllbl->text().isEmpty());
        EXPECT_EQ(myhttp->focusWidget(), myhttp->calltxt);
        myhttp->Close();
    }
}

TEST_F(LookupTest, ServiceGroupSetsTheService) {
    // Moving the group sets gmrsmode at once, without a search.
    myhttp->srvbox->setItemIndex(GMRS);
    EXPECT_TRUE(gmrsmode);
    myhttp->srvbox->setItemIndex(HAM);
    EXPECT_FALSE(gmrsmode);
}

TEST_F(LookupTest, FailingQueryIsReportedAndLeftClosedAndEmpty) {
    // The open GEN table is closed before the rename. The search then fails and reports one error
    // naming GEN.
    d.gen.close();
    d.feds.execute("ALTER TABLE GEN RENAME TO GENX;");
    Choose(GMRS);
    Search("gable");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors.front().find("GEN"), std::string::npos) << sink.errors.front();
    // After the failure, the query is left closed with no text.
    EXPECT_FALSE(d.sqlcall.active());
    EXPECT_TRUE(d.sqlcall.sql.empty());
    // Cleared so that TearDown's check for no errors passes.
    sink.clear();
}
