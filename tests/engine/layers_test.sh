#!/bin/sh
# The program tree layer (tree primitives, rules, tree compiler, program
# object) is in the full engine only: the runner's engine and qvtsti
# define none of it.
# Usage: layers_test.sh NM FULL_LIB RUNNER_LIB QVTSTI
set -u
nm=$1 full=$2 runner=$3 qvtsti=$4
tree_symbols() { "$nm" -C --defined-only "$1" 2>/dev/null | grep -E ' (pt_|tc_|cw_|tb_|QvTree::|cur_tree)'; }
fail=0
for want in 'pt_par_insert(' 'pt_op_replacements(' 'tc_compile_block(' 'cw_walk_code(' 'tb_install(' 'QvTree::compile('; do
    if ! tree_symbols "$full" | grep -qF "$want"; then
        echo "missing from the full engine: $want"; fail=1
    fi
done
for f in "$runner" "$qvtsti"; do
    if tree_symbols "$f" | head -3 | grep .; then
        echo "tree layer found in $f"; fail=1
    fi
done
exit $fail
