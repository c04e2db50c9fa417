// Editing commands that must leave a program whose source reads back:
// each row opens a small program, applies a script of the IDE's editing
// commands through the engine primitives they use (the shared script
// runner of the edit fuzz target), and checks that the row's last command
// is refused (or made so that the source reads back), and that every
// program an accepted command left opens again from its source as the
// same program.
#include "test_util.h"

#include "../fuzz/fuzz_edit_script.h"

#include <sstream>

using namespace qvtest;

namespace {

// A script as text: "@N" puts the cursor on item N; the other words are
// commands, with the entry or typed text after a colon.
std::vector<editscript::Command> parse(const std::string &text)
{
    using namespace editscript;
    static const struct {
        const char *word;
        Kind kind;
    } words[] = { { "del", DEL },     { "ins", INSERT },      { "copy", COPY },   { "cut", CUT },
                  { "paste", PASTE }, { "sel+", SEL_DOWN },   { "sel-", SEL_UP }, { "op", OP },
                  { "stmt", STATEMENT }, { "repl", REPLACE }, { "infix", INFIX }, { "var", VAR },
                  { "named", NAMED }, { "lit", LITERAL },     { "str", STRING },  { "decl", DECLARE },
                  { "block", BLOCK } };
    std::vector<Command> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        if (w[0] == '@') {
            out.push_back({ CURSOR, (unsigned)std::stoul(w.substr(1)), "" });
            continue;
        }
        size_t colon = w.find(':');
        std::string head = w.substr(0, colon);
        std::string arg = colon == std::string::npos ? "" : w.substr(colon + 1);
        bool found = false;
        for (const auto &k : words)
            if (head == k.word) {
                out.push_back({ k.kind, 0, arg });
                found = true;
            }
        EXPECT_TRUE(found) << w;
    }
    return out;
}

struct EditCase {
    const char *name;
    const char *source;
    const char *script;
    bool accepted; // whether the last command changes the program
    int error;     // if_c_error after it (-1: any)
};

// Items are counted in program order: the root's frame, each statement's
// call and its positions (a nested call in place of the position it
// fills), each call's end position, the block's end sentinel.
const EditCase cases[] = {
    // "(" and "+" at the name of a declaration: the text compiler takes
    // no call there (14), so the list offers none and the primitive
    // refuses it.
    { "OperationAtDeclaredName", "int i1 -5 ;", "@2 del op:+", false, -1 },
    { "OperationAtSecondDeclaredName", "int i1 -5 i2 ;", "@4 del op:+", false, -1 },
    // A copied declaration is pasted as a value: as a conversion it takes
    // one value only (20).
    { "DeclarationPastedAsValue", "int i1 -5 i2 7 i3 ;", "@1 copy @3 del paste", false, 20 },
    // A copied conversion is pasted as a statement: a declaration's name
    // takes no call (14).
    { "ConversionPastedAsDeclaration", "int a ( int ( + 1 2 ) ) ;", "@3 copy @10 paste", false, 14 },
    // A quoted text where a number is required reads back as that number
    // type: a text it cannot read is refused (5), one it can read is bound
    // as that number.
    { "TextAtUintPosition", "str w ; puts ( word w 0 ) ;", "@7 str:abc", false, 5 },
    { "NumberTextAtUintPosition", "str w ; puts ( word w 0 ) ;", "@7 str:12", true, 0 },
    // Deleting an array's declaration takes its elements' indexings
    // with it: an indexing without its array ("... [ 1 ]") reads back
    // with error 10.
    { "ElementOfDeletedArray", "int a[ 3 ] ; a[ 1 ] = 5 ;", "@3 del", true, -1 },
    { "ElementOfDeletedArrayInSize", "int a[ 3 ] ; str s[ a[ 1 ] ] ;", "@3 del", true, -1 },
    // A declared variable replaced by a value takes its initial value
    // with it: a value after a value reads back as a name (14).
    { "CallForDeclaredVariable", "int a b 5 ;", "@3 op:+", true, -1 },
    { "LiteralForDeclaredVariable", "int a b 5 ;", "@3 lit:7", true, -1 },
    // A literal refused at a declared variable leaves the variable as it
    // was; it used to be deleted and bound again nameless ("int a  ;").
    { "RefusedLiteralForDeclaredVariable", "int a b ;", "@3 str:abc", false, 5 },
    // A replacement with the same positions must still give a value
    // where one is used (30).
    { "ReplacementWithoutValue", "float x ; puts ( sin x ) ;", "@5 repl:delay", false, 30 },
    // A variable chosen at a declaration's name: the text compiler reads
    // a name there as a new variable (57 for one declared before).
    { "VariableAtDeclaredName", "float b ; float c 5 ... ;", "@7 var:b", false, -1 },
    { "VariableAsInitialValue", "float b ; float c ... ;", "@6 var:b", false, -1 },
    // The value that settles a nested call's type (here ~, whose type
    // follows its parameter) must suit where the call stands: a text
    // where the call must give a block is refused (28 on reading).
    { "TypeOfNestedCallMustSuitItsPlace", "if TRUE { } ( ~ ... ) ;", "@6 str:abc", false, -1 },
    // An indexing's array is a name: no literal there ("( int "31" ) [ 4 ]"
    // reads back with error 14), and an element pasted where its array
    // cannot be bound is refused ("... [ 3 ]" reads back with error 48).
    { "LiteralAtIndexingArray", "int a[ 4 ] ; a[ 1 ] = 2 ;", "@9 lit:31", false, -1 },
    { "ElementPastedWithoutItsArray", "int a[ 3 ] ; int b ... ;", "@2 copy @9 paste", false, -1 },
    // A call's block position takes no value of its untyped tail: the
    // block cannot be deleted while a value would slide into its place
    // ("call v 5" reads back with error 17; "( call ( float "5" ) )"
    // reads back but never compiles).
    { "BlockOfCallDeleted", "block two { puts 1 ; } ; int v ; call two v 5 ;", "@13 del del",
      false, -1 },
    { "BlockOfNestedCallDeleted", "int v ; block t { } ; v = ( call t 5 ) ;", "@12 del del",
      false, -1 },
};

// Rows print by name.
void PrintTo(const EditCase &c, std::ostream *os) { *os << c.name; }

class EditScripts : public EngineTest, public ::testing::WithParamInterface<EditCase> {
protected:
    ScratchCwd cwd;
    void SetUp() override
    {
        EngineTest::SetUp();
        cwd.enter();
    }
    void TearDown() override
    {
        cwd.leave();
        EngineTest::TearDown();
    }
};

TEST_P(EditScripts, SourceReadsBack)
{
    const EditCase &c = GetParam();
    editscript::Outcome o = editscript::run(c.source, parse(c.script));
    EXPECT_EQ(o.fault, "") << captured();
    EXPECT_EQ(o.lastAccepted, c.accepted);
    if (c.error >= 0) {
        EXPECT_EQ(o.lastError, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Tree, EditScripts, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<EditCase> &i) { return std::string(i.param.name); });

} // namespace
