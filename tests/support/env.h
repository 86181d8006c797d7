#pragma once
// Test surroundings: a temporary data folder (LOCALAPPDATA) and program folder with the templates,
// and a sink that records message boxes and error reports.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace testsupport {

namespace fs = std::filesystem;

// A fresh temporary folder, removed again with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    fs::path path_;
};

// Records what the program shows instead of showing it.
class RecordingSink : public plat::MessageSink {
public:
    RecordingSink();
    ~RecordingSink() override;
    void message(const std::string& text) override { messages.push_back(text); }
    void error(const std::string& text) override { errors.push_back(text); }
    void clear() { messages.clear(); errors.clear(); }
    std::vector<std::string> messages, errors;

private:
    plat::MessageSink* previous_;
};

// Path of the build's template databases ("net.db1", "fcc.db1").
fs::path TemplateDir();
// A file of the source tree's tests/fixtures folder.
fs::path Fixture(const std::string& name);

// Reads a whole file as bytes; writes bytes to a file.
std::string ReadFile(const fs::path& p);
void WriteFile(const fs::path& p, const std::string& bytes);

// The names of a folder's entries, sorted.
std::vector<std::string> Listing(const fs::path& dir);

// While it lives, this process's writes to files beyond `bytes` fail, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long old_;
    void (*signal_)(int);
};

}  // namespace testsupport
