// The code walker and the program object's tree-building hooks: what
// compiled code rebuilds, in which order the hooks hear of it, which
// operation a shared handler comes back as, and code the walker refuses
// (error 65, never a read outside the pages, endless recursion or a hang),
// both written straight into the code page and as code files that the
// reader lets through.
#include "cf_test_util.h"
#include "cw_walk.h"
#include "tb_hooks.h"
#include "tree_builder.h"
#include "tree_dump.h"
#include "tree_test_util.h"

using namespace qvtest;

namespace {

// Fixture for tests that put code into the engine's pages, by compiling a text or by writing
// records by hand, and then have cw_walk_code rebuild the tree from it. The walk gives 1 when the
// code was accepted and 0, with the reason in if_c_error, when it was refused.
class CodeWalker : public TreeTest {
protected:
    // The code-file test reads and writes files by bare names such as p.qv, so the scratch
    // directory is entered after the base set-up and left before the base tear-down.
    ScratchCwd cwd;
    void SetUp() override
    {
        TreeTest::SetUp();
        cwd.enter();
    }
    void TearDown() override
    {
        // Two tests replace the tb_ hook pointers and leave them replaced. Without this call a
        // later walk in the same process would still feed their lambdas instead of building a
        // tree.
        tb_install();
        cwd.leave();
        TreeTest::TearDown();
    }
    // Compiles a source text into the pages and walks it into the tree.
    int walk_text(const std::string &src)
    {
        Outcome o = compile_only(src);
        // A fatal assertion needs a function returning void, so a failed compile is only recorded
        // here and the walk still runs. Callers check the walk's result themselves.
        EXPECT_EQ(o.compile, 0) << src;
        return cw_walk_code();
    }
    // A fresh code page; records are written from its start.
    void fresh_code()
    {
        env_clear_code();
        code_page->mark = code_page->begin;
    }
    // Result slot i of the results page, typed.
    static VARDESC *res(unsigned i, int ty)
    {
        VARDESC *v = AR_AT(res_page, VARDESC, i);
        // The page has to grow over the slot before its fields are set, since growing is what
        // marks slots as in use by the page.
        env_grow(res_page, (char *)(v + 1));
        // The top only moves up, so asking for a low slot after a higher one does not drop the
        // higher one from the page.
        if (res_page->top < (char *)(v + 1))
            res_page->top = (char *)(v + 1);
        v->type = ty >= 0 ? TY(ty) : nullptr;
        v->flags = VF_RESULT | VF_EMPTY;
        return v;
    }
    // The lookup result is dereferenced at once, so a name given here has to be in the operation
    // table.
    static OP_HANDLER H(const char *name) { return op_find(name)->handler; }
    static VARDESC *declared(int ty, int array = 0)
    {
        VARDESC *v = vd_create_var(nullptr, TY(ty), array);
        EXPECT_NE(v, nullptr);
        return v;
    }
};

TEST_F(CodeWalker, EmptyCodeLeavesTheTreeEmpty)
{
    fresh_code();
    EXPECT_EQ(cw_walk_code(), 1); // nothing written
    CodeBuilder cb;
    cb.begin();
    cb.end(); // 0, all ones
    EXPECT_EQ(cw_walk_code(), 1);
    EXPECT_EQ(if_c_error, 0);
    // An empty block has no null list: its first pointer leads to the block's own end node.
    EXPECT_EQ(tree->root->first, &tree->root->end);
}

// The Part's cases: a nested call and a literal, a converted value, an
// array declaration, nested blocks.
TEST_F(CodeWalker, RebuildsCallsConstantsConversionsArraysAndBlocks)
{
    ASSERT_EQ(walk_text("int a; a = ( 2 + 2 ); float f; f = a; int v[3]; v[1] = a;"
                        " if TRUE { if FALSE { puts 1; }; puts 2; }; puts 3; uint n 2; int w[n];"),
              1);
    EXPECT_EQ(if_c_error, 0);
    // In the dump /i marks infix use and [] an indexing. A conversion gets no node of its own: f =
    // a comes back as a call on a:int directly, although the compiled code converts the value
    // first. An array declaration appears as an indexing by its size.
    EXPECT_EQ(dump_block(tree->root),
              "{int(a:int); =/i(a:int, +/i(float'2.0000000E+000', float'2.0000000E+000')); "
              "float(f:float); =/i(f:float, a:int); "
              "int([](v[]:int, uint'3')); =/i([](v[]:int, uint'1'), a:int); "
              "if(bool'TRUE', {if(bool'FALSE', {puts(str'1')}); puts(str'2')}); puts(str'3'); "
              "uint(n:uint, uint'2'); int([](w[]:int, n:uint))}");
    // The literal 2 is one constant bound to two positions: its count is
    // one per position (the binding counts; the walker adds nothing).
    OperationCall *plus = tree->root->first->next->first->next->call;
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->first->value, plus->first->next->value);
    EXPECT_EQ(plus->first->value->refs, 2u);
    // The array is marked and typed by its declaration; blocks nest by
    // their positions, one level deeper each.
    OperationCall *decl = tree->root->first->next->next->next->next;
    // decl is the fifth statement, int v[3]. Its single parameter is the indexing call, whose
    // first parameter is the array itself.
    VARDESC *v = decl->first->call->first->value;
    EXPECT_TRUE(v->flags & VF_ARRAY);
    EXPECT_EQ(v->type, TY(TY_INT));
    // Two statements after the declaration comes the outer if; its first parameter is the
    // condition and its second holds the block.
    OperationBlock *outer = decl->next->next->first->next->block;
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->depth, 1u);
    EXPECT_EQ(outer->first->first->next->block->depth, 2u);
    // Owners lead back up in two steps: from the block to the parameter that holds it, and from
    // there to the if call.
    EXPECT_EQ(outer->owner->owner, decl->next->next);
    // The cursor is back on the root's end.
    EXPECT_EQ(tree->curBlock, tree->root);
    EXPECT_EQ(tree->curOp, &tree->root->end);
}

// The hooks hear of the program in order: statements, nested calls,
// indexings and blocks open and close around what they hold.
TEST_F(CodeWalker, HooksHearTheProgramInOrder)
{
    // The hooks are lambdas without captures, so they can reach the log only if it is static. It
    // therefore outlives the test body and has to be cleared in case the test is repeated in one
    // process.
    static std::string heard;
    heard.clear();
    Outcome o = compile_only("int a[2]; a[1] = ( a[0] + 1 ); if TRUE { puts \"x\"; };");
    ASSERT_EQ(o.compile, 0);
    tb_operation = [](OPERDESC *op, OPERHEADER *) { heard += std::string(op->name) + " "; };
    tb_new_call = [] { heard += "( "; };
    tb_leave_call = [] { heard += ") "; };
    tb_indexing = [] { heard += "[ "; };
    tb_leave_indexing = [] { heard += "] "; };
    tb_open_block = [](VARDESC *) { heard += "{ "; };
    tb_close_block = [] { heard += "} "; };
    // Texts are logged in single quotes and other constants bare, so that 'x' and 2 can be told
    // apart in the expected string.
    tb_constant = [](STRDESC *t, int isStr, uintptr_t *, OPERHEADER *) {
        heard += std::string(isStr ? "'" : "") + t->begin + (isStr ? "' " : " ");
    };
    // The hook gets the address of the code word, not the variable: the word's content is the
    // pointer to the variable's record.
    tb_variable = [](uintptr_t *w, OPERHEADER *) { heard += std::string(vd_name((VARDESC *)*w)) + " "; };
    tb_empty = [](uintptr_t *, OPERHEADER *) { heard += "... "; };
    tb_next_statement = [] { heard += "; "; };
    // The two step hooks are silenced rather than logged, as they add nothing to the order being
    // checked.
    tb_block_step = [] {};
    tb_record_step = [] {};
    EXPECT_EQ(cw_walk_code(), 1);
    // An array is heard before its opening bracket, and a nested call opens before its operation
    // is named, as in ( + a [ 0 ] 1 ). The statement inside the block ends with its own ; before
    // the } is heard.
    EXPECT_EQ(heard, "int a [ 2 ] ; = a [ 1 ] ( + a [ 0 ] 1 ) ; "
                     "if TRUE { puts 'x' ; } ; ");
}

TEST_F(CodeWalker, TypeWithoutToTextPassesAnEmptyText)
{
    static std::vector<std::string> texts;
    texts.clear();
    Outcome o = compile_only("int a 5; puts 7.5;");
    ASSERT_EQ(o.compile, 0);
    TY_TOTEXTFN saved = TY(TY_INT)->toText;
    // This changes the type record that the whole engine shares, so the saved function goes back
    // right after the walk and before any check can report a failure.
    TY(TY_INT)->toText = nullptr;
    tb_constant = [](STRDESC *t, int, uintptr_t *, OPERHEADER *) { texts.push_back(t->begin); };
    int ok = cw_walk_code();
    TY(TY_INT)->toText = saved;
    EXPECT_EQ(ok, 1);
    // The int constant 5 arrives as an empty string, not as a null pointer, which std::string
    // could not take. The float 7.5 still has its type's own function and keeps its text.
    EXPECT_EQ(texts, (std::vector<std::string>{ "", "7.5" }));
}

// Operations that share a handler come back as the one whose parameter
// count, infix use and types fit the record, and compute what the text
// computes.
TEST_F(CodeWalker, SharedHandlersComeBackAsTheFittingOperation)
{
    // The source uses && both between two operands and in front of three, and adds with += as well
    // as =+. The dump shows the last two alike, as +=, because the record does not keep which
    // spelling was used.
    const char *src = "int a 6 c 3 x; bool p TRUE q FALSE r; x = ( a & c ); puts x;"
                      " r = ( p && q ); r = ( && p q p ); x = ( a | c ); puts x;"
                      " r = ( p || q ); puts r; x = ( ~ a ); puts x; r = ( ! p ); puts r;"
                      " x += 1; x =+ 1; puts x;";
    ASSERT_EQ(walk_text(src), 1);
    std::string d = dump_block(tree->root);
    for (const char *part : { "=/i(x:int, &/i(a:int, c:int))", "=/i(r:bool, &&/i(p:bool, q:bool))",
                              "=/i(r:bool, &&(p:bool, q:bool, p:bool))", "=/i(x:int, |/i(a:int, c:int))",
                              "=/i(r:bool, ||/i(p:bool, q:bool))", "=/i(x:int, ~(a:int))",
                              "=/i(r:bool, !(p:bool))", "+=/i(x:int, int'1'); +=/i(x:int, int'1')" })
        EXPECT_NE(d.find(part), std::string::npos) << part << " in " << d;
    // The output of the source itself is the reference. The pages are then reset and the main
    // block set up again, so the tree compiles into an empty program and its output owes nothing
    // to the first run.
    std::string text = compile_run(src).out;
    env_clear_values();
    env_init_default();
    main_block_init();
    ASSERT_TRUE(tree->compile()) << if_c_error;
    captured().clear();
    // A run that ends without error returns zero, hence the check for false.
    EXPECT_FALSE(tree->run());
    EXPECT_EQ(captured(), text);
    // With a = 6 and c = 3: 6 & 3 is 2, 6 | 3 is 7, TRUE || FALSE is TRUE, ~6 is -7, and !TRUE is
    // FALSE. Two additions of 1 then take x from -7 to -5.
    EXPECT_EQ(text, "2 \n7 \nTRUE \n-7 \nFALSE \n-5 \n");
}

} // namespace

namespace {

// Code no compiler writes, straight in the code page: the walker refuses
// each with 65 (no read outside the pages, no endless recursion, no hang).
TEST_F(CodeWalker, RefusesCodeNoCompilerWrites)
{
    struct Case {
        const char *what;
        std::function<void(CodeBuilder &)> write;
    };
    auto puts_ = [](CodeBuilder &cb, VARDESC *v) { cb.rec(H("puts"), 0, { v }); };
    // The first operand of a conversion record is not a variable but the value that converted()
    // gives for the pair of types, cast only to fit the operand list.
    auto conv = [] { return (VARDESC *)(uintptr_t)converted(TY(TY_INT), TY(TY_STR)); };
    Case cases[] = {
        { "a result slot nothing produces", [&](CodeBuilder &cb) { puts_(cb, res(0, TY_STR)); } },
        { "a result produced in another statement",
          [&](CodeBuilder &cb) {
              VARDESC *r = res(0, TY_STR);
              cb.rec(int_convert, r, { conv(), int_value(1) }, 1);
              puts_(cb, r);
              // The first puts already consumed r within its own statement, so this second use has
              // no producer in the statement it belongs to.
              puts_(cb, r);
          } },
        { "a conversion that is its own source",
          [&](CodeBuilder &cb) {
              VARDESC *r = res(0, TY_STR);
              // Following r back to its producer leads to r again, so a walker that simply
              // recursed would never end.
              cb.rec(int_convert, r, { conv(), r }, 1);
              puts_(cb, r);
          } },
        { "two conversions that are each other's source",
          [&](CodeBuilder &cb) {
              VARDESC *a = res(0, TY_STR), *b = res(1, TY_INT);
              cb.rec(int_convert, a, { conv(), b }, 1);
              // The same loop with two members: a is made from b and b from a, so comparing a
              // record only with its own source would miss it.
              cb.rec(int_convert, b, { conv(), a }, 1);
              puts_(cb, a);
          } },
        { "a value consumed twice, doubling at every level",
          [&](CodeBuilder &cb) {
              VARDESC *x = declared(TY_INT), *k = int_value(1), *prev = k;
              for (unsigned i = 0; i < 40; ++i) {
                  VARDESC *r = res(i, TY_INT);
                  // Each result is used twice by the next level, so expanding 40 levels into a
                  // tree would need about 2 to the 40th, or a million million, leaves from only 40
                  // records.
                  cb.rec(H("+"), r, { prev, prev }, 2);
                  prev = r;
              }
              cb.rec(H("="), 0, { x, prev }, 2);
          } },
        { "nesting deeper than any compiler writes",
          [&](CodeBuilder &cb) {
              VARDESC *x = declared(TY_INT), *k = int_value(1), *prev = k;
              // 5000 levels have to be refused, while the chain of 1000 at the end of this test
              // has to be accepted; the walker's depth limit must stay between the two.
              for (unsigned i = 0; i < 5000; ++i) {
                  VARDESC *r = res(i, TY_INT);
                  cb.rec(H("+"), r, { prev, k }, 2);
                  prev = r;
              }
              cb.rec(H("="), 0, { x, prev }, 2);
          } },
        { "conversions of conversions deeper than any compiler writes",
          [&](CodeBuilder &cb) {
              VARDESC *prev = int_value(1);
              for (unsigned i = 0; i < 5000; ++i) {
                  VARDESC *r = res(i, TY_STR);
                  cb.rec(int_convert, r, { conv(), prev }, 1);
                  prev = r;
              }
              puts_(cb, prev);
          } },
        { "a block constant naming the root",
          [&](CodeBuilder &cb) {
              VARDESC *k = vd_create_const(TY(TY_BLOCK));
              cb.rec(H("if"), 0, { bool_value(true), k });
              k->value.p = cb.block;
          } },
        { "a block constant naming its own block",
          [&](CodeBuilder &cb) {
              VARDESC *k1 = vd_create_const(TY(TY_BLOCK)), *k2 = vd_create_const(TY(TY_BLOCK));
              cb.rec(H("if"), 0, { bool_value(true), k1 });
              cb.end();
              // Closing the first block and beginning another makes cb.block the second block. k1
              // enters it properly from the root, while k2 sits inside it and names it again. The
              // loop below closes it.
              k1->value.p = cb.begin();
              k2->value.p = cb.block;
              cb.rec(H("if"), 0, { bool_value(true), k2 });
          } },
        { "a block constant naming the middle of a block",
          [&](CodeBuilder &cb) {
              VARDESC *k = vd_create_const(TY(TY_BLOCK));
              puts_(cb, make_value(TY_STR, "x"));
              CODEWORD *second = cb.rec(H("if"), 0, { bool_value(true), k });
              k->value.p = second - OH_WORDS - 1; // the word before its record
          } },
        { "one block constant in two places",
          [&](CodeBuilder &cb) {
              VARDESC *k = vd_create_const(TY(TY_BLOCK));
              cb.rec(H("if"), 0, { bool_value(true), k });
              // The tree gives a block one owning parameter, so two records naming the same block
              // cannot both hold it.
              cb.rec(H("if"), 0, { bool_value(false), k });
              cb.end();
              k->value.p = cb.begin();
          } },
        { "the main block in a position",
          [&](CodeBuilder &cb) {
              cb.rec(H("if"), 0, { bool_value(true), AR_BEGIN(const_page, VARDESC) });
          } },
        { "an indexing whose array is a constant",
          [&](CodeBuilder &cb) {
              VARDESC *x = declared(TY_INT);
              CODEWORD *ix = cb.rec(int_index, 0, { int_value(3), uint_value(0) }, 1);
              CODEWORD *use = cb.rec(H("="), 0, { x, 0 }, 2);
              // rec returns the address of the record's first operand, so ix[-1] is the word just
              // before the operands, which says where the element goes. Here that is use + 1, the
              // second operand of the assignment, left 0 to receive it.
              ix[-1] = (uintptr_t)(use + 1);
          } },
        { "an indexing whose array is no array",
          [&](CodeBuilder &cb) {
              VARDESC *x = declared(TY_INT);
              CODEWORD *ix = cb.rec(int_index, 0, { declared(TY_INT), uint_value(0) }, 1);
              CODEWORD *use = cb.rec(H("="), 0, { x, 0 }, 2);
              ix[-1] = (uintptr_t)(use + 1);
          } },
        { "an element delivered over a variable",
          [&](CodeBuilder &cb) {
              VARDESC *x = declared(TY_INT), *y = declared(TY_INT);
              CODEWORD *ix = cb.rec(int_index, 0, { declared(TY_INT, 1), uint_value(0) }, 1);
              // The receiving word already holds the plain variable y. A word that is not 0 is not
              // wrong in itself, since a run leaves elements in such words, but y is no element of
              // the indexed array.
              CODEWORD *use = cb.rec(H("="), 0, { x, y }, 2);
              ix[-1] = (uintptr_t)(use + 1);
          } },
        { "one variable declared twice",
          [&](CodeBuilder &cb) {
              VARDESC *v = declared(TY_INT);
              cb.rec(H("int"), 0, { v });
              cb.rec(H("int"), 0, { v });
          } },
        { "a variable beyond the variables page",
          [&](CodeBuilder &cb) { cb.rec(H("int"), 0, { (VARDESC *)var_page->limit }); } },
        { "a word pointing nowhere",
          [&](CodeBuilder &cb) { puts_(cb, (VARDESC *)&cb); } },
        { "an array marker outside a declaration",
          [&](CodeBuilder &cb) {
              puts_(cb, (VARDESC *)QV_ALLONES);
          } },
        { "an array marker without its array",
          [&](CodeBuilder &cb) {
              cb.rec(H("int"), 0, { (VARDESC *)QV_ALLONES, uint_value(2) });
          } },
        { "a handler no operation has",
          [&](CodeBuilder &cb) { cb.rec((OP_HANDLER)(uintptr_t)&cw_walk_code, 0, {}); } },
        { "a record running past the code",
          [&](CodeBuilder &cb) {
              cb.put(1);
              cb.put((uintptr_t)H("puts"));
              // The low byte of this word is the parameter count: the record claims 200 parameters
              // and none are written after it.
              cb.put(200);
              cb.put(0);
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a new tree and a cleared code page, so nothing a refused walk left
        // behind can affect the next one.
        delete tree;
        tree = new QvTree(nullptr, nullptr);
        fresh_code();
        CodeBuilder cb;
        cb.begin();
        c.write(cb);
        // This case leaves its block open, so the code stops inside the unfinished record.
        if (std::string(c.what) != "a record running past the code")
            cb.end();
        // Cleared after the records are written, so that the error checked below can only come
        // from the walk.
        if_c_error = 0;
        EXPECT_EQ(cw_walk_code(), 0);
        EXPECT_EQ(if_c_error, E_BADRECORD);
    }
    // A deep chain a compiler may write is walked.
    delete tree;
    tree = new QvTree(nullptr, nullptr);
    fresh_code();
    CodeBuilder cb;
    cb.begin();
    VARDESC *x = declared(TY_INT), *k = int_value(1), *prev = k;
    for (unsigned i = 0; i < 1000; ++i) {
        VARDESC *r = res(i, TY_INT);
        cb.rec(H("+"), r, { prev, k }, 2);
        prev = r;
    }
    cb.rec(H("="), 0, { x, prev }, 2);
    cb.end();
    EXPECT_EQ(cw_walk_code(), 1);
    EXPECT_EQ(if_c_error, 0);
}

// Code files the reader lets through (or refuses itself) whose code the
// walker must not trust: each opens with 65 and an empty program.
TEST_F(CodeWalker, CraftedCodeFilesOpenWith65)
{
    // Offset of block i's head word (words count 4 bytes in files).
    auto offset = [](const QpFile &q, size_t i) {
        // A block takes 2 words besides its records, and a record takes 4 plus its parameter
        // count, the low byte of info. A first block with one two-parameter record is 2 + 6 = 8
        // words, so the next block starts at byte 32.
        uint32_t words = 0;
        for (size_t j = 0; j < i; ++j) {
            words += 2;
            for (const QpFile::Record &r : q.blocks[j].recs)
                words += 4 + (r.info & 0xFFu);
        }
        return words * 4;
    };
    // Redirects the constant that names one block to another block. It is found by its stored
    // offset, and the first constant is skipped because it stands for the main block. Only three
    // bytes are compared, which is enough for offsets below 2 to the 24th.
    auto set_block = [&](QpFile &q, size_t namedBlock, size_t toBlock) {
        for (QpFile::Slot &s : q.consts)
            if (s.type == "block" && &s != &q.consts[0] && s.value.size() == 12 &&
                (s.value[0] | s.value[1] << 8 | s.value[2] << 16) == (int)offset(q, namedBlock)) {
                uint32_t to = offset(q, toBlock);
                // The offset is stored low byte first: 32 becomes the bytes 32, 0, 0, 0.
                for (int j = 0; j < 4; ++j)
                    s.value[j] = (uint8_t)(to >> (8 * j));
                return;
            }
        // Without this a source that yields no such constant would leave the file as it was, and
        // the case would fail later with a less telling message.
        ADD_FAILURE() << "no constant names block " << namedBlock;
    };
    struct Case {
        const char *what, *src;
        std::function<void(QpFile &)> craft;
    } cases[] = {
        { "a result slot nothing produces", "int a 1 b; b = ( a + 1 );",
          [](QpFile &q) {
              // The index is taken before the slot is added, so it is exactly the new slot's. The
              // + now delivers there, and the assignment still reads the old slot, which no record
              // fills any more.
              q.rec("+").words[0].v = (uint32_t)q.results.size();
              q.results.push_back("int");
          } },
        { "a result produced in another statement", "int a 1 b; b = ( a + 1 ); b = ( a + 2 );",
          [](QpFile &q) { q.rec("=", 1).words[2] = q.rec("=", 0).words[2]; } },
        { "a conversion that is its own source", "int a 1; puts a;",
          [](QpFile &q) {
              QpFile::Record &c = q.internal_rec(0);
              q.results[c.words[0].v] = ""; // untyped: the reader lets it through
              // Word 0 of a record is its result and the operands follow, so word 2 is the value
              // being converted: the conversion now reads the slot it writes.
              c.words[2] = c.words[0];
          } },
        { "a block constant naming an enclosing block", "int a 1; if ( a > 0 ) { puts a; };",
          [&](QpFile &q) { set_block(q, 1, 0); } },
        { "a block constant naming its own block",
          "int a 1; if ( a > 0 ) { if ( a > 1 ) { puts a; }; };",
          [&](QpFile &q) { set_block(q, 2, 1); } },
        { "one block in two places", "int a 1; if ( a > 0 ) { puts a; }; if ( a > 1 ) { puts 2; };",
          [&](QpFile &q) { set_block(q, 2, 1); } },
        { "an indexing whose array is no variable", "int v[3]; int x; x = v[1];",
          [](QpFile &q) { q.internal_rec(2).words[1] = q.internal_rec(2).words[2]; } },
        { "one variable declared twice", "int a 1; int b; b = a;",
          [](QpFile &q) { q.rec("int", 1).words[1] = q.rec("int", 0).words[1]; } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_text("p.qv", c.src);
        delete tree;
        tree = new QvTree("p.qv", nullptr);
        ASSERT_EQ(if_c_error, 0) << c.src << captured();
        QpFile q = QpFile::decode(read_bytes("p.qp"));
        // The decoded file is written back unchanged and has to open without error. This shows
        // that a later refusal is due to the crafted change and not to the decoding and encoding.
        write_bytes("same.qp", q.bytes());
        delete tree;
        tree = new QvTree("same.qp", nullptr);
        EXPECT_EQ(if_c_error, 0);
        c.craft(q);
        write_bytes("crafted.qp", q.bytes());
        delete tree;
        tree = new QvTree("crafted.qp", nullptr);
        EXPECT_EQ(if_c_error, E_BADRECORD);
        EXPECT_EQ(tree->root->first, &tree->root->end);
        // After the refusal the tree is still usable: it holds an empty program, and that
        // compiles.
        EXPECT_TRUE(tree->compile());
    }
}

} // namespace

namespace {

// After a run the words that receive elements hold the elements
// themselves: they are still walked as the indexings that deliver them.
TEST_F(CodeWalker, ElementsDeliveredByARunAreWalkedAsIndexings)
{
    // With i = 1 only a[1] is set, so a[0] is still 0 and the line prints 5 and 0 + 5. The run
    // comes before the walk, and the dump must still show indexings, not the delivered elements.
    const char *src = "int a[3]; uint i 1; a[i] = 5; puts a[i] ( a[0] + a[i] );";
    Outcome o = compile_run(src);
    ASSERT_EQ(o.run, 0);
    ASSERT_EQ(o.out, "5 5 \n");
    ASSERT_EQ(cw_walk_code(), 1);
    EXPECT_EQ(dump_block(tree->root),
              "{int([](a[]:int, uint'3')); uint(i:uint, uint'1'); =/i([](a[]:int, i:uint), int'5'); "
              "puts([](a[]:int, i:uint), +/i([](a[]:int, uint'0'), [](a[]:int, i:uint)))}");
}

} // namespace
