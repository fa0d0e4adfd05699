// The filter read as the server's lexer reads it (where it ends, its
// brackets, a second statement) and the server's rewritten tree read for
// what the query does; both without a server. The server's own texts are
// read in pg_selection_test.cpp.
#include "platform/database/pg_selection_filter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/database/pg_selection_tree.h"
#include "platform/texts/pg_seleccion.h"

namespace {

TEST(ServerFilter, TheConditionEndsAtItsLastTokenAndStaysInItsBrackets) {
  // A filter is either accepted, with the exact text of its condition, or refused, with the exact
  // message; `condition` being null says which of the two a case expects.
  struct Case {
    const char* filter;
    const char* condition;  // nullptr: refused with `refusal`
    // The number in a message is a position counted from 1 in characters, not bytes: in "ñ = 'x';
    // x" the semicolon is the 8th character though the 9th byte. For a bracket left open it is
    // that of the unmatched one: in "(1=1) AND ((2=2)" the only closing bracket after AND pairs
    // with the 12th character, so the 11th is named.
    std::string refusal;
  };
  // Closing brackets count only outside comments, strings and quoted names. In "somee'\') OR (1=1"
  // the e ends a name and starts no E'' string, so the backslash escapes nothing, the string ends
  // at the 8th character and the bracket at the 9th is refused. Trailing comments and semicolons
  // are cut from the condition, while blanks and comments inside a string stay.
  const Case cases[] = {
      {"EMPLEADO = 'E1'", "EMPLEADO = 'E1'", ""},
      {"EMPLEADO = 'E1'; -- uno", "EMPLEADO = 'E1'", ""},
      {"1=1 /* nada */ ;;  \r\n", "1=1", ""},
      {"1=1 -- ) OR (1=1", "1=1", ""},
      {"1=1 /* sin cerrar", "1=1", ""},
      // Comments nest: the first */ does not end this one.
      {"1=1 /* /* */ ) OR (1=1 */", "1=1", ""},
      {"1=1 /* /* */ */ ) OR (1=1", nullptr, texts::serverFilterClosesBracket(17)},
      // Standard strings take no backslash escape; E'' strings do.
      {"APELLIDOS = '\\') OR (1=1", nullptr, texts::serverFilterClosesBracket(16)},
      {"APELLIDOS = E'\\') OR (1=1 --'", "APELLIDOS = E'\\') OR (1=1 --'", ""},
      {"APELLIDOS = e'\\'' OR 1=1", "APELLIDOS = e'\\'' OR 1=1", ""},
      {"APELLIDOS = 'it''s' -- ) (", "APELLIDOS = 'it''s'", ""},
      {"somee'\\') OR (1=1", nullptr, texts::serverFilterClosesBracket(9)},
      // Dollar quotes, with or without a tag; a $ inside a name or before a
      // digit starts none.
      {"APELLIDOS = $$ ) $$", "APELLIDOS = $$ ) $$", ""},
      {"APELLIDOS = $t$ ) $x$ ( $t$ -- c", "APELLIDOS = $t$ ) $x$ ( $t$", ""},
      {"a$$b = 1) OR (1", nullptr, texts::serverFilterClosesBracket(9)},
      {"$1 = 1) OR (1", nullptr, texts::serverFilterClosesBracket(7)},
      {"APELLIDOS = $t$ sin cerrar", "APELLIDOS = $t$ sin cerrar", ""},
      {"\"a)\" = 1", "\"a)\" = 1", ""},
      {"\"a\"\")\" = 1) OR (1", nullptr, texts::serverFilterClosesBracket(11)},
      // Brackets SQLite takes for a name are the server's array brackets.
      {"[)] = 1", nullptr, texts::serverFilterClosesBracket(2)},
      {"1=1; DELETE FROM EMP", nullptr, texts::serverFilterAfterSemicolon(4)},
      {"ñ = 'x'; x", nullptr, texts::serverFilterAfterSemicolon(8)},
      {"1=1 -- fin\n; DELETE FROM EMP", nullptr, texts::serverFilterAfterSemicolon(12)},
      {"(1=1) AND ((2=2)", nullptr, texts::serverFilterLeavesBracketOpen(11)},
      {"-- nada", nullptr, texts::serverFilterNoCondition()},
      {";", nullptr, texts::serverFilterNoCondition()},
  };
  for (const Case& c : cases) {
    const platform::ServerFilter f = platform::readServerFilter(c.filter);
    if (c.condition == nullptr) {
      EXPECT_EQ(f.refusal, c.refusal) << c.filter;
      // A refused filter has no condition to compare, and going on would compare the text with a
      // null pointer.
      continue;
    }
    EXPECT_EQ(f.refusal, "") << c.filter;
    EXPECT_EQ(f.condition, c.condition) << c.filter;
  }
}

TEST(ServerFilter, TheQueryHoldsTheConditionInBracketsOnlyWhenThereIsOne) {
  // The brackets keep an OR inside the condition from undoing the fixed part: without them, "A AND
  // x OR y" would also select every row where y holds, whatever its ESTADO.
  const std::string base = "SELECT * FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0'";
  EXPECT_EQ(platform::serverEmployeeQuery(""), base);
  // A filter of blanks alone counts as no filter and adds nothing, not even empty brackets, which
  // the server would reject.
  EXPECT_EQ(platform::serverEmployeeQuery("   "), base);
  // The comment and semicolon are gone before the condition is put in. The closing bracket stands
  // on a line of its own, where a line comment in the text before it could not reach it.
  EXPECT_EQ(platform::serverEmployeeQuery("EMPLEADO = 'E1'; -- uno"), base + " AND (EMPLEADO = 'E1'\n)");
}

TEST(ServerQueryTree, WhatTheQueryDoesIsReadFromItsTree) {
  using Oids = std::set<uint32_t>;
  // The sets ignore order and repetition, so an object used twice in a tree is expected once: the
  // sorting case names operator 1058 both in the comparison and in the sort.
  struct Case {
    const char* name;
    const char* tree;
    bool compound, rowLocks, writes;
    Oids functions, operators, relations, domains;
  };
  // Functions are gathered from several keys: funcid, opfuncid, aggfnoid, winfnoid and tsmhandler.
  // Operators come from opno, the opnos list, eqop and sortop, but the numbers in opfamilies are
  // not operators and must stay out. A resulttype counts as a domain only in COERCETODOMAIN, so
  // 16395 is kept and the 1042 of the inner node is not. A key's number may stand after a line
  // break, as 1048 does in the first case.
  const Case cases[] = {
      {"a plain read, wrapped as the server wraps it",
       "({QUERY :commandType 1 :resultRelation 0 :hasModifyingCTE false :hasForUpdate false :rtable "
       "({RANGETBLENTRY :relid 16385 :relkind r}) :jointree {FROMEXPR :quals {OPEXPR :opno 1054 :opfuncid\n1048 "
       ":args ({FUNCEXPR :funcid 871 :args <>} {CONST :constvalue 12 [ 48 0 0 0 58 102 117 110 99 105 100 32 ]})}} "
       ":rowMarks <> :setOperations <>})",
       false, false, false, Oids{871, 1048}, Oids{1054}, Oids{16385}, Oids{}},
      // Names are written with their blanks and brackets escaped, so that
      // an alias cannot pass for a key, nor hide one, nor unbalance the
      // brackets.
      {"an alias that looks like keys",
       "({QUERY :commandType 1 :rtable ({RANGETBLENTRY :alias {ALIAS :aliasname x\\ :funcid\\ 77\\}\\) "
       ":colnames <>} :relid 16386}) :jointree {FROMEXPR :quals {FUNCEXPR :funcid 2626}} :setOperations <>})",
       false, false, false, Oids{2626}, Oids{}, Oids{16386}, Oids{}},
      {"an escape before the server's line break",
       "({QUERY :commandType 1 :targetList ({TARGETENTRY :resname a\\\n:funcid\\ 5} {AGGREF :aggfnoid 2147}) "
       ":setOperations <>})",
       false, false, false, Oids{2147}, Oids{}, Oids{}, Oids{}},
      {"a compound of the selection after an alias with brackets",
       "({QUERY :commandType 1 :rtable ({RANGETBLENTRY :alias {ALIAS :aliasname x\\(\\{ :colnames <>} :relid 7}) "
       ":setOperations {SETOPERATIONSTMT :op 1}})",
       true, false, false, Oids{}, Oids{}, Oids{7}, Oids{}},
      {"a compound in a subquery is no compound of the selection",
       "({QUERY :commandType 1 :jointree {FROMEXPR :quals {SUBLINK :subselect {QUERY :commandType 1 "
       ":setOperations {SETOPERATIONSTMT :op 1}}}} :setOperations <>})",
       false, false, false, Oids{}, Oids{}, Oids{}, Oids{}},
      {"row locks in a subquery",
       "({QUERY :commandType 1 :jointree {FROMEXPR :quals {SUBLINK :subselect {QUERY :commandType 1 :hasForUpdate "
       "true :rowMarks ({ROWMARKCLAUSE :rti 1 :strength 4})}}} :rowMarks <> :setOperations <>})",
       false, true, false, Oids{}, Oids{}, Oids{}, Oids{}},
      {"a row comparison, a sort and a window function",
       "({QUERY :commandType 1 :jointree {FROMEXPR :quals {ROWCOMPAREEXPR :rctype 1 :opnos (o 1058 1060) "
       ":opfamilies (o 426 426)}} :targetList ({TARGETENTRY :expr {WINDOWFUNC :winfnoid 3100}}) :sortClause "
       "({SORTGROUPCLAUSE :eqop 1054 :sortop 1058}) :setOperations <>})",
       false, false, false, Oids{3100}, Oids{1054, 1058, 1060}, Oids{}, Oids{}},
      {"a domain, not the types inside it, and a sampling method",
       "({QUERY :commandType 1 :jointree {FROMEXPR :quals {COERCETODOMAIN :arg {RELABELTYPE :arg {CONST "
       ":consttype 25} :resulttype 1042} :resulttype 16395 :resulttypmod -1} :tablesample {TABLESAMPLECLAUSE "
       ":tsmhandler 3313}} :setOperations <>})",
       false, false, false, Oids{3313}, Oids{}, Oids{}, Oids{16395}},
      {"a delete", "({QUERY :commandType 4 :resultRelation 1 :setOperations <>})", false, false, true, Oids{}, Oids{},
       Oids{}, Oids{}},
      {"a write in a WITH", "({QUERY :commandType 1 :hasModifyingCTE true :setOperations <>})", false, false, true,
       Oids{}, Oids{}, Oids{}, Oids{}},
  };
  for (const Case& c : cases) {
    const platform::QueryTree t = platform::readQueryTree(c.tree);
    EXPECT_TRUE(t.seen) << c.name;
    // Only a set operation of the outermost query makes a compound, whereas row locks count at any
    // depth, as the two subquery cases show.
    EXPECT_EQ(t.compound, c.compound) << c.name;
    EXPECT_EQ(t.rowLocks, c.rowLocks) << c.name;
    // A write is told by the command type, as in the delete, or by the flag for a modifying WITH,
    // where the outer command is still a select.
    EXPECT_EQ(t.writes, c.writes) << c.name;
    EXPECT_EQ(t.functions, c.functions) << c.name;
    EXPECT_EQ(t.operators, c.operators) << c.name;
    EXPECT_EQ(t.relations, c.relations) << c.name;
    EXPECT_EQ(t.domains, c.domains) << c.name;
  }
  // `seen` tells a text that holds no query from a query with nothing to report. A caller must
  // look at it first, since empty sets alone would not tell the two apart.
  EXPECT_FALSE(platform::readQueryTree("").seen);
  EXPECT_FALSE(platform::readQueryTree("rewritten parse tree: <>").seen);
}

}  // namespace
