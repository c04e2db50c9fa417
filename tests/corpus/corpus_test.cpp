// The differential corpus: every program in programs/ is compiled and run,
// saved, and its saved code file run, each step by qvtsti in a scratch
// directory of its own.  What the user sees must equal the golden files
// in golden/ byte for byte:
//
//   NAME.out          the output of "qvtsti [-trace] NAME.qv"
//   NAME.status       the exit status of each step
//   NAME.qp/.vn/.st   the files "qvtsti -save -varnams -strfile NAME.qv"
//                     writes (a golden file that is absent: none written)
//   NAME.loaded.out   the output of "qvtsti NAME.qp" on the saved file
//
// Only the time-dependent texts are masked, in the golden files and in
// the output alike: the number of "Execution time X sec" and the text
// after "average call speed".  Programs named trace_* run with -trace.
// A file programs/NAME.littable.set is copied as littable.set into every
// scratch directory of NAME.
//
// QV_CORPUS_REGEN=1 writes the golden files instead of comparing them
// (tests/corpus/regen.sh): only for a change of behaviour that is meant.
#include <gtest/gtest.h>

#include "../support/qv_command.h"
#include "../support/qv_tempdir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

const std::string corpus_dir = QV_CORPUS_DIR;
const std::string programs_dir = corpus_dir + "/programs/";
const std::string golden_dir = corpus_dir + "/golden/";

bool regenerating()
{
    const char *v = std::getenv("QV_CORPUS_REGEN");
    return v && std::string(v) == "1";
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The program names (file names without ".qv"), sorted.
std::vector<std::string> list_programs()
{
    std::vector<std::string> names;
    if (DIR *d = opendir(programs_dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 3 && n.compare(n.size() - 3, 3, ".qv") == 0)
                names.push_back(n.substr(0, n.size() - 3));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Replaces the text from just after `from` up to `to` (exclusive; to the
// end of the line when to is "\n") with mask, wherever `from` occurs.
std::string mask_after(std::string s, const std::string &from, const std::string &to,
                       const std::string &mask)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p)) {
        size_t b = p + from.size();
        size_t e = s.find(to, b);
        if (e == std::string::npos)
            e = s.size();
        s.replace(b, e - b, mask);
        p = b + mask.size();
    }
    return s;
}

std::string mask_times(const std::string &out)
{
    std::string s = mask_after(out, "\nExecution time ", " sec", "#.##");
    return mask_after(s, " calls, average call speed ", "\n", "###");
}

using Outcome = qvtest::CommandResult;

Outcome qvtsti(const std::string &dir, const std::string &args)
{
    return qvtest::run_command("cd '" + dir + "' && '" QVTSTI_PATH "' " + args + " < /dev/null 2>&1");
}

// ---- readable differences -------------------------------------------------------

std::vector<std::string> split_lines(const std::string &s)
{
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// A line diff ("-" golden, "+" actual) with two lines of context, from the
// longest common subsequence; for very long texts only the first
// differing line and its neighbourhood.
std::string text_diff(const std::string &want, const std::string &got)
{
    std::vector<std::string> a = split_lines(want), b = split_lines(got);
    std::ostringstream o;
    size_t n = a.size(), m = b.size();
    if (n * m > 4000000) {
        size_t k = 0;
        while (k < n && k < m && a[k] == b[k])
            ++k;
        o << "first difference at line " << k + 1 << "\n";
        for (size_t i = k; i < std::min(n, k + 5); ++i)
            o << "-" << a[i] << "\n";
        for (size_t i = k; i < std::min(m, k + 5); ++i)
            o << "+" << b[i] << "\n";
        return o.str();
    }
    std::vector<std::vector<unsigned>> lcs(n + 1, std::vector<unsigned>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    struct Line { char tag; std::string text; };
    std::vector<Line> all;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            all.push_back({ ' ', a[i++] });
            ++j;
        } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
            all.push_back({ '-', a[i++] });
        } else {
            all.push_back({ '+', b[j++] });
        }
    }
    size_t shown = 0, last = 0;
    for (size_t k = 0; k < all.size() && shown < 200; ++k) {
        bool near = false;
        for (size_t d = k >= 2 ? k - 2 : 0; d <= k + 2 && d < all.size(); ++d)
            near = near || all[d].tag != ' ';
        if (!near)
            continue;
        if (last && k > last + 1)
            o << "@@ line " << k + 1 << "\n";
        o << all[k].tag << all[k].text << "\n";
        last = k;
        ++shown;
    }
    if (want.size() != got.size() && want.substr(0, std::min(want.size(), got.size())) ==
                                         got.substr(0, std::min(want.size(), got.size())))
        o << "(one text is the other's beginning: " << want.size() << " vs " << got.size()
          << " bytes)\n";
    return o.str();
}

std::string hex_window(const std::string &s, size_t at)
{
    std::ostringstream o;
    size_t from = at >= 16 ? at - 16 : 0;
    char buf[8];
    for (size_t k = from; k < std::min(s.size(), at + 16); ++k) {
        snprintf(buf, sizeof buf, k == at ? "[%02x]" : "%02x ", (unsigned char)s[k]);
        o << buf;
    }
    return o.str();
}

std::string bytes_diff(const std::string &want, const std::string &got)
{
    size_t k = 0;
    while (k < want.size() && k < got.size() && want[k] == got[k])
        ++k;
    std::ostringstream o;
    o << "sizes " << want.size() << " (golden) and " << got.size() << " (now); first difference at byte "
      << k << "\n  golden: " << hex_window(want, k) << "\n  now:    " << hex_window(got, k) << "\n";
    return o.str();
}

// ---- the cases ----------------------------------------------------------------------

class Corpus : public ::testing::TestWithParam<std::string> {
protected:
    std::string name, source, companion;
    std::vector<std::string> dirs;

    void SetUp() override
    {
        name = GetParam();
        source = read_file(programs_dir + name + ".qv");
        ASSERT_FALSE(source.empty()) << programs_dir + name + ".qv";
        if (exists(programs_dir + name + ".littable.set"))
            companion = read_file(programs_dir + name + ".littable.set");
    }
    void TearDown() override
    {
        for (const std::string &d : dirs)
            qvtest::remove_tree(d);
    }
    // A new scratch directory holding the companion constants file.
    std::string scratch()
    {
        std::string d = qvtest::make_temp_dir("qvcorpus");
        EXPECT_FALSE(d.empty());
        dirs.push_back(d);
        if (!companion.empty())
            write_file(d + "/littable.set", companion);
        return d;
    }
    // Compares with (or, regenerating, writes) golden/NAME<ext>.  A file
    // that was not made has no golden file.
    void check(const std::string &ext, bool made, const std::string &now, bool binary = false)
    {
        std::string path = golden_dir + name + ext;
        if (regenerating()) {
            if (made)
                write_file(path, now);
            else
                std::remove(path.c_str());
            return;
        }
        bool golden = exists(path);
        if (!made) {
            EXPECT_FALSE(golden) << name << ext << " was written before and is not now";
            return;
        }
        if (!golden) {
            ADD_FAILURE() << name << ext << " is written now and has no golden file";
            return;
        }
        std::string want = read_file(path);
        if (want != now)
            ADD_FAILURE() << name << ext << " differs from its golden file\n"
                          << (binary ? bytes_diff(want, now) : text_diff(want, now));
    }
};

TEST_P(Corpus, MatchesItsGoldenFiles)
{
    const std::string qv = name + ".qv", qp = name + ".qp";
    const bool traced = name.rfind("trace_", 0) == 0;

    std::string runDir = scratch();
    write_file(runDir + "/" + qv, source);
    Outcome run = qvtsti(runDir, std::string(traced ? "-trace " : "") + qv);
    check(".out", true, mask_times(run.out));

    std::string saveDir = scratch();
    write_file(saveDir + "/" + qv, source);
    Outcome save = qvtsti(saveDir, "-save -varnams -strfile " + qv);
    std::string status = "run " + std::to_string(run.status) + "\nsave " + std::to_string(save.status) + "\n";
    bool saved = exists(saveDir + "/" + qp);
    check(".qp", saved, read_file(saveDir + "/" + qp), true);
    for (const char *side : { ".vn", ".st" })
        check(side, exists(saveDir + "/" + name + side), read_file(saveDir + "/" + name + side));

    Outcome load{ 0, "" };
    if (saved) {
        std::string loadDir = scratch();
        write_file(loadDir + "/" + qp, read_file(saveDir + "/" + qp));
        load = qvtsti(loadDir, qp);
        status += "load " + std::to_string(load.status) + "\n";
    }
    check(".loaded.out", saved, mask_times(load.out));
    check(".status", true, status);
}

std::string case_name(const ::testing::TestParamInfo<std::string> &info)
{
    std::string s = info.param;
    for (char &c : s)
        if (!isalnum((unsigned char)c))
            c = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Programs, Corpus, ::testing::ValuesIn(list_programs()), case_name);

// Every golden file belongs to a program: a program taken out takes its
// golden files with it.
TEST(CorpusFiles, EveryGoldenFileHasItsProgram)
{
    std::vector<std::string> programs = list_programs();
    ASSERT_FALSE(programs.empty()) << programs_dir;
    DIR *d = opendir(golden_dir.c_str());
    ASSERT_NE(d, nullptr) << golden_dir;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        bool owned = false;
        for (const std::string &p : programs)
            for (const char *ext : { ".out", ".status", ".qp", ".vn", ".st", ".loaded.out" })
                owned = owned || n == p + ext;
        EXPECT_TRUE(owned) << "golden/" << n << " belongs to no program in programs/";
    }
    closedir(d);
}

} // namespace
