#include "platform/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"

namespace plat {

WholeFile::WholeFile(std::string path) : path_(std::move(path)), tmp_(path_ + ".tmp") {
    // A file of that name is what a stopped run left behind, and a link there is removed, never followed
    // (its target stays as it is); the exclusive create below takes a new file or nothing.
    struct stat st {};
    if (::lstat(tmp_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(tmp_.c_str());
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) throw IoError(path_, errno);
}

WholeFile::~WholeFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(tmp_.c_str());
}

void WholeFile::fail(int err) {
    ::close(std::exchange(fd_, -1));
    ::unlink(tmp_.c_str());
    throw IoError(path_, err);
}

void WholeFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void WholeFile::commit() {
    if (::fsync(fd_) != 0) fail(errno);
    if (::close(std::exchange(fd_, -1)) != 0 || ::rename(tmp_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp_.c_str());
        throw IoError(path_, err);
    }
}

void CopyWhole(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw IoError(from, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    WholeFile out(to);
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IoError(from, errno);
        if (n == 0) break;
        out.write(buf, static_cast<std::size_t>(n));
    }
    out.commit();
}

}  // namespace plat
