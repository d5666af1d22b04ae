#pragma once
// A small owner of one SQLite connection and its prepared statements. Every
// failure leaves its text in error() instead of throwing, so the export can
// stop cleanly and remove what it wrote.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement {
 public:
  SqliteStatement() = default;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  ~SqliteStatement();

  bool valid() const { return stmt_ != nullptr; }
  // Parameters are numbered from 1.
  void bindNull(int index);
  void bindInteger(int index, std::int64_t value);
  void bindReal(int index, double value);
  void bindText(int index, std::string_view utf8);
  // An empty vector binds an empty blob, not NULL.
  void bindBlob(int index, const std::vector<std::uint8_t>& bytes);
  // Runs the statement to its end and resets it for the next bindings.
  // Returns the SQLite result code (SQLITE_DONE on success).
  int execute();

 private:
  friend class SqliteDatabase;
  explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDatabase {
 public:
  SqliteDatabase() = default;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  ~SqliteDatabase();

  // Creates (or opens) the database file for writing.
  bool open(const std::filesystem::path& path);
  void close();

  // Runs one or more statements without results.
  bool exec(const std::string& sql);
  // An invalid statement when the text does not compile (see error()).
  SqliteStatement prepare(const std::string& sql);

  // The text of the last failure.
  const std::string& error() const { return error_; }
  // Records the connection's current error text.
  void takeError(const std::string& context);

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

// An identifier in double quotes, its quotes doubled.
std::string sqliteQuoted(std::string_view name);
