// The diagnostics, each as its number, its category and its text, compared entry by entry with the table that the
// back end reports from. Texts stand as the user reads them, trailing blanks included.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "report/messages.h"

namespace {

// Rows read number|category|text and stand in the order of message_table's entries. Numbers rise
// from 101 to 4001 with gaps, and the closing row has number 0, so a row's position cannot be
// worked out from its number. The raw string ends only at a bracket followed by table and a quote,
// so the quotes around words such as "novector" and the brackets of loop(s) need no escaping.
// Blanks count: row 505 ends with three and row 1533 with one, and an editor that strips line ends
// would make both comparisons fail.
const char* const expected_messages = R"table(
101|11|Vectorized loop.
102|11|Partially vectorized loop.
103|11|Unvectorized loop.
107|12|Iteration count is too small.
108|12|Unvectorizable loop structure.
109|12|Vectorization obstructive statement.
110|12|Vectorization obstructive function reference.
111|12|"novector" is specified.
112|12|"novwork" is specified.
113|12|Overhead of loop division is too large.
115|12|Internal table overflow.
116|12|Unvectorizable function reference.
117|12|Unvectorizable statement.
118|12|Unvectorizable data type.
119|12|Array is not aligned.
120|12|Unvectorizable dependency.
121|12|Unvectorizable dependency.
122|12|Dependency unknown. Unvectorizable dependency is assumed.
124|12|Iteration count is assumed. Iteration count.
126|12|Idiom detected.
127|12|Gather combine applied.
128|12|Fused multiply-add operation applied.
129|12|Array is retained.
130|12|Vector register is assigned.
131|12|Too many statements.
132|12|Too many function calls.
133|12|Too many memory refereneces.
134|12|Too many branches.
137|12|PACKED_STENCIL is applied.
138|12|PACKED_STENCIL could not be applied.
139|12|Packed loop.
140|12|Unpacked loop.
141|12|"nopacked_vector" is specified.
142|12|pvreg is used in vector loop.
143|12|vreg is used in packed vector loop.
161|12|Structure assignment obstructs vectorization.
163|12|Exception handling obstructs vectorization.
180|12|I/O statement obstructs vectorization.
181|12|Allocation obstructs vectorization.
182|12|Deallocation obstructs vectorization.
183|12|Run-time checking obstructs vectorization.
184|12|Division obstructs vectorization.
185|12|Exponentiation obstructs vectorization.
201|51|Collapsed loop.
202|51|Copied loop.
203|51|Fused loop.
204|51|Interchanged loop.
205|51|Parallelized loop.
206|51|Rerolled loop.
207|51|Runtime-tested copied loop.
208|51|Runtime-tested scalar loop.
209|51|Runtime-tested vector loop.
210|51|Runtime-tested short loop.
211|51|Splited loop.
212|51|Strip-mined loop.
213|51|Strip-mining loop.
214|51|Unrolled loop.
215|51|Outer loop unrolled loop.
501|14|Decide Unvectorizable
502|14|Disable Vovertake
503|14|Unvectorizable stat
504|13|The number of VLOAD, VSTORE.
505|13|The number of VGT,   VSC.   
506|13|VGT generated
507|13|VSC generated
508|13|Replaced with vector register.
509|14|VREG canceled.
510|13|The number of VCOMPRESS, VEXPAND.
511|13|VCOMPRESS generated
512|13|VEXPAND generated
1004|40|Only one "grainsize" clause allowed.
1005|40|Only one "num_tasks" clause allowed.
1006|40|"grainsize" and "num_tasks" clauses are mutually exclusive.
1008|41|Loop deblocked to maximize vector length.
1011|22|Too large to optimize -- reduce program or loop size.
1014|22|Use of unsigned short/char induction variable inhibits optimization.
1015|22|Loop-statement induction variable must be 4-byte or 8-byte integer for array translation.
1017|22|Subroutine call prevents optimization.
1019|22|Feedback of scalar value from one loop pass to another.
1020|22|Not enough useful work to optimize.
1025|22|Reference to this function inhibits optimization.
1030|22|Routine too big for global flow optimization.
1033|22|Potential multiple store conflict -- use directive if OK.
1034|22|Multiple store conflict.
1036|22|Potential feedback - use directive or compiler option if OK.
1037|22|Feedback of array elements.
1038|22|Loop too complex -- optimization of this loop halted.
1041|0|Internal error detected -- please report.
1042|22|Dead code.
1045|22|Too many overlapping conditions for efficient optimization.
1050|22|Iteration count too short.
1053|22|Promoted scalar eliminated.
1056|22|Loop nest too deep for optimization.
1057|22|Complicated use of variable inhibits loop optimization.
1059|22|Unable to determine last value of scalar temporary.
1060|22|Use "nolstval" directive if possible.
1061|22|Use of scalar under different condition causes feedback.
1062|22|Too many data dependency problems.
1064|22|Wrap-around scalar promoted.
1082|22|Backward transfers inhibit loop optimization.
1083|22|Last value of promoted scalar required.
1084|22|Branch out of the loop inhibits optimization.
1086|22|Repeated subexpression eliminated.
1091|21|"if"-loop converted to fixed-iteration-count loop.
1094|21|"if"-loop converted to "while" loop.
1097|22|This statement prevents loop optimization.
1108|22|Reduction function suppressed -- need associative transformation.
1111|22|Unsupported data type.
1112|21|Loop fused with previous loop.
1117|22|Indirect branch inhibits optimization of loop.
1118|22|This I/O statement inhibits optimization of loop.
1123|22|Variable used but undefined at this point.
1124|22|This definition is not used.
1126|22|Variable used but never defined.
1128|22|Branching too complex to optimize at this optimization level.
1130|22|Conditional scalar inhibits optimization of outer loop.
1131|22|User function references in iteration count inhibits optimization.
1132|22|Null loop body.
1135|21|Outer loop conditionally executes inner loop.
1151|22|No indexing done along this loop.
1161|22|Variable defined but never used.
1162|22|Potential feedback (equivalence) -- use directive if ok.
1163|22|Feedback of array elements (EQUIVALENCEd arrays).
1164|22|Loop parameters reset in loop, preventing translation.
1166|22|Potential dependency due to pointer -- use restrict qualifier if ok
1171|21|Loop re-rolled.
1180|21|Loop is expanded
1192|22|"volatile" items inhibit optimization.
1196|32|Inlining inhibited due to GNU-extension.
1210|22|Array dimensions indicate iteration count is too short.
1212|32|Source for routine not found.
1214|32|Expansion routine is too big for automatic expansion.
1215|32|Error encountered parsing expansion routine.
1218|32|Inlining inhibited: argument mismatch.
1219|32|Nesting level too deep for automatic expansion.
1221|32|Exceeded maximum number of expanded functions.
1222|31|Inlined
1224|22|Increment of loop is zero.
1225|32|Inlining inhibited: COMMON block mismatch.
1229|32|Variable appears only as formal argument.
1230|32|Function in expanded routine conflicts with non-function.
1232|32|Inlining inhibited: constant actual argument is redefined.
1233|32|Function references with conflicting number of arguments.
1234|32|Inlining inhibited: Conflicted function definitions.
1235|32|Inline halted: code size exceeds limit.
1244|32|Inlining inhibited: function was passed as an argument.
1252|22|Constant propagated.
1253|22|Definition deleted.
1266|22|Arithmetic expression reduces to division by zero.
1268|22|Use of pointer variable/expression inhibits optimization.
1274|22|Loop contains too many statements to unroll.
1279|22|Reduction scalar type mismatch inhibits loop optimization.
1282|22|This store into array inhibits optimization of outer loop.
1284|22|EQUIVALENCE of variable overlaps other variables in COMMON.
1285|22|Not enough work to justify concurrency optimization.
1287|22|Non-integer subscript inhibits loop optimization.
1298|22|Use of induction variable outside the loop inhibits optimization.
1299|22|Redefinition of induction variable in loop inhibits optimization.
1300|22|Assumed-size private arrays inhibit concurrency.
1306|22|Loop bounds exceed array dimensions. Optimization inhibited.
1307|21|Loops optimized with parallel section.
1308|22|Non-unit stride inhibits optimization.
1315|22|Iterations peeled from loop in order to avoid dependence.
1317|22|Logical clause simplified.
1318|32|Inlining inhibited: array constant.
1320|32|Inlining inhibited: "static" specifier.
1324|32|Data types of arguments do not match.
1325|32|Scalar actual argument passed to dummy array argument.
1326|32|Inlining inhibited: COMMON item in DATA statement.
1327|32|Inlining inhibited: Constant array argument.
1329|32|Inlining inhibited: DATA statement implies saving of local variable.
1330|32|Width of dummy array does not match width of actual array.
1331|32|Statement inhibits expansion.
1332|32|Inlining inhibited: subroutine used as a function reference.
1333|32|Inlining inhibited: function used in a CALL statement.
1335|32|Inlining inhibited: data types in COMMON block do not match.
1336|32|Inlining inhibited: inline "safe" switch with character arguments.
1338|32|Inlining inhibited: constant argument is destination of a read.
1339|22|User parallel directives inhibit optimization.
1340|32|Inlining inhibited: character substring length undeterminable.
1342|22|May be used before defined.
1343|22|Width of dummy array and/or actual array cannot be determined.
1345|22|Potential discrepancy between actual and dummy array widths.
1353|32|Inline expansion halted: symbol table capacity reached.
1354|32|Inlining inhibited: array/constant argument passed to induction variable.
1376|22|User function reference inhibits optimization.
1377|22|Must synchronize to preserve order of accesses.
1378|22|Too many synchronizations needed.
1380|22|User function references not ok without "cncall".
1381|22|First value of private array may be needed.
1382|22|Subroutine calls are handled only when "cncall" is used.
1383|22|Program region too large for parallel case optimization.
1384|22|Outer reduction along inner loop inhibits concurrency.
1387|22|Overlapping EQUIVALENCEd variables inhibit concurrency.
1388|32|Inlining inhibited: OpenMP or parallel directive.
1394|21|Moved invariant if outside of an inner loop.
1395|21|Inner loop stripped and strip loop moved outside outer loop.
1399|22|Unable to optimize user-selected loop.
1401|21|Moved invariant if outside of an outer loop.
1408|21|Loop interchanged.
1409|21|Alternate code generated.
1414|32|Number of arguments doesn't match.
1415|32|Argument data types don't match.
1416|32|Constant or expression passed to modified variable.
1417|32|Argument shapes don't match.
1418|21|Constant-length loop is expanded.
1423|22|Dummy argument redefined as loop induction variable.
1424|22|Constant/expression passed to possibly modified variable.
1425|22|Redimensioned array is passed as an argument.
1426|22|Redimensioned array is equivalenced.
1427|22|Parallel calls found.
1428|22|WRITEs in both subtrees, preventing parallel calls.
1429|22|Parallel call loop found.
1430|32|Inlining inhibited: array used with varying dimensions.
1431|32|Inlining inhibited: non-constant alternate return.
1433|32|Inlining inhibited: Reference recursive function chain.
1434|32|Inlining inhibited: inlining into Parallel-region would result in different behavior.
1451|32|Inlining inhibited: Implied DO.
1481|32|Inlining inhibited: would result in overindexing of actual array.
1482|32|Inlining inhibited: VARARGS must be pointer of same type.
1483|32|Inconsistent COMMON declarations - can't transform COMMON.
1485|32|Inlining inhibited: multiple usage of VARARGS.
1486|0|Internal error: symbol table circular link.
1511|0|Inline expansion halted: internal table capacity reached.
1512|22|Loop unrolled.
1514|32|Inlining inhibited: array notation on non-matching argument.
1517|32|COMMON array passed as argument - can't change dimensions.
1528|32|Inlining inhibited: use of derived type(s).
1533|32|Inlining inhibited: keyword argument usage. 
1536|22|Argument with intent IN is redefined.
1537|22|Argument with intent OUT is used before being defined.
1543|32|Inlining inhibited: passing of non-contiguous array section.
1544|32|Inlining inhibited: variable FORMAT.
1547|22|Common item appears in EQUIVALENCE; inhibits transformation.
1563|32|Inlining inhibited: passing arguments by value.
1568|32|Inlining inhibited: passing of character substring.
1570|32|Actual argument was a loop induction variable that is redefined.
1574|0|Internal error - Interprocedural analysis terminated.
1575|32|Passed-in externals not currently handled - IPA terminated.
1576|32|Inlining inhibited: problem with statement function reference.
1578|22|Unable to optimize loop into sparse transformation.
1584|32|Inlining inhibited: interface block in called routine.
1589|21|Outer loop moved inside inner loop(s).
1590|21|Inner loop moved outside outer loop(s).
1591|21|Invariant expression moved outside of outer loop.
1592|21|Outer loop unrolled inside inner loop.
1593|21|Loop nest collapsed into one loop.
1596|32|Inlining inhibited: function type mismatch.
1600|21|Array delinearized.
1615|32|Potential side effect of expanding function in I/O list.
1744|32|Inlining inhibited: USE statement in routine to be expanded.
1756|32|Inlining inhibited: Variable length array.
1765|32|Actual argument must be a variable.
1769|32|Inlining inhibited: store into character substring actual argument.
1772|21|Loop nest fused with following nest(s).
1777|22|Actual argument must not be INTENT(IN).
1800|21|Idiom detected (matrix multiply).
1801|41|Parallel routine generated.
1802|41|Parallelized by "parallel", and parallel routine generated.
1803|41|Parallelized by "for".
1804|41|Parallelized by "sections".
1805|41|Master-construct generated.
1806|41|Single-construct generated.
1807|41|Critical-construct generated.
1808|41|Reduction variable not used in parallel loop as reduction.
1809|41|Barrier synchronization.
1811|40|Syntax error in %s directive.
1813|40|Cannot branch into or out of OpenMP construct.
1818|21|Neighboring accesses are optimized.
1819|21|ADB used for array.
1820|21|Array allocated on vector registers.
1821|21|Structure pointer inhibits loop optimization.
1822|32|Inlining inhibited: Data types of arguments do not match.
1838|21|Isolation: Function Level.
1839|21|Isolation: Loop Level.
2059|22|Memory optimizations not allowed with internal procedures.
2206|22|Internal Error: Table Overflow .
2214|0|Fatal Internal Error: Please Report.
2234|32|Inlining inhibited: External conflicts with non-external.
2235|32|Inlining inhibited: Conflicting structure definitions.
2236|32|Inlining inhibited: Conflicting structure typedef usage.
2237|32|Inlining inhibited: Recursive function.
2238|32|Inlining inhibited: Static variables in routine.
2239|32|Inlining inhibited: Structure name conflict.
2240|32|Inlining inhibited: Inlined function not by itself.
2242|32|Inlining inhibited: Nesting level too deep.
2243|32|Inlining inhibited: Void function used in expression.
2244|32|Inlining inhibited: Cannot declare identifier.
2245|32|Inlining inhibited: Argument levels of indirection mismatch.
2246|32|Inlining inhibited: Conflicting enumerator declaration.
2247|32|Inlining inhibited: Cannot strip function from expression.
2248|32|Inlining inhibited: Cannot resolve multi-dimensional argument.
2249|32|Inlining inhibited: A local variable conflicts with a global variable.
2268|0|Unsupported feature
2275|32|Inlining inhibited: Function returns pointer to function.
2276|32|Inlining inhibited: Type of formal argument not handled.
2277|32|Inlining inhibited: Reference to static function.
2301|22|Unable to get constant length from loop.
2302|22|Function may have bad side effects.
2303|22|Casts of typedefs inhibit optimization.
2304|32|Inlining inhibited: Address taken of constant argument.
2320|32|Inlining inhibited: Expression too complex.
2321|22|High Level Optimization halted: ASM code in routine.
2323|32|Inlining inhibited: C++ exception handling / nonlocal jump.
2401|40|"section(s)" may not be closely nested inside sections(s), critical, master, ordered, loop or task region.
2405|40|"section" must not appear outside Sections-construct.
2406|40|Incorrectly blocked Section(s)-construct.
2407|40|Firstprivate-variables cannot appear in "reduction" clause.
2408|40|Lastprivate-variables cannot appear in "reduction" clause.
2409|40|Private-variables cannot appear in "reduction" clause.
2410|40|"for" not allowed in Critical-construct.
2411|40|"for" not allowed in Master-construct.
2412|40|"for" not allowed in Single-construct.
2413|40|"for" not allowed in Loop-construct
2414|40|"parallel for" must bind to for-loop.
2415|40|"for" must bind to for-loop.
2416|40|Nested Loop-construct not allowed.
2417|40|Incorrectly blocked Loop-construct.
2418|40|Incorrectly nested Parallel-construct.
2419|40|Incorrectly blocked Parallel-construct.
2420|40|"single" not allowed in Critical-construct.
2421|40|"single" not allowed in Master-construct.
2422|40|"single" not allowed in Loop-construct.
2423|40|Incorrectly blocked Single-construct.
2424|40|"copyprivate" clause must be on Single-construct.
2425|40|"nowait" clause must not be present with "copyprivate" clause.
2426|40|Copyprivate-variable cannot appear in "firstprivate" clause.
2427|40|Copyprivate-variable cannot appear in "private" clause.
2428|40|Incorrectly blocked Critical-section.
2429|40|"master" not allowed in Loop-construct.
2430|40|"master" not allowed in Section-construct.
2431|40|"master" not allowed in Single-construct.
2432|40|"atomic" must bind to expression.
2433|40|Illegal expression following "atomic".
2434|40|Incorrectly blocked master-construct.
2435|40|Only one "default" clause allowed on Parallel-construct.
2436|40|Only one "ordered" clause allowed on Parallel-construct.
2437|40|Multiple Ordered-construct must not be executed in same iteration.
2438|40|Ordered-construct must be in Loop-construct.
2439|40|Ordered-construct must not be in Critical-construct.
2440|40|"ordered" without Ordered on Work-sharing-construct.
2441|40|Incorrectly blocked Ordered-construct.
2442|40|"barrier" not allowed in Critical-construct.
2443|40|"barrier" not allowed in Master-construct.
2444|40|"barrier" not allowed in Section-construct.
2445|40|"barrier" not allowed in Single-construct.
2446|40|"barrier" not allowed in Loop-construct.
2447|40|Threadprivate-variable cannot appear in "reduction" clause.
2448|40|Private-variable cannot appear in "shared" clause.
2449|40|Copyprivate-variable must be private in enclosing context.
2450|40|"for" not allowed in Sections-construct.
2451|40|Reduction-variable must be shared.
2452|40|Only one "if" clause allowed on Parallel-construct.
2453|40|"if" clause must be on Parallel-construct.
2454|40|Threadprivate-variable cannot appear in "firstprivate" clause.
2455|40|Firstprivate-variable cannot appear in "private" clause.
2458|40|Threadprivate-variable cannot appear in "lastprivate" clause.
2459|40|Private-variable cannot appear in "lastprivate" clause.
2462|40|Incorrect nesting of "threadprivate".
2463|40|Threadprivate-variable must be file-scope or static.
2464|40|"threadprivate" must be present for Copyin-variable.
2465|40|"copyin" clause only allowed in Parallel-construct.
2466|40|Firstprivate-variable cannot appear in "copyin" clause.
2467|40|Lastprivate-variable cannot appear in "copyin" clause.
2468|40|Private-variable cannot appear in "copyin" clause.
2472|40|Threadprivate-variable cannot appear in "private" clause.
2475|40|Threadprivate-variable cannot appear in "shared" clause.
2479|40|Only one "schedule" clause allowed on Loop-construct.
2480|40|"schedule" clause must be on Loop-construct
2481|40|Schedule-chunksize must not be negative.
2482|40|Incorrect nesting of Parallel-construct.
2483|40|Loop induction variable initialization expression should be an assignment to integral type variable.
2484|40|Operator in "reduction" clause does not match operation in expression.
2485|40|Illegal loop induction variable increment expression.
2486|40|Illegal induction variable condition expression.
2487|40|"default(none)" clause requires variable data-scope attribute
2488|40|Cannot branch into or out of OpenMP construct.
2489|40|Loop induction variable must be of integral type.
2490|0|Loop induction variable should not appear in "shared" clause.
2491|40|Firstprivate-variable not allowed in Shared-list.
2492|40|Lastprivate-variable must not be const qualified.
2493|40|Private-variable must not be const qualified.
2494|40|Lastprivate-variable not allowed in Shared-list.
2495|21|Loop nest collapsed by "collapse" clause.
2496|0|Loop-construct is not suitable for "collapse" clause.
2497|40|"collapse" clause must have constant integral expression.
2498|40|"collapse" clause must have enough loops to collapse.
2499|40|Only one "collapse" clause allowed on Loop-construct.
2500|40|Reduction-clause variable cannot be a pointer type.
2501|40|"section" not allowed in sections-construct.
3000|22|This statement inhibits optimization.
3001|22|dynamic_cast inhibits optimization.
3002|22|Exception handling inhibits optimization.
3003|22|new-expression inhibits optimization.
3004|22|delete-expression inhibits optimization.
3005|22|VLA allocation inhibits optimization.
3006|22|RTTI inhibits optimization.
3007|41|Atomic-construct generated.
3008|22|Reference within a conditional branch moved outside loop.
3009|22|Copy-in/out loops have been generated.
3010|22|Copy-in loop has been generated.
3011|22|Copy-out loop has been generated.
4000|22|Run-time checking inhibits optimization.
4001|31|Attribute-inlined
0|0|Illegal optimization message -- please report.
)table";

// Walks the rows above and message_table in step, pairing them by position and not by number. An
// entry added to or dropped from the table alone therefore shifts every later pair: were a new
// entry to stand before 107, row 107 would be compared with the new one, row 108 with 107, and so
// on. The first failure reported marks the place and the rest follow from it. A new message needs
// its row at the same position here and the expected count below raised by one.
TEST(Diagnostics, MessageTableIsTheDocumentedOneEntryByEntry) {
  // The literal opens with a line break right after its opening bracket, and adding 1 steps over
  // it, so that the first field read is "101" and not a line break followed by 101. The conversion
  // to a number would skip that break, but the field is also printed in failure messages, where it
  // would split the line. The stream works on its own copy of the text, so reading leaves the
  // literal untouched.
  std::istringstream lines(expected_messages + 1);
  // getline empties its string before it fills it, so these three serve row after row without
  // carrying text over from the one before. The fields stay text until the comparison that needs a
  // number, which lets the number, exactly as written in the row, label the failures of its
  // category and its text.
  std::string number, category, text;
  // Position in message_table of the entry to be compared next. Because it moves on by one for
  // each row read, it is also the number of rows read once the loop is done, and both checks after
  // the loop rely on that: one takes it as a count, the other as the position just past the last
  // row.
  size_t index = 0;
  // The first two reads stop at a bar and the third at the line end, so 102|11|Partially
  // vectorized loop. gives "102", "11" and the rest of the line. The order is essential, since
  // each read starts where the one before it stopped, and && ends the chain at the first read that
  // fails. After the last row's line break nothing is left, the read of the number fails and the
  // loop ends. A row that lacked a bar would swallow the start of the next one and upset the pairs
  // from there on.
  while (std::getline(lines, number, '|') && std::getline(lines, category, '|') && std::getline(lines, text)) {
    // The position moves on here, before the checks, which is why the message for a wrong number
    // prints index - 1. The access stays within the table as long as the table has its end entry:
    // the pass before has already made sure that the entry in front of this one was not the end,
    // so this one is at most the end entry itself.
    const message_entry& entry = message_table[index++];
    // Has to be an assertion that leaves the test and not one that goes on. Were the table shorter
    // than the rows, further passes would read beyond its end entry, and the number and text of an
    // end entry are not values to compare. The message gives the first row that has no entry:
    // "ends before 4001" would mean that the entries stop after the one for row 4000.
    ASSERT_NE(entry.category, CATEGORY_END) << "ends before " << number;
    // The label is the position here, since the number itself is what is in doubt: a failure at
    // "entry 3" concerns the fourth row, 107. The check lets the test go on, so a single
    // renumbered message gives a single failure. A number field that does not start with digits
    // makes stoi throw, which googletest also reports as a failure of this test.
    EXPECT_EQ(entry.number, std::stoi(number)) << "entry " << index - 1;
    // The cast turns the enumerator into the plain number that the row holds, so the check pins
    // the numeric values of the categories as well as their assignment to messages. A category
    // cannot be inferred from the neighbours: 1038 and 1042 have 22 while 1041 between them has 0,
    // and 2495 has 21 between entries with 40.
    EXPECT_EQ(int(entry.category), std::stoi(category)) << number;
    // Compares characters and length, so one blank more or less at the end fails. A text is
    // checked as it is stored: that of 1811 still has its %s, which is not filled in here. The
    // text alone would not tell entries apart, as 120 and 121 share one and so do 1813 and 2488,
    // hence the number in the message.
    EXPECT_EQ(std::string(entry.text), text) << number;
  }
  // Guards against a loop that ends too soon. If a damaged row made a read fail early, the pairs
  // compared up to then could all agree and the test would pass without having seen the rest; with
  // no rows read at all it would pass at once. The count includes the closing row with number 0
  // and has to change together with the rows. The suffix u keeps the comparison with the unsigned
  // index free of a mix of signs.
  EXPECT_EQ(index, 405u);
  // Catches entries that the table has beyond the last row, which the loop cannot notice because
  // it stops when the rows run out. After 405 rows the position is 405, where the end entry must
  // stand. Reading it stays within the table even when the count above is wrong, because the loop
  // has found no end entry at a lower position.
  EXPECT_EQ(message_table[index].category, CATEGORY_END);
}

}  // namespace
