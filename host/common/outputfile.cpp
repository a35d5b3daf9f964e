#include "outputfile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tamblor::host {

namespace {
std::atomic<unsigned> gCounter{0};
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    std::filesystem::path p(path_);
    std::filesystem::path dir = p.parent_path();
    std::string name(1, '.');
    name += p.filename().string();
    name += ".tmp" + std::to_string(getpid()) + "-" + std::to_string(gCounter++);
    // Keep the extension so that format detection by name still works on the temporary file.
    name += p.extension().string();
    temp_ = (dir / name).string();
}

OutputFile::~OutputFile() {
    if (!done_) abort();
}

bool OutputFile::commit(std::string& error) {
    if (done_) return false;
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error = "cannot write '" + path_ + "': " + std::strerror(errno);
        abort();
        return false;
    }
    done_ = true;
    return true;
}

void OutputFile::abort() {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    done_ = true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error) {
    OutputFile out(path);
    {
        std::ofstream f(out.tempPath(), std::ios::binary | std::ios::trunc);
        if (!f) {
            error = "cannot write '" + path + "': " + std::strerror(errno);
            return false;
        }
        f.write(static_cast<const char*>(data), std::streamsize(size));
        f.flush();
        if (!f) {
            error = "cannot write '" + path + "': write failed";
            return false;
        }
    }
    return out.commit(error);
}

bool readWholeFile(const std::string& path, std::string& out, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot read '" + path + "': is a directory";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace tamblor::host
