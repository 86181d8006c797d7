#include "platform/lockfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace plat {

LockFile::LockFile(std::string path) : path_(std::move(path)) {}

LockFile::~LockFile() {
    if (fd_ < 0) return;
    // Removed while still held, so a program starting now cannot lock the file being removed.
    ::unlink(path_.c_str());
    ::close(fd_);
}

LockFile::Result LockFile::tryLock() {
    if (fd_ >= 0) return Result::Locked;
    // A second round when the file was replaced between opening and locking it.
    for (int round = 0; round < 2; ++round) {
        struct stat st {};
        // Only a plain file can be held; an empty folder or a link in its place is nobody's lock.
        if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
            (S_ISDIR(st.st_mode) ? ::rmdir(path_.c_str()) : ::unlink(path_.c_str())) != 0)
            return unavailable(errno);
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        // A lock left in a folder (or as a file) made read-only since can still be held.
        if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return unavailable(errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            return err == EWOULDBLOCK ? Result::HeldByOther : unavailable(err);
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || ::stat(path_.c_str(), &st) != 0 || held.st_ino != st.st_ino ||
            held.st_dev != st.st_dev) {
            ::close(fd);
            continue;
        }
        // For a person who looks: which process holds it.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            const ssize_t written = ::write(fd, pid.data(), pid.size());
            (void)written;  // the lock is what counts, not the note
        }
        fd_ = fd;
        return Result::Locked;
    }
    return unavailable(EAGAIN);
}

LockFile::Result LockFile::unavailable(int err) {
    failure_ = std::generic_category().message(err);
    return Result::Unavailable;
}

}  // namespace plat
