#pragma once
// A lock file that claims something for one running program.
#include <string>

namespace plat {

// Held through the system's lock on the open file, which ends with the process: what a crash or a
// power loss leaves behind (an empty file, a stale process id, anything else) blocks nobody.
class LockFile {
public:
    explicit LockFile(std::string path);
    // Releases the lock and removes the file.
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    enum class Result {
        Locked,       // held by this object
        HeldByOther,  // a live process holds it
        Unavailable,  // no lock can be made there (no folder, a folder with files in the lock's place)
    };
    Result tryLock();
    const std::string& path() const { return path_; }
    // Why the last tryLock answered Unavailable, in the system's words.
    const std::string& failure() const { return failure_; }

private:
    Result unavailable(int err);
    std::string path_, failure_;
    int fd_ = -1;
};

}  // namespace plat
