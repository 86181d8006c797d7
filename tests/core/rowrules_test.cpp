// The row rules of the log tables, on a data module without a main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/globals.h"
#include "core/data.h"
#include "platform/errors.h"
#include "support/folders.h"

using namespace testsupport;

namespace {

// Each test builds its own Tdm in SetUp, with the clock pinned at 2026-10-05 19:30, so the times
// the row rules stamp on check-ins can be compared to the minute.
class RowRules : public ::testing::Test {
protected:
    void SetUp() override {
        d.DataModuleCreate();
        plat::SetClock(plat::DateTime{2026, 10, 5, 19, 30, 0, 0});
    }
    // Clearing the pinned clock keeps the fixed time from reaching other suites that run in the
    // same process.
    void TearDown() override { plat::SetClock(std::nullopt); }

    // Answers whether the row was stored.
    bool AddMember(const std::string& call, const std::string& name = "", const std::string& location = "",
                   const std::string& type = "HAM") {
        d.members.append();
        d.memberscallsign->setAsString(call);
        d.membersName->setAsString(name);
        d.memberslocation->setAsString(location);
        d.membersType->setAsString(type);
        // The answer comes from post: a refused row yields false instead of an exception, and the
        // table is back in Browse state either way.
        return d.members.post();
    }
    void AddSession(const std::string& id, const std::string& mod) {
        d.sess.append();
        d.sesssession->setAsString(id);
        d.sessdate->setAsString("10/05/2026");
        // The session list is ordered newest mod first, so this value decides where the row sits:
        // a 2026-10-05 session comes before a 2026-10-01 one.
        d.sessmod->setAsDateTime(*plat::DateTime::fromDbText(mod));
        d.sess.post();
    }
    void AddCheckin(const std::string& call, const std::string& name = "", const std::string& session = "") {
        d.checkins.append();
        d.checkinscallsign->setAsString(call);
        d.checkinsname->setAsString(name);
        // Left unset when no session is given, so the row rules must fill it from the shown
        // session.
        if (!session.empty()) d.checkinssession->setAsString(session);
        // A fixed old stamp: on insert the rules replace it with the time of storing, e.g.
        // 2026-10-05 19:30 under the pinned clock.
        d.checkinsseq->setAsDateTime(*plat::DateTime::fromDbText("2000-01-01 00:00:00.000"));
        d.checkins.post();
    }
    // This walks members from first to end, so it moves the cursor, and the calls come back in
    // table order.
    std::vector<std::string> StoredCalls() {
        std::vector<std::string> calls;
        for (d.members.first(); !d.members.eof(); d.members.next()) calls.push_back(d.memberscallsign->asString());
        return calls;
    }

    // Declared before d, so it is constructed before the data module and destroyed after it.
    ProgramFolders folders;
    Tdm d;
};

}  // namespace

TEST_F(RowRules, MembersAreStoredInTheirCaseOrRefusedSilently) {
    struct Case {
        const char* call;
        bool stored;
        const char* storedCall;
    } cases[] = {
        {"w1abc", true, "W1ABC"},
        {"", false, ""},
        {"uninitialized", false, ""},
        {"xxuninitializedyy", false, ""},
        {"UNINITIALIZED", true, "UNINITIALIZED"},  // the refusal looks for the exact case only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const int before = d.members.recordCount();
        EXPECT_EQ(AddMember(c.call, "JOHN SMITH", "new york"), c.stored);
        // A refused row leaves no pending insert behind.
        EXPECT_EQ(d.members.state(), plat::DsState::Browse);
        EXPECT_EQ(d.members.recordCount(), before + (c.stored ? 1 : 0));
        if (!c.stored) continue;
        ASSERT_TRUE(d.members.locate({"callsign"}, {c.storedCall}));
        // The rules proper-case name and location: "JOHN SMITH" becomes "John Smith" and "new
        // york" becomes "New York".
        EXPECT_EQ(d.membersName->asString(), "John Smith");
        EXPECT_EQ(d.memberslocation->asString(), "New York");
        EXPECT_EQ(d.membersType->asString(), "HAM");
    }
}

TEST_F(RowRules, RefusedEditKeepsTheStoredMemberAndEveryStoreEndsOnTheFirstMember) {
    AddMember("W2BBB", "bob");
    AddMember("K1AAA", "ann");
    AddMember("N3CCC", "cy");
    EXPECT_EQ(d.memberscallsign->asString(), "K1AAA");  // first in call-sign order, not the one stored

    ASSERT_TRUE(d.members.locate({"callsign"}, {"N3CCC"}));
    d.members.edit();
    // With the call sign emptied, the edit is refused.
    d.memberscallsign->setAsString("");
    EXPECT_FALSE(d.members.post());
    // The refused edit leaves all three stored rows as they were, N3CCC included.
    EXPECT_EQ(StoredCalls(), (std::vector<std::string>{"K1AAA", "N3CCC", "W2BBB"}));

    ASSERT_TRUE(d.members.locate({"callsign"}, {"K1AAA"}));
    d.members.remove();
    // Once K1AAA is deleted, N3CCC is the first member.
    EXPECT_EQ(d.memberscallsign->asString(), "N3CCC");
    d.members.last();
    d.members.remove();
    EXPECT_EQ(d.memberscallsign->asString(), "N3CCC");  // back on the first member
}

TEST_F(RowRules, NewCheckinTakesTheShownSessionAndTheTimeOfStoring) {
    AddSession("OLDER", "2026-10-01 19:00:00.000");
    AddSession("SHOWN", "2026-10-05 19:00:00.000");
    d.sess.first();
    ASSERT_EQ(d.sesssession->asString(), "SHOWN");

    // OLDER is overridden: the check-in takes SHOWN, the first session in mod order.
    AddCheckin("wq1abc", "ann LEE", "OLDER");  // whatever the inserting operation put there
    AddCheckin("wq2xyz", "bob ray");
    EXPECT_EQ(d.checkins.recordCount(), 2);
    EXPECT_EQ(d.checkinscallsign->asString(), "WQ2XYZ");  // on the last row
    d.checkins.first();
    EXPECT_EQ(d.checkinscallsign->asString(), "WQ1ABC");
    EXPECT_EQ(d.checkinsname->asString(), "Ann Lee");
    EXPECT_EQ(d.checkinssession->asString(), "SHOWN");
    const auto seq = d.checkinsseq->asDateTime();
    ASSERT_TRUE(seq);
    // The seq stamp is the pinned clock, not the 2000-01-01 value set before posting.
    EXPECT_EQ((std::vector<int>{seq->year, seq->month, seq->day, seq->hour, seq->minute}),
              (std::vector<int>{2026, 10, 5, 19, 30}));

    // An edit keeps session and time, applies the case rules again and ends on the last row.
    plat::SetClock(plat::DateTime{2026, 10, 6, 8, 0, 0, 0});
    d.checkins.edit();
    d.checkinscallsign->setAsString("wq1abc");
    d.checkinstraffic->setAsBoolean(true);
    d.checkins.post();
    EXPECT_EQ(d.checkinscallsign->asString(), "WQ2XYZ");
    d.checkins.first();
    EXPECT_EQ(d.checkinscallsign->asString(), "WQ1ABC");
    EXPECT_EQ(d.checkinssession->asString(), "SHOWN");
    // The clock has moved to 10-06 08:00, but the stored time is unchanged.
    EXPECT_EQ(d.checkinsseq->asDateTime(), seq);
    EXPECT_TRUE(d.checkinstraffic->asBoolean());
}

TEST_F(RowRules, CheckinWithoutCallSignIsPassedOnUnchanged) {
    AddSession("S1", "2026-10-05 19:00:00.000");
    d.checkins.append();
    d.checkinsname->setAsString("no call");
    d.checkinsseq->setAsDateTime(plat::Now());
    // Posting without a call sign throws instead of answering false, and the typed values stay in
    // the pending insert.
    EXPECT_THROW(d.checkins.post(), plat::DbError);  // the required call sign
    EXPECT_EQ(d.checkins.state(), plat::DsState::Insert);
    EXPECT_EQ(d.checkinsname->asString(), "no call");
    d.checkins.cancel();
    EXPECT_EQ(d.checkins.recordCount(), 0);
}

TEST_F(RowRules, SessionNamesInProperCaseAndTheNewestSessionShownAfterEveryStore) {
    AddSession("OLD", "2026-10-01 19:00:00.000");
    AddSession("NEW", "2026-10-05 19:00:00.000");
    d.sess.last();
    ASSERT_EQ(d.sesssession->asString(), "OLD");
    d.sess.edit();
    d.sesscontrol->setAsString("jane DOE");
    d.sessnetname->setAsString("tuesday night net");
    d.sess.post();
    // After the edit of OLD, the cursor goes to NEW, the newest by mod.
    EXPECT_EQ(d.sesssession->asString(), "NEW");
    ASSERT_TRUE(d.sess.locate({"session"}, {"OLD"}));
    EXPECT_EQ(d.sesscontrol->asString(), "Jane Doe");
    EXPECT_EQ(d.sessnetname->asString(), "Tuesday Night Net");
}

TEST_F(RowRules, CheckinsFollowTheirSessionToANewDate) {
    AddSession("S1", "2026-10-05 19:00:00.000");
    // Only S1 exists, so it is the shown session and both check-ins go to it.
    AddCheckin("W1AAA");
    AddCheckin("W1BBB");
    AddSession("S2", "2026-10-06 19:00:00.000");
    // S2 has the newer mod, so it is now shown and W1CCC joins it.
    AddCheckin("W1CCC");
    ASSERT_TRUE(d.sess.locate({"session"}, {"S1"}));
    d.sess.edit();
    d.sessdate->setAsString("10/04/2026");
    d.sess.post();

    ASSERT_TRUE(d.sess.locate({"session"}, {"S1"}));
    // Checkins follow the located session, so S1 keeps its two rows after the date change.
    EXPECT_EQ(d.checkins.recordCount(), 2);
    ASSERT_TRUE(d.sess.locate({"session"}, {"S2"}));
    ASSERT_EQ(d.checkins.recordCount(), 1);
    // The date change on S1 does not touch S2's check-in.
    EXPECT_EQ(d.checkinsdate->asString(), "10/05/2026");

    // An edit that keeps the date, and a cancelled date change, move nothing.
    d.sess.edit();
    d.sesscontrol->setAsString("someone");
    d.sess.post();
    ASSERT_TRUE(d.sess.locate({"session"}, {"S2"}));
    d.sess.edit();
    d.sessdate->setAsString("01/01/2020");
    d.sess.cancel();
    EXPECT_EQ(d.checkins.recordCount(), 1);
}
