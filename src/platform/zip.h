#pragma once
// Zip archives in the standard PKWARE format, written and read with libzip.
#include <string>
#include <vector>

namespace plat {

struct ZipMember {
    std::string file;  // the file on disk
    std::string name;  // the name stored in the archive
};

// Writes `archive` holding the given files (at least one), replacing any file of that name.
// The archive is built under a temporary name and renamed into place, so a failed write leaves
// an earlier file of that name untouched. Raises plat::IoError naming the file at fault.
void WriteZip(const std::string& archive, const std::vector<ZipMember>& members);

// Extracts every member of `archive` into the existing `folder`, creating subfolders and replacing
// files of the same name. Raises plat::IoError naming the archive when it is missing or damaged or
// holds a member name that would land outside the folder (absolute, or with a ".." part); such an
// archive writes nothing. A member that fails to read leaves the file it would replace untouched.
void ExtractZip(const std::string& archive, const std::string& folder);

}  // namespace plat
