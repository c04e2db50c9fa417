/*
 * cf_file.h - compiled-code files (".qp") and their side files (".vn"
 * variable names, ".st" string constants, ".fn" operation names).
 *
 * A code file is an image of the code, constants and results pages in
 * which every pointer is a relocatable reference: three pages, each a
 * 16-byte marker, a 12-byte page name, a u32 count, the items and a u32
 * checksum; numbers are little-endian 32-bit.  Code offsets and the code
 * size count a code word as QV_CODE_UNIT bytes, so the bytes are those a
 * 32-bit build writes.
 *
 * The reader treats the file as outside input: every count, index,
 * offset and length is checked against the page it refers to before it is
 * used, and every record is held to the rules the compilers apply (the
 * operation's parameter count, the type, variable and array rules of each
 * parameter position, the type of the result slot, the types a conversion
 * joins), so that a file loads only if a compiler could have written it.
 * A file that fails a check is refused with the error number of the page
 * the bad item belongs to (64 page name, 65 code page, 66 code checksum,
 * 67 code too large, 44 unknown type, 68 constants or results page, 69 too
 * many slots, 1 no memory).  Nothing of a refused file stays loaded: the
 * constants loaded so far are destroyed and the pages are empty again.
 *
 * The file names variable slots but holds no variable types: each slot
 * takes the type of the declaration record that names it, and is empty, as
 * compiling leaves it; nothing of an earlier program (values, types,
 * names) stays in the variables and names pages.
 *
 * The code lives in cf_write.cpp (writer), cf_read.cpp (reader),
 * cf_verify.cpp (the compilers' rules for loaded records) and cf_side.cpp
 * (side files); cf_internal.h holds the byte layout they share.
 *
 * Unbound parameter positions (a 0 parameter word that no indexing record
 * fills) are part of the format: the IDE saves unfinished programs as code
 * and rebuilds its tree from them.  cf_write writes them as null words;
 * cf_read refuses them (error 52, "Unavailable parameter") unless the
 * caller sets cf_accept_unbound, and in either case leaves their number in
 * cc_unbound, so that a front end refuses to run the loaded program just as
 * after compiling it.  The reader also takes the other shapes the tree
 * compiler writes: its own value in the high half of an ordinary record's
 * information word, breakpoint flags in its flags byte, its own numbering
 * of the result slots.
 *
 * Side-file names are the code file's name with the first ".qp" of its
 * file-name part (never of a directory) changed to ".vn", ".st" or ".fn";
 * a name whose file-name part holds no ".qp" has no side files.
 *
 * Paths are byte strings as the C library takes them (QFile::encodeName).
 * None of these routines may run while the interpreter or a compiler uses
 * the pages.
 */
#ifndef QV_CF_FILE_H
#define QV_CF_FILE_H

#include <stddef.h>

/* Side-file options of cf_write: non-zero writes ".vn" (console option
 * "-varnams") and ".st" ("-strfile").  Both start at 0. */
extern int save_names;
extern int save_strings;

/* Non-zero: cf_read accepts a program with unbound parameter positions
 * (for a caller that recompiles before running, like the IDE's program
 * object).  0 (the default): such a file is refused with error 52. */
extern int cf_accept_unbound;

/* Writes the code file of the current pages, and the side files the two
 * options ask for.  sourceBase: the source text the code was compiled from
 * (ending with the end mark 0x1A), or 0; origins outside it, and every
 * origin when it is 0, are written as 0xFFFFFFFF, so the same program gives
 * the same bytes every time.  1 on success; 0 when a file cannot be
 * created or written, a save function fails, or the pages hold something
 * the format cannot carry (a handler found in no table, a name a reader
 * could not read back); a partly written file is removed.  The engine's
 * error number is 0 afterwards unless a save function set it. */
int cf_write(const char *fileName, const char *sourceBase);

/* Loads a code file into the current pages (the live values of the
 * variables, constants and results pages are deleted first, and every
 * variable slot and name is cleared) and reads its side files
 * ".fn", ".vn" and ".st" when they exist.  sourceBase: the source text
 * the code came from (ending with 0x1A), or 0; with 0, each record's origin
 * points at its operation's name ("" for internal records).  1 on success;
 * 0 with the error number set, or with it unchanged when the file cannot be
 * opened or is not a regular file (errno tells why). */
int cf_read(const char *fileName, const char *sourceBase);

/* Reads an operation-names file into the operation table (aliases, help
 * texts, parameter names and descriptions; each an allocated copy that
 * replaces an earlier one).  1 when the file cannot be opened, 0 otherwise. */
int cf_read_names(const char *fileName);

/* ---- side files ---------------------------------------------------------- */

/* The side-file name of codeName with ext (".vn", ".st" or ".fn") in place
 * of the first ".qp" of its file-name part, into out (size bytes).  1 on
 * success; 0 when there is no ".qp" there or the name does not fit. */
int cf_side_name(const char *codeName, const char *ext, char *out, size_t size);

/* ".vn": the variable names from the first name slot up to the names
 * page's mark, one a line ("var_N" for slots whose names are not known).
 * 1 on success, 0 when the file cannot be written. */
int cf_write_varnames(const char *fileName);
/* ".st": the str constants of the constants page in page order, one a
 * line, escaped so that no line holds a line end (up to 768 characters for
 * a 256-character text).  1 on success, 0 when the file cannot be written. */
int cf_write_strings(const char *fileName);
/* Reads ".vn" lines into the name slots from the first one (each cut to
 * 33 characters, a longer line never split), at most as many as the names
 * page holds, and sets vd_names_known.  The names must suit the program in
 * the pages: every variable its code names has a valid name, and no two
 * variables of one name are visible in one block as the text compiler sees
 * names; otherwise the file is reported and not used.  1 when the names
 * were taken, 0 when the file cannot be opened or was not used
 * (vd_names_known is then 0). */
int cf_read_varnames(const char *fileName);
/* Replaces the texts of the str constants, in page order, by the decoded
 * ".st" lines (a line is read up to 768 characters, the rest of a longer
 * one dropped; a decoded text is cut at 256 characters); fewer lines end
 * the replacement early.  1 when the file was read, 0 when it
 * cannot be opened or memory ran out (error 1). */
int cf_read_strings(const char *fileName);

#endif
