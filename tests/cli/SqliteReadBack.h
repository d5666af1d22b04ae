#pragma once
// Reads a table of an exported SQLite file back through the SQLite library
// and turns each value into the field the row output (rows, dump) writes
// for it, so that the two can be compared value by value.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/WideText.h"
#include "rows/NumberText.h"

namespace sqliteback {

// A read-only connection, closed with the object.
class Reader {
 public:
  explicit Reader(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) close();
  }
  ~Reader() { close(); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  bool ok() const { return db_ != nullptr; }

  // Every row of a query, each value as text ("<null>" for NULL), with
  // "typeof" results where asked for.
  std::vector<std::vector<std::string>> query(const std::string& sql) const {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* t = sqlite3_column_text(stmt, i);
        row.push_back(t == nullptr ? "<null>" : std::string(reinterpret_cast<const char*>(t)));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  // The SQL Server type of each column of a table, from _vantrelsql_columns,
  // by SQLite column name (computed columns have none).
  std::map<std::string, std::string> sqlTypes(const std::string& table) const {
    std::map<std::string, std::string> types;
    for (const auto& r :
         query("SELECT sqlite_column, sql_type FROM _vantrelsql_columns WHERE sqlite_name = " + quotedText(table)))
      if (r[0] != "<null>") types[r[0]] = r[1];
    return types;
  }

  // The rows of a table in insertion order, each value as the row output's
  // field, and the storage class of each value.
  struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> fields;
    std::vector<std::vector<std::string>> classes;
  };
  Table table(const std::string& name) const {
    Table out;
    const auto types = sqlTypes(name);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT * FROM \"" + name + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return out;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) out.columns.push_back(sqlite3_column_name(stmt, i));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> fields, classes;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        auto it = types.find(out.columns[static_cast<std::size_t>(i)]);
        const std::string type = it == types.end() ? std::string() : it->second;
        fields.push_back(fieldOf(stmt, i, type));
        classes.push_back(classOf(sqlite3_column_type(stmt, i)));
      }
      out.fields.push_back(std::move(fields));
      out.classes.push_back(std::move(classes));
    }
    sqlite3_finalize(stmt);
    return out;
  }

  static std::string quotedText(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  }

 private:
  void close() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  static std::string classOf(int type) {
    switch (type) {
      case SQLITE_INTEGER:
        return "integer";
      case SQLITE_FLOAT:
        return "real";
      case SQLITE_TEXT:
        return "text";
      case SQLITE_BLOB:
        return "blob";
      default:
        return "null";
    }
  }

  static std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\n':
          out += "\\n";
          break;
        default:
          out.push_back(c);
      }
    }
    return out;
  }

  static std::string fieldOf(sqlite3_stmt* stmt, int i, const std::string& sqlType) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_NULL:
        return "\\N";
      case SQLITE_INTEGER: {
        const std::int64_t n = sqlite3_column_int64(stmt, i);
        if (sqlType == "bit") return n != 0 ? "True" : "False";
        return std::to_string(n);
      }
      case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(stmt, i);
        if (sqlType == "real") return wide::toUtf8(numtext::realText(static_cast<float>(d)));
        return wide::toUtf8(numtext::floatText(d));
      }
      case SQLITE_BLOB: {
        static const char* digits = "0123456789ABCDEF";
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
        std::string out = "0x";
        for (int k = 0; k < sqlite3_column_bytes(stmt, i); ++k) {
          out.push_back(digits[bytes[k] >> 4]);
          out.push_back(digits[bytes[k] & 0xF]);
        }
        return out;
      }
      default: {
        std::string text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                         static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        // The export writes the ISO form; the row output puts a blank
        // before the offset.
        if (sqlType.rfind("datetimeoffset", 0) == 0 && text.size() > 6 &&
            (text[text.size() - 6] == '+' || text[text.size() - 6] == '-'))
          text.insert(text.size() - 6, " ");
        return escaped(text);
      }
    }
  }

  sqlite3* db_ = nullptr;
};

}  // namespace sqliteback
