#pragma once
// The progress line of long jobs on stderr: redrawn in place on a terminal, a line per tenth otherwise.
#include <cstddef>
#include <cstdio>
#include <string>

namespace tamblor::host {

class Progress {
public:
    // Shows nothing for jobs shorter than `minimumSeconds` of audio.
    Progress(std::string label, size_t totalFrames, double sampleRate, double minimumSeconds = 20.0, FILE* to = stderr);
    ~Progress();
    void update(size_t doneFrames);
    void finish();  // ends the line
    bool shown() const { return enabled_; }

private:
    std::string label_;
    size_t total_;
    double rate_;
    bool enabled_, terminal_, finished_ = false;
    int lastStep_ = -1;
    FILE* to_;
};

}  // namespace tamblor::host
