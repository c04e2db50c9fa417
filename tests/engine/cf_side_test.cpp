// The side files of a code file: their names, ".vn", ".st" and ".fn".
#include "cf_test_util.h"

using namespace qvtest;

// ---- side files ------------------------------------------------------------------------

class CfFileSide : public CfFileTest {};

// The cases fix which ".qp" gives way to the extension: the first one in the file name, so
// "a.qp.qp" becomes "a.fn.qp". A ".qp" in a directory does not count, so "x.qpdata/prog" has no
// side file.
TEST_F(CfFileSide, NamesLookAtTheFileNameOnly)
{
    struct Case {
        const char *code, *ext, *want; // want 0: no side file
    };
    const std::vector<Case> cases = {
        { "prog.qp", ".vn", "prog.vn" },
        { "dir/prog.qp", ".st", "dir/prog.st" },
        { "x.qpdata/prog.qp", ".vn", "x.qpdata/prog.vn" },
        { "x.qpdata/prog", ".vn", nullptr },
        { "a.qp.qp", ".fn", "a.fn.qp" },
        { "prog.qv", ".vn", nullptr },
    };
    for (const Case &c : cases) {
        char out[64];
        int ok = cf_side_name(c.code, c.ext, out, sizeof out);
        EXPECT_EQ(ok, c.want ? 1 : 0) << c.code;
        // A null want must not reach EXPECT_STREQ as text, and out is only worth comparing after a
        // reported success.
        if (c.want && ok) {
            EXPECT_STREQ(out, c.want) << c.code;
        }
    }
    char tiny[4];
    // "prog.vn" needs 8 bytes with its zero; with 4 the call must fail rather than give a
    // shortened name.
    EXPECT_EQ(cf_side_name("prog.qp", ".vn", tiny, sizeof tiny), 0);
}

TEST_F(CfFileSide, WrittenAndReadBack)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("x.qpdata"));
    std::string path = dir.file("x.qpdata/prog.qp");
    // These flags make the save write ".vn" and ".st" too; TearDown clears them for the next test.
    save_names = save_strings = 1;
    compile_save("int alpha 1; str beta \"two\\nlines\"; stdout beta \"|\";", path);
    EXPECT_EQ(read_text(dir.file("x.qpdata/prog.vn")), "alpha\nbeta\n");
    // The line feed inside beta is written as backslash and n, so each string keeps to one line.
    // The int constant gets no line here.
    EXPECT_EQ(read_text(dir.file("x.qpdata/prog.st")), "two\\nlines\n|\n");
    // This name would appear if the ".qp" of the directory were replaced instead.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.vndata")));

    // A hand-edited ".st" replaces the texts; an escaped line feed comes
    // back as one.
    write_text(dir.file("x.qpdata/prog.st"), "new\\ntext\r\n");
    Loaded l = load_run(path);
    ASSERT_EQ(l.ok, 1);
    // The edited file has one line for two strings: the first is replaced, without its carriage
    // return, and "|" keeps its text from the code file.
    EXPECT_EQ(l.out, "new\ntext|");
    EXPECT_EQ(vd_names_known, 1);
    EXPECT_STREQ(AR_AT(name_page, VARNAME, 1)->text, "beta");

    // Without side files the names are generated.
    std::filesystem::remove(dir.file("x.qpdata/prog.vn"));
    std::filesystem::remove(dir.file("x.qpdata/prog.st"));
    l = load_run(path);
    ASSERT_EQ(l.ok, 1);
    // The edit changed only the loaded values, so the code file still yields the compiled text.
    EXPECT_EQ(l.out, "two\nlines|");
    EXPECT_EQ(vd_names_known, 0);
    EXPECT_STREQ(vd_name(AR_AT(var_page, VARDESC, 1)), "var_1");
}

TEST_F(CfFileSide, LongStLineIsWholeBothWays)
{
    // 256 bytes that each escape to three characters: one 768-character line.
    TempDir dir;
    std::string path = dir.file("s.st");
    VARDESC *a = make_value(TY_STR);
    VARDESC *b = make_value(TY_STR, "short");
    std::string big(256, '\x1F');
    STRDESC in;
    st_ctoif(big.c_str(), &in);
    st_dup((STRDESC *)a->value.p, &in);
    ASSERT_EQ(cf_write_strings(path.c_str()), 1);
    std::string file = read_text(path);
    size_t nl = file.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(nl, 768u);
    EXPECT_EQ(file.substr(nl + 1), "short\n");

    // Both strings are overwritten first, so the checks below pass only if cf_read_strings
    // restores them.
    st_ctoif("", &in);
    st_dup((STRDESC *)a->value.p, &in);
    st_dup((STRDESC *)b->value.p, &in);
    ASSERT_EQ(cf_read_strings(path.c_str()), 1);
    STRDESC *s = (STRDESC *)a->value.p;
    EXPECT_EQ(std::string(s->begin, s->end), big);
    EXPECT_EQ(text(b), "short");
}

TEST_F(CfFileSide, LongLinesAreCutNotSplit)
{
    TempDir dir;
    std::string vn = dir.file("p.vn");
    write_text(vn, std::string(40, 'n') + "\nsecond\n");
    ASSERT_EQ(cf_read_varnames(vn.c_str()), 1);
    // Of the 40 characters 33 are kept. The other 7 must be dropped up to the line feed, or they
    // would become name 1 in place of "second".
    EXPECT_EQ(std::string(AR_AT(name_page, VARNAME, 0)->text), std::string(33, 'n'));
    EXPECT_STREQ(AR_AT(name_page, VARNAME, 1)->text, "second");
    EXPECT_EQ(vd_names_known, 1);
    EXPECT_EQ(cf_read_varnames(dir.file("none.vn").c_str()), 0);
    // The successful read above left this at 1, so a failed read must clear it.
    EXPECT_EQ(vd_names_known, 0);

    // A hand-made ".st" line longer than a str value: cut at 256.
    std::string st = dir.file("p.st");
    write_text(st, std::string(300, 'q') + "\n");
    VARDESC *v = make_value(TY_STR, "old");
    ASSERT_EQ(cf_read_strings(st.c_str()), 1);
    EXPECT_EQ(text(v), std::string(256, 'q'));
}

TEST_F(CfFileSide, OperationNamesFile)
{
    TempDir dir;
    std::string fn = dir.file("ops.fn");
    // The text below is laid out for these counts: up to two name and description pairs for
    // "word", three for "insubs". Other counts would shift the meaning of its lines.
    ASSERT_EQ(op_ndesc(op_find("word")), 2u);
    ASSERT_EQ(op_ndesc(op_find("insubs")), 3u);
    std::string longAlias(300, 'L');
    // An entry is the operation name, its alias, the descriptor pairs, help lines starting with
    // "#", then one separator line, whatever it holds. A lone "`" leaves its field unset.
    write_text(fn,
               "` operation names\n"
               "no such operation\n"
               "word\r\n"
               "`\n"                 // no alias
               "text\n"
               "the text to search\n"
               "`\n"                 // name left unset
               "which word\n"
               "#Word number n\n"
               "#of a text\n"
               "----\n"              // separator
               "insubs\n"
               "ins\n"
               "what\n"
               "\n"                  // ends the descriptors early
               "#Finds a text\n"
               "puts\n"              // the separator: this entry is lost
               "putsalias\n"
               "\n"
               "fileputs\n" +
                   longAlias + "\n"
                   "file name\n");
    // Here 0 means success, unlike the 1 of cf_read_varnames and cf_read_strings; the unknown
    // operation and the lost entry do not make the read fail.
    EXPECT_EQ(cf_read_names(fn.c_str()), 0);

    OPERDESC *word = op_find("word");
    EXPECT_EQ(word->alias, nullptr);
    EXPECT_STREQ(word->params[0].name, "text");
    EXPECT_STREQ(word->params[0].descr, "the text to search");
    EXPECT_EQ(word->params[1].name, nullptr);
    EXPECT_STREQ(word->params[1].descr, "which word");
    // Help lines lose their "#" and are joined by a line feed, with none at the end.
    EXPECT_STREQ(word->help, "Word number n\nof a text");

    OPERDESC *insubs = op_find("insubs");
    EXPECT_STREQ(insubs->alias, "ins");
    // An alias also works as a lookup key and leads to the same descriptor.
    EXPECT_EQ(op_find("ins"), insubs);
    EXPECT_STREQ(insubs->params[0].name, "what");
    EXPECT_EQ(insubs->params[0].descr, nullptr);
    EXPECT_STREQ(insubs->help, "Finds a text");

    EXPECT_EQ(op_find("puts")->alias, nullptr);
    OPERDESC *fileputs = op_find("fileputs");
    ASSERT_NE(fileputs->alias, nullptr);
    EXPECT_EQ(std::string(fileputs->alias), std::string(256, 'L'));
    // The 44 characters cut from the alias must not spill into the next field.
    EXPECT_STREQ(fileputs->params[0].name, "file name");

    EXPECT_EQ(cf_read_names(dir.file("missing.fn").c_str()), 1);
}

TEST_F(CfFileSide, NamesFileBesideTheCodeFile)
{
    TempDir dir;
    compile_save("stdout \"x\";", dir.file("p.qp"));
    write_text(dir.file("p.fn"), "stdout\nprint\n");
    // Loading the code file is enough to pick up "p.fn", which may end right after the alias.
    Loaded l = load_run(dir.file("p.qp"));
    ASSERT_EQ(l.ok, 1);
    EXPECT_STREQ(op_find("stdout")->alias, "print");
}
