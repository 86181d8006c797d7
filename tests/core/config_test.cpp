/*
 * These tests cover the configuration dialog. SetUp resets the global config record, points its
 * folders into the test data folder, writes a starting net.cfg and creates a fresh dialog.
 * ShowAndDo arms the actions, then shows the dialog modally, so the actions run while it is open.
 * The tests read back what Save writes to the global record and to net.cfg, the value left in
 * dlgresult, and what Close and a failed folder creation leave behind.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "base/globals.h"
#include "platform/qtext.h"
#include "support/folders.h"
#include "support/modal.h"
#include "support/typing.h"

using namespace testsupport;

namespace {

class ConfigDialog : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folders.data());
        // The record is rebuilt from empty, so no earlier test's values carry over through the
        // global cfg.
        cfg = TCfgRec{};
        cfg.dbdir.set(folders.data());
        cfg.expdir.set(folders.data() + "export/");
        cfg.dldir.set(folders.data() + "download/");
        // This writes the starting net.cfg. Several tests compare that file byte for byte to prove
        // that nothing else was written.
        EnsureFoldersAndSaveConfig();
        form = plat::Create<Tcfgfrm>();
    }

    // Shows the dialog modally and lets `act` work on it.
    void ShowAndDo(std::function<void()> act) {
        // WhenModal is armed before ShowModal because ShowModal blocks until the dialog closes.
        // The ASSERT then fails if the actions never ran.
        WhenModal([act](QWidget*) { act(); });
        form->ShowModal();
        ASSERT_TRUE(ModalActionsDone());
    }

    ProgramFolders folders;
    RecordingSink sink;
    std::unique_ptr<Tcfgfrm> form;
};

}  // namespace

TEST_F(ConfigDialog, SaveAppliesTheCaseRulesAndWritesTheRecord) {
    const std::string longName(300, 'x');
    ShowAndDo([&] {
        // dlgresult is -1 while the dialog is open. Save sets it to 1.
        EXPECT_EQ(dlgresult, -1);
        form->nametxt->setText("the VALLEY radio club");
        form->addtxt->setText("12 oak st.");
        // The city is 300 characters of 'x'. It comes back as 255 characters: an 'X' followed by
        // 254 'x'.
        form->citytxt->setText(plat::toQ(longName));
        form->statetxt->setText("id");
        form->ziptxt->setText("83701 a");
        form->phonetxt->setText(" 208 555 0100");
        form->contxt->setText("jANE doe");
        form->srvbox->setItemIndex(1);
        form->savebtnClick();
    });
    EXPECT_EQ(dlgresult, 1);
    EXPECT_FALSE(form->showing());
    EXPECT_EQ(cfg.orgname.str(), "The Valley Radio Club");
    EXPECT_EQ(cfg.orgaddr.str(), "12 Oak St.");
    // The city has been cut to 255 characters and its first letter made a capital. The zip code
    // and the phone number come back exactly as typed.
    EXPECT_EQ(cfg.orgcity.str(), "X" + std::string(254, 'x'));
    EXPECT_EQ(cfg.orgstate.str(), "ID");
    EXPECT_EQ(cfg.orgzip.str(), "83701 a");
    EXPECT_EQ(cfg.orgphone.str(), " 208 555 0100");
    EXPECT_EQ(cfg.orgcontact.str(), "Jane Doe");
    EXPECT_EQ(cfg.defmode, 1);

    const std::string stored = ReadFile(folders.data() + "net.cfg");
    ASSERT_EQ(stored.size(), 2818u);
    // The file starts with the byte 0x15, which is 21, the length of "The Valley Radio Club",
    // followed by the name itself. Its last byte holds the chosen service, 1.
    EXPECT_EQ(stored.compare(0, 22, "\x15The Valley Radio Club"), 0);
    EXPECT_EQ(stored[2817], 1);

    // The next showing shows what was stored, HAM chosen.
    ShowAndDo([&] {
        EXPECT_EQ(form->nametxt->text().toStdString(), "The Valley Radio Club");
        EXPECT_EQ(form->srvbox->itemIndex(), 1);
        form->closebtnClick();
    });
}

// What the dialog saves, the next start reads back: a pasted tab or line break is not taken.
TEST_F(ConfigDialog, PastedControlCharactersAreNotSavedSoTheNextStartKeepsEverything) {
    const std::string exp = folders.data() + "exchange/";
    ShowAndDo([&] {
        form->statetxt->clear();
        Paste(form->statetxt, "id\t");
        form->exptxt->clear();
        Paste(form->exptxt, plat::toQ(exp) + "\t\n");
        form->savebtn->click();
    });
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    const std::string saved = ReadFile(folders.data() + "net.cfg");

    cfg = TCfgRec{};
    LoadConfig();  // the next start
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_EQ(cfg.orgstate.str(), "ID");
    EXPECT_EQ(cfg.expdir.str(), exp);
    EXPECT_EQ(cfg.dbdir.str(), folders.data());
    EXPECT_FALSE(nodbdir);
    // Loading does not rewrite the file. Its bytes match what Save wrote.
    EXPECT_EQ(ReadFile(folders.data() + "net.cfg"), saved);
}

TEST_F(ConfigDialog, CloseAndFrameCloseLeaveTheRecordAlone) {
    const std::string before = ReadFile(folders.data() + "net.cfg");
    ShowAndDo([&] {
        form->nametxt->setText("typed but not saved");
        form->closebtnClick();
    });
    // The Close button sets dlgresult to 2. Closing the frame leaves it at -1. Neither stores the
    // typed name.
    EXPECT_EQ(dlgresult, 2);
    ShowAndDo([&] {
        EXPECT_EQ(form->nametxt->text().toStdString(), "");
        form->nametxt->setText("typed again");
        form->close();
    });
    EXPECT_EQ(dlgresult, -1);
    EXPECT_EQ(cfg.orgname.str(), "");
    EXPECT_EQ(ReadFile(folders.data() + "net.cfg"), before);
}

TEST_F(ConfigDialog, FolderThatCannotBeCreatedKeepsTheDialogOpen) {
    const std::string before = ReadFile(folders.data() + "net.cfg");
    // The parents of this folder do not exist, so Save cannot create it.
    const std::string bad = folders.root.str() + "/missing/parent/db/";
    ShowAndDo([&] {
        form->nametxt->setText("club");
        form->dbtxt->setText(plat::toQ(bad));
        form->savebtn->click();
        // The failed save keeps the dialog open with dlgresult still at -1. Only the Close button
        // ends the modal loop.
        EXPECT_TRUE(form->showing());
        EXPECT_EQ(dlgresult, -1);
        form->closebtnClick();
    });
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors[0].find("missing/parent/db"), std::string::npos) << sink.errors[0];
    // The typed folder remains in memory, but net.cfg keeps its earlier bytes.
    EXPECT_EQ(cfg.dbdir.str(), bad);  // kept in memory, as typed
    EXPECT_EQ(ReadFile(folders.data() + "net.cfg"), before);
}
