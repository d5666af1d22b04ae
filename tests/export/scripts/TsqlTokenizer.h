#pragma once
// A light T-SQL tokenizer for checking generated scripts: it splits a script
// into sqlcmd batches at GO lines and checks that every batch closes what it
// opens: '...' and N'...' literals ('' inside), [...] names (]] inside),
// "..." names, -- and /* */ comments, and round brackets. It does not parse
// statements; it catches the faults an unescaped name or a cut value makes.

#include <string>
#include <vector>

namespace tsql {

struct Problem {
  std::size_t batch = 0;
  std::string what;
};

inline bool isGoLine(const std::u16string& line) {
  std::u16string t;
  for (char16_t c : line)
    if (c != u' ' && c != u'\t' && c != u'\r') t += c;
  return t.size() == 2 && (t[0] == u'G' || t[0] == u'g') && (t[1] == u'O' || t[1] == u'o');
}

// Problems of one batch (empty when it is well formed).
inline std::vector<std::string> checkBatch(const std::u16string& text) {
  std::vector<std::string> problems;
  int depth = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto closeQuoted = [&](char16_t close, const char* what) {
    ++i;
    while (i < n) {
      if (text[i] == close) {
        if (i + 1 < n && text[i + 1] == close) {
          i += 2;
          continue;
        }
        ++i;
        return;
      }
      ++i;
    }
    problems.push_back(std::string("unterminated ") + what);
  };
  bool lineStart = true;
  while (i < n) {
    const char16_t c = text[i];
    if (lineStart && c == u':') {  // sqlcmd command (":r file")
      while (i < n && text[i] != u'\n') ++i;
      continue;
    }
    lineStart = c == u'\n' || (lineStart && (c == u' ' || c == u'\t' || c == u'\r'));
    if (c == u'\'') {
      closeQuoted(u'\'', "string literal");
    } else if (c == u'[') {
      closeQuoted(u']', "bracketed name");
    } else if (c == u'"') {
      closeQuoted(u'"', "quoted name");
    } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
      while (i < n && text[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
      int comments = 0;
      do {
        if (text[i] == u'/' && i + 1 < n && text[i + 1] == u'*') {
          ++comments;
          i += 2;
        } else if (text[i] == u'*' && i + 1 < n && text[i + 1] == u'/') {
          --comments;
          i += 2;
        } else {
          ++i;
        }
      } while (i < n && comments > 0);
      if (comments > 0) problems.push_back("unterminated comment");
    } else {
      if (c == u']') problems.push_back("stray ]");
      if (c == u'(') ++depth;
      if (c == u')' && --depth < 0) {
        problems.push_back("unbalanced )");
        depth = 0;
      }
      ++i;
    }
  }
  if (depth != 0) problems.push_back("unclosed (");
  // A statement may not end in a separator that waits for more.
  std::size_t end = text.find_last_not_of(u" \t\r\n");
  if (end != std::u16string::npos && text[end] == u',') problems.push_back("statement ends in a comma");
  return problems;
}

// Problems of a whole script: each batch between GO lines is checked.
inline std::vector<Problem> checkScript(const std::u16string& script) {
  std::vector<Problem> problems;
  std::u16string batch;
  std::size_t index = 0;
  std::size_t start = 0;
  auto flush = [&] {
    for (const std::string& what : checkBatch(batch)) problems.push_back({index, what});
    batch.clear();
    ++index;
  };
  while (start <= script.size()) {
    std::size_t end = script.find(u'\n', start);
    const std::u16string line = script.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (isGoLine(line))
      flush();
    else
      batch += line + u"\n";
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  flush();
  return problems;
}

}  // namespace tsql
