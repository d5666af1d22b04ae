#pragma once
// A data-access layer that records every call in one ordered log and
// answers from a script, for testing the export's statement and call
// sequence without a server.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "export/database/DataAccess.h"

class RecordingDataAccess : public DataAccess {
 public:
  struct Call {
    std::string what;     // "open", "execute", "close", "rs.open", "rs.addNew", "rs.cancelUpdate", "rs.close"
    std::u16string text;  // connection string, statement, table
    std::u16string user;
    std::u16string password;
    std::vector<std::u16string> fields;
    std::vector<DbValue> values;
  };
  // Answers a call; DbError::ok() by default.
  std::function<DbError(const Call&)> answer;
  std::vector<std::u16string> drivers = {u"FreeTDS"};

  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::vector<Call> callsOf(const std::string& what) const {
    std::vector<Call> out;
    for (const Call& c : calls())
      if (c.what == what) out.push_back(c);
    return out;
  }

  std::unique_ptr<Connection> createConnection() override;
  std::vector<std::u16string> installedDrivers() override { return drivers; }

  DbError record(Call call) {
    DbError result = answer ? answer(call) : DbError::ok();
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
    return result;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

class RecordingRecordset : public Recordset {
 public:
  explicit RecordingRecordset(RecordingDataAccess& access) : access_(access) {}
  DbError open(const std::u16string& tableName) override {
    return access_.record({"rs.open", tableName, {}, {}, {}, {}});
  }
  DbError addNew(const std::vector<std::u16string>& fields, const std::vector<DbValue>& values) override {
    return access_.record({"rs.addNew", {}, {}, {}, fields, values});
  }
  void cancelUpdate() override { access_.record({"rs.cancelUpdate", {}, {}, {}, {}, {}}); }
  void close() override { access_.record({"rs.close", {}, {}, {}, {}, {}}); }

 private:
  RecordingDataAccess& access_;
};

class RecordingConnection : public Connection {
 public:
  explicit RecordingConnection(RecordingDataAccess& access) : access_(access) {}
  DbError open(const std::u16string& connectionString, const std::u16string& user,
               const std::u16string& password) override {
    return access_.record({"open", connectionString, user, password, {}, {}});
  }
  DbError execute(const std::u16string& text) override { return access_.record({"execute", text, {}, {}, {}, {}}); }
  void close() override { access_.record({"close", {}, {}, {}, {}, {}}); }
  std::unique_ptr<Recordset> createRecordset() override { return std::make_unique<RecordingRecordset>(access_); }

 private:
  RecordingDataAccess& access_;
};

inline std::unique_ptr<Connection> RecordingDataAccess::createConnection() {
  return std::make_unique<RecordingConnection>(*this);
}
