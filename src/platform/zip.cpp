#include "platform/zip.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/errors.h"
#include "platform/messages.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

struct ArchiveDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

struct MemberClose {
    void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using Member = std::unique_ptr<zip_file_t, MemberClose>;

std::string SystemReason(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string ZipReason(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string reason = zip_error_strerror(&err);
    zip_error_fini(&err);
    return reason;
}

[[noreturn]] void RaiseArchive(const std::string& archive, const std::string& what,
                               const std::string& reason) {
    throw IoError(archive, what + " (" + reason + ")");
}

// The temporary file goes before the error is raised, so nothing half-made stays behind.
[[noreturn]] void DropAndRaise(const std::string& tmp, const std::string& path, const std::string& what,
                               const std::string& reason) {
    std::remove(tmp.c_str());
    RaiseArchive(path, what, reason);
}

// Opened here rather than by libzip, which reports a missing file only when writing and without its name.
void AddMember(zip_t* za, const ZipMember& m, const std::string& tmp) {
    std::FILE* in = std::fopen(m.file.c_str(), "rb");
    if (!in) DropAndRaise(tmp, m.file, "Cannot read file for zip archive", SystemReason(errno));
    zip_source_t* src = zip_source_filep(za, in, 0, -1);  // closes `in` when freed
    if (!src) DropAndRaise(tmp, m.file, "Cannot read file for zip archive", zip_strerror(za));
    if (zip_file_add(za, m.name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(src);
        DropAndRaise(tmp, m.file, "Cannot add file to zip archive", zip_strerror(za));
    }
}

// Both separators count, as archives made on other systems may use "\".
bool SafeMemberName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() > 1 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
    const std::string_view rest(name);
    for (std::size_t start = 0;;) {
        const std::size_t end = rest.find_first_of("/\\", start);
        if (rest.substr(start, end - start) == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

Archive OpenForReading(const std::string& archive) {
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) RaiseArchive(archive, "Cannot open zip archive", ZipReason(code));
    return Archive(za);
}

std::vector<std::string> CheckedNames(zip_t* za, const std::string& archive) {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        if (!name) RaiseArchive(archive, "Damaged zip archive", zip_strerror(za));
        if (!SafeMemberName(name))
            throw IoError(archive, "Unsafe member name \"" + std::string(name) + "\" in zip archive");
        names.emplace_back(name);
    }
    return names;
}

void EnsureFolders(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw IoError(dir.string(), ec.message());
}

// A new file only: whatever already has the name, a link above all, is left alone.
std::FILE* CreateExclusive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) ::close(fd);
    return file;
}

// A folder of the member's path below `folder` that is a symbolic link would take the member elsewhere.
void RefuseLinkedFolders(const std::string& archive, const fs::path& folder, const std::string& name) {
    fs::path at = folder;
    const fs::path parent = fs::path(name).parent_path();
    for (const fs::path& part : parent) {
        at /= part;
        std::error_code ec;
        if (fs::is_symlink(at, ec))
            throw IoError(archive, "Member \"" + name + "\" would be written through the link " + at.string());
    }
}

// Written beside the target and renamed over it, so a member that fails to read keeps the old file.
void ExtractMember(zip_t* za, zip_uint64_t index, const std::string& archive, const std::string& name,
                   const fs::path& target) {
    const std::string what = "Cannot read member \"" + name + "\" of zip archive";
    Member zf(zip_fopen_index(za, index, 0));
    if (!zf) RaiseArchive(archive, what, zip_strerror(za));
    const std::string tmp = target.string() + ".tmp";
    // A plain file of that name is what a run stopped mid-extraction left behind; a link stays, and
    // the exclusive create below refuses it.
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(tmp, ec))) fs::remove(tmp, ec);
    std::FILE* out = CreateExclusive(tmp);
    if (!out) throw IoError(tmp, SystemReason(errno));
    std::vector<char> buf(1 << 16);
    zip_int64_t n;
    int writeErr = 0;
    while ((n = zip_fread(zf.get(), buf.data(), buf.size())) > 0) {
        if (std::fwrite(buf.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
            writeErr = errno;
            break;
        }
        KeepPainted();
    }
    if (std::fclose(out) != 0 && !writeErr) writeErr = errno;
    if (n < 0) DropAndRaise(tmp, archive, what, zip_file_strerror(zf.get()));
    if (writeErr) DropAndRaise(tmp, target.string(), "Cannot write file", SystemReason(writeErr));
    if (std::rename(tmp.c_str(), target.c_str()) != 0)
        DropAndRaise(tmp, target.string(), "Cannot write file", SystemReason(errno));
}

}  // namespace

void WriteZip(const std::string& archive, const std::vector<ZipMember>& members) {
    const std::string tmp = archive + ".tmp";
    // libzip writes no file at all for an archive without members.
    if (members.empty()) RaiseArchive(archive, "Cannot write zip archive", "no files given");
    int code = 0;
    Archive za(zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za) DropAndRaise(tmp, archive, "Cannot write zip archive", ZipReason(code));
    for (const ZipMember& m : members) AddMember(za.get(), m, tmp);
    if (zip_close(za.get()) != 0)
        DropAndRaise(tmp, archive, "Cannot write zip archive", zip_strerror(za.get()));
    za.release();  // closed: nothing left to discard
    if (std::rename(tmp.c_str(), archive.c_str()) != 0)
        DropAndRaise(tmp, archive, "Cannot write zip archive", SystemReason(errno));
}

void ExtractZip(const std::string& archive, const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw IoError(folder, "Folder not found");
    const Archive za = OpenForReading(archive);
    // Every name is checked before anything is written, so an unsafe archive leaves the folder as it was.
    const std::vector<std::string> names = CheckedNames(za.get(), archive);
    for (const std::string& name : names) RefuseLinkedFolders(archive, folder, name);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const fs::path target = fs::path(folder) / names[i];
        if (names[i].back() == '/') {
            EnsureFolders(target);
            continue;
        }
        EnsureFolders(target.parent_path());
        ExtractMember(za.get(), i, archive, names[i], target);
    }
}

}  // namespace plat
