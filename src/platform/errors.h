#pragma once
// The program's failures: exceptions with a readable message, shown by the default error report.
#include <stdexcept>
#include <string>
#include <system_error>

namespace plat {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A database failure; the message names the table and column where there is one.
class DbError : public Error {
public:
    using Error::Error;
};

// An input/output failure; the message names the file and the operating system's reason.
class IoError : public Error {
public:
    IoError(const std::string& path, const std::string& reason)
        : Error(reason + ": \"" + path + "\""), path_(path) {}
    // The reason of an errno value.
    IoError(const std::string& path, int err) : IoError(path, std::generic_category().message(err)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A text that is not a number.
class ConvertError : public Error {
public:
    using Error::Error;
};

}  // namespace plat
