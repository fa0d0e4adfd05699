// What a PostgreSQL query does, read from its rewritten parse tree: the
// text the server prints with debug_print_rewritten, views and row-security
// policies already expanded into it and every function and operator
// resolved to its OID.
//
// The tree is read as the server reads its own node texts: tokens parted by
// white space, "(", ")", "{" and "}" tokens of their own, a backslash taking
// the next character into the token (names are written so, their blanks and
// brackets escaped), and the server's line breaks only between tokens, or
// after a backslash, which keeps them inside the token. Constants are
// written as byte arrays, so that no text of the filter can make a key
// appear or hide one.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>

namespace platform {

struct QueryTree {
  bool seen = false;             // at least one query was in the text
  bool compound = false;         // an outermost query with UNION, INTERSECT or EXCEPT
  bool rowLocks = false;         // a query that locks rows (FOR UPDATE, FOR SHARE)
  bool writes = false;           // a query that is not a SELECT, or writes in a WITH
  std::set<uint32_t> functions;  // every function called, aggregates and window functions included
  std::set<uint32_t> operators;  // every operator used (its function is called)
  std::set<uint32_t> relations;  // every table, view or other relation read
  // Every domain a value is converted to: its CHECK constraints run when
  // the query does, and their functions are in no tree.
  std::set<uint32_t> domains;
};

// Reads the trees of `text` (one or more lists of QUERY nodes, as the
// server prints them); never fails: a text that holds no query leaves
// `seen` false.
QueryTree readQueryTree(std::string_view text);

}  // namespace platform
