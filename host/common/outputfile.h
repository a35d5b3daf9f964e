#pragma once
// "Write to a temporary file, then rename": an output that appears complete or not at all.
#include <string>

namespace tamblor::host {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& tempPath() const { return temp_; }  // write here
    bool commit(std::string& error);                       // rename onto path()
    void abort();                                          // remove the temporary file now

private:
    std::string path_, temp_;
    bool done_ = false;
};

// Writes bytes to `path` through an OutputFile.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);
bool readWholeFile(const std::string& path, std::string& out, std::string& error);

}  // namespace tamblor::host
