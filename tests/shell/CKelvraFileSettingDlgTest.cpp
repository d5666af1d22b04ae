/*
 * Drives the file-setting dialog through its public widgets and replaceable chooser callbacks. It
 * checks the texts and defaults the dialog starts with, the message boxes it raises on a bad
 * confirmation, and the settings it writes into the application object. Each test builds a fresh
 * Dialog holder that owns an app object, a FakeBoxes recorder and the shown dialog built against
 * both. Pickers are swapped for lambdas that return a fixed path before their button is clicked,
 * so no real file dialog opens. initTestCase runs first and points HOME and the settings at a work
 * folder, so the default log folder the dialog creates lands there.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>

#include "ShellTestSupport.h"
#include "shell/CKelvraFileSettingDlg.h"

using shelltest::FakeBoxes;

namespace {

// Writes one byte so the file exists for the dialog's existence checks, then returns the path as a
// QString to compare with edit texts; the temporary stream is flushed and closed at the end of its
// statement, before the return.
QString touch(const std::filesystem::path& path) {
  std::ofstream(path) << "x";
  return QString::fromStdString(path.string());
}

// Members are destroyed in reverse order, so the dialog goes first while the app and boxes it was
// built against still exist. The collation map is assigned before the dialog is built because the
// tests read the collation list straight after construction.
struct Dialog {
  CKelvraTarnwellProjApp app;
  FakeBoxes boxes;
  std::unique_ptr<CKelvraFileSettingDlg> dlg;
  explicit Dialog(CollationMap collations = {}) {
    app.collationMap = std::move(collations);
    dlg = std::make_unique<CKelvraFileSettingDlg>(app, boxes);
    dlg->show();
  }
  // The lambda captures the path by value, so it outlives the caller's string; the click then runs
  // the dialog's own checks on that path, as a real pick would.
  void pickDataFile(const QString& path) {
    dlg->chooseDataFile = [path] { return path; };
    QTest::mouseClick(dlg->dataFileButton(), Qt::LeftButton);
  }
  void pickLogFolder(const QString& path) {
    dlg->chooseLogFolder = [path] { return path; };
    QTest::mouseClick(dlg->logFolderButton(), Qt::LeftButton);
  }
};

}  // namespace

class CKelvraFileSettingDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // isolateSettings keeps QSettings writes inside the work folder, and XDG_CONFIG_HOME is moved
  // under it too, so no run touches the user's own configuration.
  void initTestCase() {
    const auto home = shelltest::workFolder("settings-open");
    shelltest::isolateSettings(home);
    // The desktop folder the dialog creates is made inside the test's folder.
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / "config").string()));
  }

  void startsWithItsTextsAndDefaults() {
    // Albanian_BIN comes first both by id (4 before 53) and by name, so this list alone does not
    // show the sort key; the collation test below settles it.
    Dialog d({{53, {u"Latin1_General_CI_AS", 1252}}, {4, {u"Albanian_BIN", 1250}}});
    CKelvraFileSettingDlg& dlg = *d.dlg;
    QCOMPARE(dlg.windowTitle(), QString::fromUtf16(u"选择MDF文件,自动加载NDF文件,"));
    QCOMPARE(dlg.modeList()->count(), 2);
    QCOMPARE(dlg.modeList()->itemText(0), QString::fromUtf16(u"标准恢复模式"));
    QCOMPARE(dlg.modeList()->itemText(1), QString::fromUtf16(u"高级恢复模式"));
    QCOMPARE(dlg.modeList()->currentIndex(), 0);
    QCOMPARE(dlg.legacyBox()->text(), QString::fromUtf16(u"严重损坏时勾选是否是7.0 OR SQL 2000"));
    QVERIFY(!dlg.legacyBox()->toolTip().isEmpty());
    QCOMPARE(dlg.showDeletedBox()->text(), QString::fromUtf16(u"显示删除记录"));
    QCOMPARE(dlg.deepScanBox()->text(), QString::fromUtf16(u"深度挖掘删除记录"));
    for (QCheckBox* box : {dlg.legacyBox(), dlg.showDeletedBox(), dlg.deepScanBox()}) QVERIFY(!box->isChecked());
    QVERIFY(dlg.autoDetectRadio()->isChecked());
    QVERIFY(!dlg.specifiedRadio()->isChecked());
    QVERIFY(!dlg.collationList()->isEnabled());
    QCOMPARE(dlg.collationList()->itemText(0), QStringLiteral("Albanian_BIN"));
    QCOMPARE(dlg.collationList()->currentIndex(), 0);
    QVERIFY(dlg.dataFileEdit()->isReadOnly());
    QVERIFY(dlg.dataFileEdit()->text().isEmpty());
    QVERIFY(dlg.logFolderEdit()->isReadOnly());
    QCOMPARE(dlg.logFolderEdit()->text(), CKelvraFileSettingDlg::defaultLogFolder());
    QVERIFY(QFileInfo(dlg.logFolderEdit()->text()).isDir());
    QVERIFY(dlg.logFolderEdit()->text().startsWith(QDir::homePath()));
    QCOMPARE(dlg.okButton()->text(), QString::fromUtf16(u"确定"));
    QVERIFY(dlg.okButton()->isDefault());
    QCOMPARE(dlg.closeButton()->text(), QString::fromUtf16(u"关闭"));
    // The checked auto-detect radio is already written to the app as 1 on construction, before any
    // confirmation.
    QCOMPARE(d.app.autoDetectCharset, 1);

    // With an empty collation map the list has no items at all, not even a placeholder.
    Dialog empty;
    QCOMPARE(empty.dlg->collationList()->count(), 0);
  }

  // FakeBoxes records every box in order, so texts().last() is the box raised by the latest step;
  // across all three refusals the dialog stays open and nothing reaches the app.
  void confirmShowsItsMessagesAndStaysOpen() {
    const auto folder = shelltest::workFolder("open-messages");
    const QString mdf = touch(folder / "X.MDF");
    const QString ndf = touch(folder / "y.ndf");
    std::filesystem::create_directories(folder / "logs");
    Dialog d;
    const QString sqlPath = QStringLiteral("Please select valid SQL file path to continue the recovery process.");
    // Empty data file.
    QTest::mouseClick(d.dlg->okButton(), Qt::LeftButton);
    // An empty data path on OK raises exactly one information box and nothing else.
    QCOMPARE(d.boxes.texts(), QStringList{sqlPath});
    QCOMPARE(d.boxes.boxes.back().icon, MessageBoxes::Icon::Information);
    // A picked file that does not exist is refused by the picker itself.
    d.pickDataFile(QString::fromStdString((folder / "gone.mdf").string()));
    QCOMPARE(d.boxes.texts().last(), QStringLiteral("Please select valid mdf file."));
    QVERIFY(d.dlg->dataFileEdit()->text().isEmpty());
    // A secondary data file is no primary file.
    d.pickDataFile(ndf);
    QCOMPARE(d.dlg->dataFileEdit()->text(), ndf);
    // The picker took the .ndf because it exists; only the OK check refuses it, with the same text
    // as an empty path.
    QTest::mouseClick(d.dlg->okButton(), Qt::LeftButton);
    QCOMPARE(d.boxes.texts().last(), sqlPath);
    // The log folder disappears after it was chosen.
    d.pickDataFile(mdf);
    const QString gone = QString::fromStdString((folder / "gone-logs").string());
    QDir().mkpath(gone);
    // The folder exists at pick time and is removed before OK, so the test shows the folder is
    // checked again on confirmation rather than trusted from the pick.
    d.pickLogFolder(gone);
    QCOMPARE(d.dlg->logFolderEdit()->text(), gone);
    QDir(gone).removeRecursively();
    QTest::mouseClick(d.dlg->okButton(), Qt::LeftButton);
    QCOMPARE(d.boxes.texts().last(),
             QStringLiteral("Please select valid Log file path to continue the recovery process."));
    // result() stays 0 and both app paths stay empty: nothing is written until every check passes.
    QVERIFY(d.dlg->isVisible());
    QCOMPARE(d.dlg->result(), 0);
    QVERIFY(d.app.dataFilePath.empty());
    QVERIFY(d.app.logFolder.empty());
  }

  void confirmWritesTheSettings() {
    const auto folder = shelltest::workFolder("open-writes");
    const QString mdf = touch(folder / "Shop.Mdf");
    const QString logs = QString::fromStdString((folder / "logs").string());
    QDir().mkpath(logs);
    Dialog d;
    // Preset to 0 so the 1 read after confirmation can only come from the checked legacy box.
    d.app.LegacyLayout = 0;
    d.pickDataFile(mdf);
    // Blanks around the picked folder are dropped.
    d.pickLogFolder(QStringLiteral("  ") + logs + QStringLiteral(" "));
    // The edit holds the trimmed path, so blanks never reach the app's log folder.
    QCOMPARE(d.dlg->logFolderEdit()->text(), logs);
    d.dlg->modeList()->setCurrentIndex(1);
    d.dlg->legacyBox()->setChecked(true);
    d.dlg->deepScanBox()->setChecked(true);
    QTest::mouseClick(d.dlg->okButton(), Qt::LeftButton);
    // A valid confirmation raises no box at all.
    QVERIFY(d.boxes.boxes.empty());
    QCOMPARE(d.dlg->result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(qt(d.app.dataFilePath), mdf);
    // The log folder is stored with a trailing '/' appended to the path shown in the edit.
    QCOMPARE(qt(d.app.logFolder), logs + QLatin1Char('/'));
    // Mode list index 1 is stored as recoveryMode 2.
    QCOMPARE(d.app.recoveryMode, 2);
    QCOMPARE(d.app.LegacyLayout, 1);
    // Each check box is stored as 0 or 1; the untouched show-deleted box gives 0, the checked
    // deep-scan box 1.
    QCOMPARE(d.app.showDeletedRecords, 0);
    QCOMPARE(d.app.deepScanDeletedRecords, 1);
  }

  void secondaryFilesNamedInTheDialogReachTheRun() {
    const auto folder = shelltest::workFolder("open-secondary");
    const QString mdf = touch(folder / "Shop.mdf");
    const QString ndf = touch(folder / "renamed.dat");
    const QString mount = QString::fromStdString(folder.string());
    Dialog d;
    d.pickDataFile(mdf);
    QVERIFY(d.dlg->secondaryFilesEdit()->text().isEmpty());
    // One pick may name several paths: a file with no .ndf extension and a whole folder are both
    // taken and joined with "; " in the edit.
    d.dlg->chooseSecondaryFiles = [=] { return QStringList{ndf, mount}; };
    QTest::mouseClick(d.dlg->secondaryFilesButton(), Qt::LeftButton);
    QCOMPARE(d.dlg->secondaryFilesEdit()->text(), ndf + QStringLiteral("; ") + mount);
    // A path that names nothing is refused with a box; the others stay.
    d.dlg->chooseSecondaryFiles = [=] { return QStringList{mount + QStringLiteral("/gone.ndf")}; };
    QTest::mouseClick(d.dlg->secondaryFilesButton(), Qt::LeftButton);
    // The nonexistent path raises exactly one box, and the edit keeps the earlier pick untouched.
    QCOMPARE(d.boxes.boxes.size(), std::size_t{1});
    QCOMPARE(d.dlg->secondaryFilesEdit()->text(), ndf + QStringLiteral("; ") + mount);
    QTest::mouseClick(d.dlg->okButton(), Qt::LeftButton);
    QCOMPARE(d.dlg->result(), static_cast<int>(QDialog::Accepted));
    // On OK the edit's text is split back into its two paths, in order, and converted with core().
    QCOMPARE(d.app.secondaryPaths, (std::vector<std::u16string>{core(ndf), core(mount)}));

    // Cleared, the run looks beside the data file again.
    Dialog cleared;
    cleared.pickDataFile(mdf);
    cleared.dlg->chooseSecondaryFiles = [=] { return QStringList{ndf}; };
    QTest::mouseClick(cleared.dlg->secondaryFilesButton(), Qt::LeftButton);
    QTest::mouseClick(cleared.dlg->secondaryFilesClearButton(), Qt::LeftButton);
    QVERIFY(cleared.dlg->secondaryFilesEdit()->text().isEmpty());
    QTest::mouseClick(cleared.dlg->okButton(), Qt::LeftButton);
    // After Clear the app gets an empty list, not the earlier pick.
    QVERIFY(cleared.app.secondaryPaths.empty());
  }

  // Ids and names are given in different orders, so the list sorted by name reads A_CI(20),
  // B_CI(10), C_CI(30) and index 1 yields id 10. chosenCollationId is preset to 0 so the 10 must
  // come from the dialog.
  void specifiedCollationTakesEffectAlsoWhenClosed() {
    Dialog d({{10, {u"B_CI", 1252}}, {20, {u"A_CI", 1252}}, {30, {u"C_CI", 1252}}});
    d.app.chosenCollationId = 0;
    QTest::mouseClick(d.dlg->specifiedRadio(), Qt::LeftButton);
    QVERIFY(d.dlg->specifiedRadio()->isChecked());
    QVERIFY(!d.dlg->autoDetectRadio()->isChecked());
    QVERIFY(d.dlg->collationList()->isEnabled());
    // Clicking the radio writes autoDetectCharset 0 at once, which is why the choice survives
    // Close.
    QCOMPARE(d.app.autoDetectCharset, 0);
    d.dlg->collationList()->setCurrentIndex(1);  // B_CI, sorted second
    QTest::mouseClick(d.dlg->closeButton(), Qt::LeftButton);
    QVERIFY(!d.dlg->isVisible());
    // Close rejects the dialog, yet the collation id is kept while the data path stays empty.
    QCOMPARE(d.dlg->result(), static_cast<int>(QDialog::Rejected));
    QCOMPARE(d.app.autoDetectCharset, 0);
    QCOMPARE(d.app.chosenCollationId, 10);
    QVERIFY(d.app.dataFilePath.empty());
    // Back to automatic detection, again without confirming.
    Dialog again({{10, {u"B_CI", 1252}}});
    QTest::mouseClick(again.dlg->specifiedRadio(), Qt::LeftButton);
    QTest::mouseClick(again.dlg->autoDetectRadio(), Qt::LeftButton);
    QVERIFY(!again.dlg->collationList()->isEnabled());
    // Clicking back to auto-detect disables the list again and writes 1 at once.
    QCOMPARE(again.app.autoDetectCharset, 1);
  }

  // Of five files only the three .mdf names, in any letter case, are shown; the .ndf and .txt are
  // hidden.
  void dataFilePickerOffersMdfFilesInAnyCase() {
    const auto folder = shelltest::workFolder("open-filter");
    touch(folder / "UPPER.MDF");
    touch(folder / "lower.mdf");
    touch(folder / "Mixed.Mdf");
    touch(folder / "other.ndf");
    touch(folder / "notes.txt");
    // The static factory builds the same picker the dialog uses; the unique_ptr owns it since it
    // has no parent.
    std::unique_ptr<QFileDialog> picker(CKelvraFileSettingDlg::makeDataFileDialog(nullptr));
    QCOMPARE(picker->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(picker->defaultSuffix(), QStringLiteral("mdf"));
    QCOMPARE(picker->nameFilters(),
             (QStringList{QStringLiteral(".mdf Files (*.mdf)"), QStringLiteral(".bak Files (*.bak)")}));
    const QString dir = QString::fromStdString(folder.string());
    picker->setDirectory(dir);
    picker->show();
    // QVERIFY fails the test if the picker holds no file-system model child to inspect.
    auto* model = picker->findChild<QFileSystemModel*>();
    QVERIFY(model);
    const QModelIndex root = model->index(dir);
    // The model fills its rows asynchronously, so the count is polled up to the hang timeout
    // instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(root), 3, shelltest::kHangMs);
    QStringList shown;
    for (int r = 0; r < model->rowCount(root); ++r) shown << model->index(r, 0, root).data().toString();
    // Sorted before comparing, so the model's own row order does not matter.
    shown.sort();
    QCOMPARE(shown,
             (QStringList{QStringLiteral("Mixed.Mdf"), QStringLiteral("UPPER.MDF"), QStringLiteral("lower.mdf")}));
  }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT test class sits in
// this .cpp file.
QTEST_MAIN(CKelvraFileSettingDlgTest)
#include "CKelvraFileSettingDlgTest.moc"
