#pragma once
// Known findings of the format validators: a check's problem on a bundle that is not settled yet, named by the
// exact problem lines it gives, so that nothing else the check reports hides behind it. Each expected line is
// matched against a whole problem line; '*' in it stands for any run of characters (a figure that varies),
// every other character for itself.
#include <string>
#include <string_view>
#include <vector>

namespace tamblor::test {

// Whether `line` is `pattern` with each '*' standing for any run of characters.
inline bool matchesLine(std::string_view pattern, std::string_view line) {
    size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
    while (l < line.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = l;
        } else if (p < pattern.size() && pattern[p] == line[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// How the problems a check reported stand against the lines a known finding expects.
struct FindingMatch {
    std::vector<std::string> unexpected;  // problems that no expected line matches: new faults
    std::vector<std::string> missing;     // expected lines that no problem matches: the finding changed or went
    bool holds() const { return unexpected.empty() && missing.empty(); }
};

inline FindingMatch matchFinding(const std::vector<std::string>& expected, const std::vector<std::string>& problems) {
    FindingMatch m;
    for (const auto& problem : problems) {
        bool known = false;
        for (const auto& e : expected) known = known || matchesLine(e, problem);
        if (!known) m.unexpected.push_back(problem);
    }
    for (const auto& e : expected) {
        bool seen = false;
        for (const auto& problem : problems) seen = seen || matchesLine(e, problem);
        if (!seen) m.missing.push_back(e);
    }
    return m;
}

// A check's report as lines: one problem per line, empty lines left out.
inline std::vector<std::string> problemLines(const std::string& report) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        if (end > start) lines.push_back(report.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace tamblor::test
