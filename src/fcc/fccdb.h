#pragma once
// The "FCC Database Import" window: fetches the FCC's ULS archives of one service and loads their
// record files EN.dat and HD.dat into the license table GEN or HEN.
#include <QCheckBox>
#include <QLabel>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/radiogroup.h"
#include "platform/styledbutton.h"

// A text file read one line at a time through a fixed buffer; a line ends at LF, CR LF or a lone CR.
class LineReader {
public:
    // Raises plat::IoError when the file cannot be opened or is not a regular file.
    explicit LineReader(const std::string& path);
    // The next line without its end; false at the end of the file. A read error raises plat::IoError.
    bool next(std::string& line);

private:
    bool fill();

    std::string path_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool skipLf_ = false;
};

// The record files of one service folder, read in step: line i of EN.dat and line i of HD.dat make
// licensee i. Neither file is ever held whole.
class UlsFiles {
public:
    // Raises plat::IoError when either file cannot be opened.
    explicit UlsFiles(const std::string& folder);
    // Reads the next pair of lines; false once both files are through. Raises plat::Error, naming
    // the file and line, when one file ends before the other or the pair's system ids (field 2 of
    // both) differ: the files then do not describe the same licences line by line.
    bool next();
    // Field `n` (1-based) of the current line, up to the next "|"; empty past the last one.
    std::string_view en(int n) const { return enFields_[std::size_t(n - 1)]; }
    std::string_view hd(int n) const { return hdFields_[std::size_t(n - 1)]; }

private:
    std::string enPath_, hdPath_;
    LineReader enFile_, hdFile_;
    std::string enLine_, hdLine_;
    std::string_view enFields_[23], hdFields_[9];
    std::int64_t line_ = 0;
};

struct UlsCount {
    std::int64_t processed = 0;  // rows sent to the table
    std::int64_t total = 0;      // pairs of lines read
};

// Loads `files` into `table` ("gen" or "hen") of the connected `conn`, through one prepared
// statement inside one transaction. replaceAll empties the table first, in the same transaction, so
// that a failure keeps the old rows. A row replaces the table's row of the same system id (sysid),
// the table's unique key, which a table made without it is given first. A non-empty `states` keeps
// only licensees of those states.
// A row the database rejects is skipped and still counted.
UlsCount ImportUlsFiles(plat::Connection& conn, const std::string& table, UlsFiles& files, bool replaceAll,
                        const std::vector<std::string>& states);

// CORVANE_ULS_URL when set and not empty, without a closing "/"; else the FCC's own address.
std::string UlsBaseAddress();

class Tfccfrm : public plat::Form {
    Q_OBJECT
public:
    Tfccfrm();

    plat::RadioGroup* servbox;  // 0 GMRS, 1 HAM
    plat::RadioGroup* dlbox;    // 0 Weekly, 1 Full
    plat::RadioGroup* areagrp;  // 0 National, 1 State
    QCheckBox* skip;
    QCheckBox* del;
    plat::StyledButton* dlbtn;
    plat::StyledButton* closebtn;
    QLabel *Label2, *ens, *Label1;

    // Scheme and host of the ULS download server: the FCC's, or the address CORVANE_ULS_URL names
    // (a mirror, or a local server in tests).
    std::string ulshost = UlsBaseAddress();

    void FormShow() override;
    void dlbtnClick();
    void closebtnClick();

    void DownloadUls();
    void ImportUls();
    // Deletes every "*.dat" file directly in Folder (ending with the separator); a file that cannot
    // be deleted is passed over.
    void DeleteDatFiles(const std::string& Folder);

private:
    bool gmrsChosen() const { return servbox->itemIndex() == 0; }
    // The chosen service's download folder: dldir + "gmrs" or "ham" + separator.
    std::string ServiceFolder() const;
    void DownloadWeekly(const std::string& F);
    void DownloadFull(const std::string& F);
    void Queue(const std::string& path, const std::string& localFile);
    // Runs the queued downloads; raises, naming each failed address and why, when any failed.
    void Fetch();
    void Unpack(const std::string& F, const std::string& archive);
    // Paint only while the archives are unpacked and imported: no command may start inside that work.
    plat::CommandHold HoldCommands() const;
    // Loads the record files of F into the chosen service's table; empty when either file is missing.
    std::optional<UlsCount> ImportFolder(const std::string& F, std::chrono::steady_clock::duration& elapsed);
    void ReopenLicenseTables();
    // Deletes the record files of F after a failed import when the operator asked for it; says what
    // became of them.
    std::string RecordFilesAfterFailure(const std::string& F);
};

extern Tfccfrm* fccfrm;
