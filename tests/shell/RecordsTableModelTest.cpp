#include <QBrush>
#include <QFont>
#include <QTest>

#include "browse/RecordsViewModel.h"
#include "shell/RecordsTableModel.h"

// Deleted and deep-scan rows are drawn apart in the grid, and their tooltip
// says where they were found; live rows keep the plain style.
class RecordsTableModelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void deletedRowsAreGreyItalicWithTheirOriginInTheTooltip() {
    RecordsViewModel core;
    core.clearGrid();
    core.addColumn(u"id");
    core.insertRow(0, {u"1"});
    core.insertRow(1, {u"2"}, GridRowOrigin{RecordOrigin::Deleted, PageRef{1, 17, 0, 0}, 3});
    core.insertRow(2, {u"3"}, GridRowOrigin{RecordOrigin::DeepScan, PageRef{1, 17, 0, 0}, 6});
    RecordsTableModel grid(core);
    grid.syncColumns();
    QCOMPARE(grid.rowCount(), 3);

    const QModelIndex live = grid.index(0, 0);
    QVERIFY(!grid.data(live, Qt::FontRole).isValid());
    QVERIFY(!grid.data(live, Qt::ForegroundRole).isValid());
    QCOMPARE(grid.data(live, Qt::ToolTipRole).toString(), QStringLiteral("1"));

    struct Case {
      int row;
      QString text;
      QString origin;
    };
    const Case cases[] = {{1, "2", "deleted row, page 1:17, slot 3"}, {2, "3", "deep-scan row, page 1:17, slot 6"}};
    for (const Case& c : cases) {
      const QModelIndex cell = grid.index(c.row, 0);
      QCOMPARE(grid.data(cell, Qt::DisplayRole).toString(), c.text);
      QVERIFY(grid.data(cell, Qt::FontRole).value<QFont>().italic());
      QCOMPARE(grid.data(cell, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkGray));
      QCOMPARE(grid.data(cell, Qt::ToolTipRole).toString(), c.text + "\n" + c.origin);
    }
  }
};

QTEST_MAIN(RecordsTableModelTest)
#include "RecordsTableModelTest.moc"
