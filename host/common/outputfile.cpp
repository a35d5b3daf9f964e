#include "outputfile.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <fstream>

namespace tamblor::host {

namespace {
std::atomic<unsigned> gCounter{0};

// The temporary paths a signal handler may remove: fixed storage, so the handler neither allocates nor
// locks. A slot's path is complete before `used` is set and stays until `used` is cleared.
struct TempSlot {
    std::atomic<bool> used{false};
    char path[4096];
};
TempSlot gTemps[16];

std::mutex gTempsLock;  // between threads opening outputs; the handler takes no lock

int registerTemp(const std::string& path) {
    if (path.size() >= sizeof gTemps[0].path) return -1;
    std::lock_guard<std::mutex> lock(gTempsLock);
    for (int i = 0; i < int(std::size(gTemps)); ++i) {
        if (gTemps[i].used.load(std::memory_order_relaxed)) continue;
        std::memcpy(gTemps[i].path, path.c_str(), path.size() + 1);
        gTemps[i].used.store(true, std::memory_order_release);
        return i;
    }
    return -1;
}

void unregisterTemp(int slot) {
    if (slot >= 0) gTemps[slot].used.store(false, std::memory_order_release);
}

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onInterrupt(int sig) {
    // All three signals stay blocked while this runs, and the handler stays installed until the files are
    // gone: a second signal (`timeout` sends one to the process and one to its group; users press Ctrl-C
    // twice) then waits instead of ending the process first. A handler reset on entry (SA_RESETHAND) leaves a moment,
    // before the handler runs, in which that second signal kills the process with its files in place.
    for (auto& t : gTemps)
        if (t.used.load(std::memory_order_acquire)) unlink(t.path);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // Pending until the handler returns, then ends the process by this signal, so the shell sees the
    // usual status.
    raise(sig);
}

}  // namespace

void removeTemporaryOutputsOnSignal() {
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    for (int sig : kInterrupts) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = 0;
    for (int sig : kInterrupts) {
        struct sigaction old {};
        // A signal the caller's shell ignores (nohup, background jobs) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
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
    slot_ = registerTemp(temp_);
}

OutputFile::~OutputFile() {
    if (!done_) abort();
    unregisterTemp(slot_);
}

bool OutputFile::commit(std::string& error) {
    if (done_) return false;
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error = "cannot write '" + path_ + "': " + std::strerror(errno);
        abort();
        return false;
    }
    done_ = true;
    unregisterTemp(slot_);
    slot_ = -1;
    return true;
}

void OutputFile::abort() {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    done_ = true;
    unregisterTemp(slot_);
    slot_ = -1;
}

std::unique_ptr<OutputFile> stageFile(const std::string& path, const void* data, size_t size, std::string& error) {
    auto out = std::make_unique<OutputFile>(path);
    std::ofstream f(out->tempPath(), std::ios::binary | std::ios::trunc);
    if (!f) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    f.write(static_cast<const char*>(data), std::streamsize(size));
    f.flush();
    f.close();
    if (!f) {
        error = "cannot write '" + path + "': write failed";
        return nullptr;
    }
    return out;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error) {
    auto out = stageFile(path, data, size, error);
    return out && out->commit(error);
}

bool commitAfter(std::unique_ptr<OutputFile> staged, const std::string& committed, std::string& error) {
    if (!staged || staged->commit(error)) return true;
    std::error_code ec;
    std::filesystem::remove(committed, ec);
    return false;
}

bool readWholeFile(const std::string& path, std::string& out, std::string& error, size_t limit) {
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
    auto tooLarge = [&] {
        error = "cannot read '" + path + "': larger than " + std::to_string(limit >> 20) + " MiB";
        return false;
    };
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > limit) return tooLarge();
    // Pipes and devices have no size to look at: read at most one byte past the limit.
    std::string data;
    char buf[65536];
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        data.append(buf, size_t(f.gcount()));
        if (data.size() > limit) return tooLarge();
    }
    out = std::move(data);
    return true;
}

}  // namespace tamblor::host
