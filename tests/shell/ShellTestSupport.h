#pragma once
// What the desktop tests share: message boxes that record and answer, a
// synthetic database with a 2500-row table, and waiting for a worker.

#include <QAbstractItemModel>
#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "shell/CMainFrame.h"
#include "shell/MessageBoxes.h"
#include "shell/QtText.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"
#include "workflow/Workspace.h"

namespace shelltest {

// Long enough for a sanitizer build on a shared machine; only a hang runs
// into it.
constexpr int kHangMs = 300000;

inline std::filesystem::path workFolder(const std::string& tag) {
  return testfiles::freshFolder(std::filesystem::path(VANTREL_TEST_WORK_DIR) / "shell", tag);
}

// Keeps the program's settings store inside the test's folder.
inline void isolateSettings(const std::filesystem::path& folder) {
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
}

class FakeBoxes : public MessageBoxes {
 public:
  struct Box {
    Icon icon;
    QString text;
    bool fromWorker;
  };
  std::vector<Box> boxes;
  // Answers of the questions, in order; Yes once they run out.
  std::deque<bool> answers;
  // Boxes sent by workers stay open until closeOpenBoxes.
  bool holdWorkerBoxes = false;
  std::vector<std::function<void()>> openBoxes;

  void show(Icon icon, const QString& text) override { boxes.push_back({icon, text, false}); }
  bool ask(Icon icon, const QString& text) override {
    boxes.push_back({icon, text, false});
    return nextAnswer();
  }
  void showOpen(Icon icon, const QString& text, std::function<void()> closed) override {
    boxes.push_back({icon, text, true});
    if (holdWorkerBoxes)
      openBoxes.push_back(std::move(closed));
    else
      closed();
  }
  void askOpen(Icon icon, const QString& text, std::function<void(bool)> answered) override {
    boxes.push_back({icon, text, true});
    answered(nextAnswer());
  }
  void closeOpenBoxes() {
    auto open = std::move(openBoxes);
    openBoxes.clear();
    for (auto& close : open) close();
  }
  QStringList texts() const {
    QStringList out;
    for (const Box& b : boxes) out << b.text;
    return out;
  }
  bool shown(const QString& text) const { return texts().contains(text); }

 private:
  bool nextAnswer() {
    if (answers.empty()) return true;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

// A shop with one table of 2500 numbered rows, one of 3 rows, a view and a
// procedure.
inline std::filesystem::path writeShop(const std::filesystem::path& folder) {
  using namespace synth;
  auto column = [](std::u16string name, std::uint8_t type, std::int16_t length = 0) {
    ColumnDescription c;
    c.name = std::move(name);
    c.type = type;
    c.maxLength = length;
    return c;
  };
  TableDescription orders;
  orders.name = u"Orders";
  orders.columns = {column(u"id", xtype::kInt), column(u"name", xtype::kNVarChar, 40)};
  for (int i = 1; i <= 2500; ++i)
    orders.rows.push_back({SqlValue::of(wide::number(i)), SqlValue::of(u"订单 " + wide::number(i))});
  TableDescription notes;
  notes.name = u"Notes";
  notes.columns = {column(u"text", xtype::kNVarChar, 40)};
  notes.rows = {{SqlValue::of(u"Привет")}, {SqlValue::of(u"Γειά")}, {SqlValue::of(u"مرحبا")}};
  TableDescription empty;
  empty.name = u"Empty";
  empty.columns = {column(u"x", xtype::kInt)};
  DatabaseDescription d;
  d.name = u"Shop";
  d.version = 852;
  d.tables = {orders, notes, empty};
  d.modules = {{u"vOrders", ModuleKind::kView, u"CREATE VIEW dbo.vOrders AS SELECT id FROM dbo.Orders\r\n", u""},
               {u"pOrders", ModuleKind::kProcedure, u"CREATE PROCEDURE dbo.pOrders AS SELECT 1\r\n", u""}};
  const std::filesystem::path path = folder / "shop.mdf";
  DatabaseBuilder builder(d);
  if (!builder.build().writeTo(path)) return {};
  return path;
}

// Sets up the Open command for path (standard mode, log in folder).
inline void prepareOpen(CMainFrame& frame, const std::filesystem::path& path, const std::filesystem::path& folder) {
  CKelvraTarnwellProjApp& app = frame.app();
  const std::u16string file = core(QString::fromStdString(path.string()));
  const std::u16string logs = core(QString::fromStdString(folder.string()) + QLatin1Char('/'));
  frame.openSettings = [&app, file, logs] {
    app.dataFilePath = file;
    app.logFolder = logs;
    app.recoveryMode = 1;
    return true;
  };
}

// Waits, serving the worker's requests, until the operation is no longer
// marked running, then joins its worker.
#define SHELL_WAIT_IDLE(frame)                                                              \
  do {                                                                                      \
    QTRY_VERIFY_WITH_TIMEOUT((frame).app().processRunning.load() == 0, shelltest::kHangMs); \
    (frame).waitForWorker();                                                                \
  } while (0)

// The labels of a node's children as the view's model shows them.
inline QStringList childLabels(const QAbstractItemModel& model, const QModelIndex& parent) {
  QStringList out;
  for (int r = 0; r < model.rowCount(parent); ++r) out << model.index(r, 0, parent).data().toString();
  return out;
}

inline QModelIndex childNamed(const QAbstractItemModel& model, const QModelIndex& parent, const QString& label) {
  for (int r = 0; r < model.rowCount(parent); ++r)
    if (model.index(r, 0, parent).data().toString() == label) return model.index(r, 0, parent);
  return {};
}

}  // namespace shelltest
