/*
 * Shared test helpers: self-removing temporary folders, a message sink swapped in for the object's
 * lifetime, paths fixed at build time, whole-file reads and writes, sorted listings, and a scoped
 * file size limit.
 */
#include "support/env.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "corvane-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restores owner rights first so folders a test made read-only can still be emptied; errors
    // are swallowed so the destructor cannot throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// Sinks nest: each restores the one it replaced, so they must end in reverse order.
RecordingSink::RecordingSink() : previous_(plat::CurrentMessageSink()) { plat::SetMessageSink(this); }
RecordingSink::~RecordingSink() { plat::SetMessageSink(previous_); }

fs::path TemplateDir() { return CORVANE_TEMPLATE_DIR; }
fs::path Fixture(const std::string& name) { return fs::path(CORVANE_SOURCE_DIR) / "tests" / "fixtures" / name; }

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out << bytes;
}

std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the process;
// only the soft limit changes.
FileSizeLimit::FileSizeLimit(unsigned long long bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    old_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, signal_);
}

}  // namespace testsupport
