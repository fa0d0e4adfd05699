/*
 * Splits the server's text into tokens, then walks them once, taking a token that starts with a
 * colon as a key and the next token as its value. A stack of open brackets tells which node a key
 * belongs to and how deep it lies. OIDs gather in sets and flags are only ever raised, so a
 * finding in one query is not undone by a later one.
 */
#include "platform/database/pg_selection_tree.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
bool isBracket(char c) { return c == '(' || c == ')' || c == '{' || c == '}'; }

std::vector<std::string_view> tokens(std::string_view t) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < t.size()) {
    if (isSpace(t[i])) {
      ++i;
      continue;
    }
    if (isBracket(t[i])) {
      out.push_back(t.substr(i++, 1));
      continue;
    }
    const size_t from = i;
    while (i < t.size() && !isSpace(t[i]) && !isBracket(t[i])) i += t[i] == '\\' ? 2u : 1u;
    // A backslash at the very end steps over two characters where one is left, so i can pass the
    // end by one.
    if (i > t.size()) i = t.size();
    out.push_back(t.substr(from, i - from));
  }
  return out;
}

// The OID a token holds; 0 (no object) when it holds none.
uint32_t oidOf(std::string_view token) {
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  // The whole token must be a number that fits: "1058" gives 1058, but "12ab", "<>" and the "o"
  // that opens an OID list give 0, which add() drops.
  return ec == std::errc() && end == token.data() + token.size() ? v : 0;
}

bool isFunctionKey(std::string_view key) {
  for (std::string_view k :
       {":funcid", ":opfuncid", ":aggfnoid", ":winfnoid", ":hashfuncid", ":negfuncid", ":tsmhandler"})
    if (key == k) return true;
  return false;
}
bool isOperatorKey(std::string_view key) { return key == ":opno" || key == ":eqop" || key == ":sortop"; }

}  // namespace

QueryTree readQueryTree(std::string_view text) {
  QueryTree tree;
  const std::vector<std::string_view> t = tokens(text);
  // The node open at each depth ("" for a list).
  std::vector<std::string_view> open;
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string_view key = t[i];
    if (key == "(" || key == "{") {
      // Lists are pushed too, so that every closing bracket pops its own entry and the fields in
      // "({QUERY" are at depth 2.
      open.push_back(key == "{" && i + 1 < t.size() ? t[i + 1] : std::string_view());
      if (open.back() == "QUERY") tree.seen = true;
      continue;
    }
    if (key == ")" || key == "}") {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (key.empty() || key[0] != ':' || i + 1 >= t.size()) continue;
    // The value is only looked at, not skipped: if it is a bracket, the next turn must still push
    // it.
    const std::string_view value = t[i + 1];
    auto add = [](std::set<uint32_t>& to, std::string_view v) {
      if (const uint32_t oid = oidOf(v); oid != 0) to.insert(oid);
    };
    if (isFunctionKey(key)) {
      add(tree.functions, value);
    } else if (isOperatorKey(key)) {
      add(tree.operators, value);
    } else if (key == ":opnos") {
      // An OID list: "(o 1058 1058)".
      for (size_t j = i + 2; j < t.size() && t[j] != ")"; ++j) add(tree.operators, t[j]);
    } else if (key == ":relid") {
      add(tree.relations, value);
    } else if (key == ":commandType") {
      // Any value but the expected one counts as a write, so an unfamiliar one also raises the
      // flag.
      tree.writes |= value != "1";  // 1: SELECT
    } else if (key == ":resultRelation") {
      tree.writes |= value != "0";
    } else if (key == ":hasModifyingCTE") {
      tree.writes |= value == "true";
    } else if (key == ":hasForUpdate") {
      tree.rowLocks |= value == "true";
    } else if (key == ":rowMarks") {
      tree.rowLocks |= value != "<>";
    } else if (key == ":resulttype" && !open.empty() && open.back() == "COERCETODOMAIN") {
      // The node is checked because the type matters here only as the target of a domain
      // conversion.
      add(tree.domains, value);
    } else if (key == ":setOperations" && open.size() == 2) {
      // A field of an outermost query: "({QUERY ... :setOperations <> ...})".
      tree.compound |= value != "<>";
    }
  }
  return tree;
}

}  // namespace platform
