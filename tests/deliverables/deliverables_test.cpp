// The bundles this build produced, against the suite's list of deliverables (bundles/deliverables.txt)
// and the README's "not built yet" line: a bundle that a missing package or a CMake condition left out
// of the build fails here instead of vanishing from the validators.
#include <AUComponentABI.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

// Compares a text list of wanted bundles with the bundles the test support code reports, and looks
// inside each built one. parseDeliverables and built turn the two sources into plain records, and
// compare reduces them to one string per difference. These helpers hand problems back as strings
// and leave the gtest failures to their callers, so the last test can feed them wrong input and
// still pass. The tests share no state: each one that needs the list reads the file again, and
// they can run in any order.
struct Deliverable {
    std::string name, format;
    bool expectedMissing = false;
};

struct Built {
    std::string name, format;
};

// The four characters packed with the first in the top byte, giving 0x61757677, to be compared
// with a component description's type.
constexpr UInt32 kViewType = UInt32('a') << 24 | UInt32('u') << 16 | UInt32('v') << 8 | UInt32('w');

std::vector<Deliverable> parseDeliverables(std::istream& in, std::vector<std::string>& problems) {
    std::vector<Deliverable> out;
    std::string line;
    // Counts skipped comments and blank lines too, so the number in a problem matches the line in
    // the file.
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        Deliverable d;
        std::string mark, extra;
        // A line of nothing but blanks is not empty but yields no word, so it is skipped here.
        if (!(ls >> d.name)) continue;
        // Words that are not there leave their strings empty: "a-vst vst" gives no mark and no
        // extra, while a fourth word lands in extra and makes the line malformed.
        ls >> d.format >> mark >> extra;
        if ((d.format != "vst" && d.format != "au") || (!mark.empty() && mark != "expected-missing") || !extra.empty())
            problems.push_back("deliverables line " + std::to_string(n) +
                               " is not \"name vst|au [expected-missing]\": " + line);
        d.expectedMissing = mark == "expected-missing";
        // A malformed line is kept as well as reported, so its name still takes part in later
        // comparisons.
        out.push_back(d);
    }
    return out;
}

// What differs between the list and the build, one line per difference.
std::vector<std::string> compare(const std::vector<Deliverable>& wanted, const std::vector<Built>& built) {
    std::vector<std::string> problems;
    for (const Deliverable& d : wanted) {
        // Matching is by name alone, so a bundle built in the wrong format gives one problem
        // instead of counting as both not built and not listed.
        auto b = std::find_if(built.begin(), built.end(), [&](const Built& x) { return x.name == d.name; });
        if (b == built.end()) {
            if (!d.expectedMissing) problems.push_back(d.name + " (" + d.format + ") was not built");
        } else if (d.expectedMissing) {
            problems.push_back(d.name + " is built but still listed as expected-missing");
        } else if (b->format != d.format) {
            problems.push_back(d.name + " was built as " + b->format + ", not " + d.format);
        }
    }
    // The other direction: built names that the loop over the list never looks for.
    for (const Built& b : built)
        if (std::none_of(wanted.begin(), wanted.end(), [&](const Deliverable& d) { return d.name == b.name; }))
            problems.push_back(b.name + " (" + b.format + ") is built but is no deliverable");
    return problems;
}

std::vector<Deliverable> deliverables() {
    std::ifstream in(tamblor::test::sourceDir() + "/bundles/deliverables.txt");
    EXPECT_TRUE(in) << "bundles/deliverables.txt cannot be read";
    std::vector<std::string> problems;
    auto out = parseDeliverables(in, problems);
    for (const auto& p : problems) ADD_FAILURE() << p;
    return out;
}

std::vector<Built> built() {
    std::vector<Built> out;
    for (const auto& b : tamblor::test::bundles()) out.push_back({b.name, b.format});
    return out;
}

TEST(Deliverables, TheListHoldsTheSixteenOnce) {
    const auto list = deliverables();
    ASSERT_EQ(list.size(), 16u);
    std::set<std::string> names;
    int vst = 0, au = 0;
    for (const auto& d : list) {
        // compare would not notice a name listed twice, as both entries would match the same
        // bundle.
        EXPECT_TRUE(names.insert(d.name).second) << d.name << " is listed twice";
        // The part after the last dash must equal the format, as in "a-vst" and "vst". Without a
        // dash, rfind gives npos, npos + 1 wraps to 0 and the whole name is compared.
        EXPECT_EQ(d.name.substr(d.name.rfind('-') + 1), d.format) << d.name;
        (d.format == "vst" ? vst : au) += 1;
    }
    EXPECT_EQ(vst, 7);
    EXPECT_EQ(au, 9);
}

TEST(Deliverables, TheBuildProducedExactlyTheListedBundles) {
    for (const std::string& p : compare(deliverables(), built())) ADD_FAILURE() << p;
}

// Each built bundle serves its formats: a VST 2 plug-in that is also an RTAS plug-in, or an AudioUnit
// with its view.
TEST(Deliverables, EveryBuiltBundleServesItsFormats) {
    for (const auto& b : tamblor::test::bundles()) {
        SCOPED_TRACE(b.name);
        // RTLD_LOCAL keeps a bundle's symbols from resolving references in libraries loaded later,
        // and RTLD_NODELETE keeps its code mapped after dlclose.
        void* h = dlopen(b.path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);  // as the hosts load them
        ASSERT_NE(h, nullptr) << dlerror();
        if (b.format == "vst") {
            EXPECT_NE(dlsym(h, "VSTPluginMain"), nullptr) << "no VST 2 entry";
            EXPECT_NE(dlsym(h, "NewMachOPlugIn"), nullptr) << "no RTAS entry";
        } else {
            auto proc = reinterpret_cast<TamblorAUBundleProc>(dlsym(h, TAMBLOR_AU_BUNDLE_SYMBOL));
            ASSERT_NE(proc, nullptr) << "no AudioUnit table";
            const TamblorAUBundleTable* table = proc();
            ASSERT_NE(table, nullptr);
            int units = 0, views = 0;
            for (UInt32 i = 0; i < table->count; ++i)
                (table->entries[i].desc.componentType == kViewType ? views : units) += 1;
            // Lower bounds, since a table may hold several of either; every entry that is not a
            // view counts as a unit.
            EXPECT_GE(units, 1) << "no unit";
            EXPECT_GE(views, 1) << "no view";
        }
        dlclose(h);
    }
}

// The README says which bundles are not built yet; it names exactly the expected-missing ones.
TEST(Deliverables, TheReadmeNamesTheMissingOnes) {
    std::ifstream in(tamblor::test::sourceDir() + "/README.md");
    ASSERT_TRUE(in);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::set<std::string> named, missing;
    for (const auto& d : deliverables())
        if (d.expectedMissing) missing.insert(d.name);
    const size_t at = text.find("not built yet:");
    // With nothing missing, the phrase itself has to be gone from the README.
    if (missing.empty()) {
        EXPECT_EQ(at, std::string::npos) << "every bundle is built, yet the README names some as not built yet";
        return;
    }
    ASSERT_NE(at, std::string::npos) << "the README has no \"not built yet:\" sentence";
    // Runs up to the next full stop, or to the end of the text if there is none, as substr clamps
    // the length.
    const std::string sentence = text.substr(at, text.find('.', at) - at);
    std::string word;
    // The added space ends the last word, which would otherwise never reach the check below.
    for (char c : sentence + " ") {
        if ((c >= 'a' && c <= 'z') || c == '-') {
            word += c;
            continue;
        }
        auto endsWith = [&](const char* tail) {
            const std::string t(tail);
            // Strictly longer than the tail, so a bare "-au" is not taken for a name.
            return word.size() > t.size() && word.compare(word.size() - t.size(), t.size(), t) == 0;
        };
        if (endsWith("-vst") || endsWith("-au")) named.insert(word);
        word.clear();
    }
    for (const auto& n : missing)
        EXPECT_TRUE(named.count(n)) << "the README does not name " << n << " as not built yet";
    // Checked both ways, so a bundle that has since been built must also leave the sentence.
    for (const auto& n : named) EXPECT_TRUE(missing.count(n)) << "the README names " << n << " as not built yet";
}

// The comparison itself, on lists made for it.
TEST(Deliverables, ComparisonCatchesEveryKindOfDifference) {
    const std::vector<Deliverable> wanted = {{"a-vst", "vst", false}, {"b-au", "au", false}, {"c-au", "au", true}};
    const struct {
        const char* what;
        std::vector<Built> built;
        const char* problem;  // null: none
    } cases[] = {
        // clang-format off
        {"as listed", {{"a-vst", "vst"}, {"b-au", "au"}}, nullptr},
        {"one removed from the build", {{"a-vst", "vst"}}, "b-au (au) was not built"},
        {"an expected-missing one built", {{"a-vst", "vst"}, {"b-au", "au"}, {"c-au", "au"}},
         // clang-format on
         "c-au is built but still listed as expected-missing"},
        {"wrong format", {{"a-vst", "au"}, {"b-au", "au"}}, "a-vst was built as au, not vst"},
        {"one not listed",
         {{"a-vst", "vst"}, {"b-au", "au"}, {"x-vst", "vst"}},
         "x-vst (vst) is built but is no deliverable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problems = compare(wanted, c.built);
        if (!c.problem) {
            EXPECT_TRUE(problems.empty());
        } else {
            // Exactly one, so a difference must not be reported a second time under another
            // heading.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0], c.problem);
        }
    }
    std::istringstream bad("a-vst vst\nb-au au missing\nc-au aux\n");
    std::vector<std::string> problems;
    parseDeliverables(bad, problems);
    // The first line is well formed, the second has an unknown mark and the third an unknown
    // format.
    EXPECT_EQ(problems.size(), 2u);
}

}  // namespace
