#pragma once
// Files written whole or not at all.
#include <cstddef>
#include <string>

namespace plat {

// A new content for `path`, written into a file beside it and renamed over it only once complete and
// on the disk, so a full disk or a stop halfway leaves the earlier file (or none) and never a part.
// The file gets the mode a new file of the user gets, whatever it replaces or was copied from, and is
// always a new file: a link found at the temporary name is removed, never written through.
// Raises IoError naming `path` and the system's reason.
class WholeFile {
public:
    explicit WholeFile(std::string path);
    // Without commit the new content is dropped.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    void write(const char* data, std::size_t size);
    void commit();

private:
    [[noreturn]] void fail(int err);
    std::string path_, tmp_;
    int fd_ = -1;
};

// Copies `from` to `to` as a WholeFile; a source that cannot be read raises IoError naming it.
void CopyWhole(const std::string& from, const std::string& to);

}  // namespace plat
