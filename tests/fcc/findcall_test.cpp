/*
 * Tests FindCall against an fcc.db that the fixture fills with a few licensees in the GEN and HEN
 * tables. The global gmrsmode chooses which table is searched. On a hit, the license table is left
 * on the found row, which Hit reads through LicenseTable.
 */
#include <gtest/gtest.h>

#include "core/data.h"
#include "core/globals.h"
#include "fcc/fcc.h"
#include "support/folders.h"

using namespace testsupport;

namespace {

// A data module whose fcc.db, copied from the template, holds a few licensees of each service.
class FindCallTest : public ::testing::Test {
protected:
    // The data module is created and published in dm before rows are inserted. Both tables are
    // then refreshed so they see the new rows.
    void SetUp() override {
        d.DataModuleCreate();
        dm = &d;
        AddLicensee("GEN", "WQAB123", "Gable, Ann", "BOISE");
        AddLicensee("GEN", "WQAB1234", "Longer, Lee", "NAMPA");
        AddLicensee("GEN", "WQZZ900", "First, Of Two", "RENO");
        AddLicensee("GEN", "WQZZ900", "Second, Of Two", "OGDEN");
        AddLicensee("GEN", "WRAA100", "After, Al", "EUGENE");
        AddLicensee("HEN", "K1ABC", "Kay, Abe", "TACOMA");
        d.gen.refresh();
        d.hen.refresh();
    }
    void TearDown() override {
        dm = nullptr;
        // gmrsmode is global; savedMode took its value when the fixture was built, so each test
        // can set it freely.
        gmrsmode = savedMode;
    }

    void AddLicensee(const std::string& table, const std::string& call, const std::string& name,
                     const std::string& city) {
        // Values are joined into the statement as they stand, so none may contain a single quote;
        // the rows used here have none.
        d.feds.execute("INSERT INTO " + table + " (dbtype, callsign, name, city) VALUES ('EN', '" + call + "', '" +
                       name + "', '" + city + "');");
    }

    static std::string Hit(const char* column) { return LicenseTable().fieldByName(column).asString(); }

    ProgramFolders folders;
    Tdm d;
    bool savedMode = gmrsmode;
};

}  // namespace

TEST_F(FindCallTest, WholeCallSignIgnoringCaseInTheCurrentServiceOnly) {
    struct Case {
        bool gmrs;
        const char* call;
        const char* name;  // nullptr: not found
    } cases[] = {
        {true, "wqab123", "Gable, Ann"},  {true, "WQAB123", "Gable, Ann"}, {true, "WQAB12", nullptr},
        {true, "WQAB1234", "Longer, Lee"}, {true, "K1ABC", nullptr},       {false, "k1abc", "Kay, Abe"},
        {false, "WQAB123", nullptr},      {true, "", nullptr},            {false, "", nullptr},
    };
    for (const Case& c : cases) {
        // The cases show the match is whole and ignores case. WQAB12 does not find WQAB123, K1ABC
        // is not found while gmrsmode picks GEN, and empty text finds nothing in either table.
        SCOPED_TRACE(std::string(c.call) + (c.gmrs ? " in GEN" : " in HEN"));
        gmrsmode = c.gmrs;
        const bool hit = FindCall(c.call);
        EXPECT_EQ(hit, c.name != nullptr);
        if (hit && c.name) {
            EXPECT_EQ(Hit("name"), c.name);
        }
    }
}

TEST_F(FindCallTest, SeveralRowsOfOneCallSignLandOnTheFirstAndTheTableStaysThere) {
    gmrsmode = true;
    ASSERT_TRUE(FindCall("wqzz900"));
    EXPECT_EQ(Hit("name"), "First, Of Two");
    EXPECT_EQ(Hit("city"), "RENO");
    // The table itself stands on the hit: its neighbours in call-sign order follow.
    d.gen.next();
    EXPECT_EQ(Hit("name"), "Second, Of Two");
    d.gen.next();
    EXPECT_EQ(Hit("callsign"), "WRAA100");
    // Three steps back from WRAA100 pass Second, Of Two and First, Of Two, and land on WQAB1234.
    d.gen.prior();
    d.gen.prior();
    d.gen.prior();
    EXPECT_EQ(Hit("callsign"), "WQAB1234");
    // The other service's table is not moved.
    EXPECT_EQ(d.hen.fieldByName("callsign").asString(), "K1ABC");
}
