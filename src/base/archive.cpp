#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/globals.h"
#include "base/utils.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/zip.h"

namespace fs = std::filesystem;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Appends at most the part's size at opening; `last` becomes the last byte appended, if any.
void AppendPart(std::FILE* dest, const std::string& Dest, const std::string& part, char& last) {
    File in(std::fopen(part.c_str(), "rb"), &std::fclose);
    if (!in) throw plat::IoError(part, errno);
    struct stat st;
    if (fstat(fileno(in.get()), &st) != 0) throw plat::IoError(part, errno);
    if (S_ISDIR(st.st_mode)) throw plat::IoError(part, EISDIR);
    std::vector<char> buf(1 << 16);
    for (off_t left = st.st_size; left > 0;) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(buf.size())));
        const std::size_t n = std::fread(buf.data(), 1, want, in.get());
        // A part that fails to read part-way is skipped; what came of it stays.
        if (n == 0) return;
        if (std::fwrite(buf.data(), 1, n, dest) != n) throw plat::IoError(Dest, errno);
        last = buf[n - 1];
        left -= static_cast<off_t>(n);
        plat::KeepPainted();
    }
}

}  // namespace

void ZipFile(const std::string& FileName, bool DeleteSource) {
    const fs::path source(FileName);
    const std::string bare = source.filename().string();
    const std::uint8_t dot = LastCharPos(".", bare);
    const fs::path archive = source.parent_path() / (bare.substr(0, dot ? dot - 1 : 0) + ".zip");
    // "x.zip" would be packed into itself and, with DeleteSource, both would be gone.
    if (archive == source) throw plat::IoError(FileName, "Cannot pack a zip archive into itself");
    plat::WriteZip(archive.string(), {{FileName, bare}});
    if (DeleteSource) {
        // The archive is written; a loose copy left behind harms nothing.
        std::error_code ec;
        fs::remove(source, ec);
    }
}

void UnzipAll(const std::string& Dir, const std::string& ZipName, bool DeleteZip) {
    const fs::path archive = fs::path(Dir) / ZipName;
    plat::ExtractZip(archive.string(), Dir);
    if (DeleteZip) {
        // The members are out; an archive left behind harms nothing.
        std::error_code ec;
        fs::remove(archive, ec);
    }
}

void JoinFiles(const std::vector<std::string>& Parts, const std::string& Dest) {
    File dest(std::fopen(Dest.c_str(), "wb"), &std::fclose);
    if (!dest) throw plat::IoError(Dest, errno);
    char last = '\n';
    for (const std::string& part : Parts) {
        if (part.empty()) continue;
        AppendPart(dest.get(), Dest, part, last);
        // A last line without its break would be glued to the next part's first line.
        if (last != '\n' && last != '\r') {
            if (std::fputc('\n', dest.get()) == EOF) throw plat::IoError(Dest, errno);
            last = '\n';
        }
    }
    if (std::fclose(dest.release()) != 0) throw plat::IoError(Dest, errno);
}
