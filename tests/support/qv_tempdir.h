// The one temporary-directory helper of the tests: a new private
// directory under $TMPDIR (or /tmp when it is unset or empty), removed
// with everything in it by remove_tree.
#ifndef QV_TEST_TEMPDIR_H
#define QV_TEST_TEMPDIR_H

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qvtest {

// A new directory named <tmp>/<prefix>XXXXXX; "" when it cannot be made.
inline std::string make_temp_dir(const std::string &prefix = "qvtest")
{
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// Removes a directory made by make_temp_dir, whatever its modes.
inline void remove_tree(const std::string &dir)
{
    if (dir.empty())
        return;
    std::error_code ec;
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

} // namespace qvtest

#endif
