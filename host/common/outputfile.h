#pragma once
// "Write to a temporary file, then rename": an output that appears complete or not at all.
#include <cstddef>
#include <memory>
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
    int slot_ = -1;  // where a signal handler finds temp_, -1 when it cannot
};

// Writes bytes to `path` through an OutputFile.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);
// Writes bytes to the temporary file of an OutputFile for `path` and hands it back uncommitted, for a file
// that may appear only once the rest of a command has succeeded; null, with `error` set, when it cannot.
std::unique_ptr<OutputFile> stageFile(const std::string& path, const void* data, size_t size, std::string& error);
// Commits `staged` (nothing when null) after the file at `committed` was put in place; when it cannot,
// `committed` is removed again, so that a failed command leaves neither behind.
bool commitAfter(std::unique_ptr<OutputFile> staged, const std::string& committed, std::string& error);
// State files, scripts and automation lists are small; anything larger than this is refused before it is
// read, so a damaged or hostile file cannot make the host parse for minutes or exhaust memory.
constexpr size_t kMaxReadFileBytes = size_t(16) << 20;
bool readWholeFile(const std::string& path, std::string& out, std::string& error, size_t limit = kMaxReadFileBytes);

// Temporary outputs still open are removed when the host is interrupted (SIGINT, SIGTERM, SIGHUP), which
// then ends by the same signal, so the shell sees the usual status. Installed once by the host's main.
void removeTemporaryOutputsOnSignal();

}  // namespace tamblor::host
