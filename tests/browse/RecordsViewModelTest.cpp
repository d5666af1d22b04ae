#include <gtest/gtest.h>

#include "browse/RecordsViewModel.h"

namespace {

TEST(RecordsViewModelTest, CellTextFollowsInsertsAndRemovals) {
  RecordsViewModel model;
  model.clearGrid();
  model.addColumn(u"a");
  model.addColumn(u"b");
  model.insertRow(0, {u"1", u"x"});
  model.insertRow(0, {u"0", u"y"});
  model.insertRow(5, {u"2"});  // past the end: appended, and shorter than the grid
  EXPECT_EQ(model.cellText(0, 0), u"0");
  EXPECT_EQ(model.cellText(1, 1), u"x");
  EXPECT_EQ(model.cellText(2, 0), u"2");
  model.removeRow(0);
  EXPECT_EQ(model.cellText(0, 1), u"x");
}

TEST(RecordsViewModelTest, CellTextOutsideTheGridIsEmpty) {
  RecordsViewModel model;
  model.insertRow(0, {u"only"});
  struct Case {
    std::size_t row, column;
  };
  for (Case c : {Case{0, 1}, Case{1, 0}, Case{99, 99}}) {
    EXPECT_EQ(model.cellText(c.row, c.column), u"") << c.row << "," << c.column;
  }
  EXPECT_EQ(model.cellText(0, 0), u"only");
}

TEST(RecordsViewModelTest, RowOriginsFollowInsertsAndRemovals) {
  RecordsViewModel model;
  model.insertRow(0, {u"live"});
  model.insertRow(0, {u"gone"}, GridRowOrigin{RecordOrigin::Deleted, PageRef{1, 120, 0, 0}, 3});
  model.insertRow(9, {u"found"}, GridRowOrigin{RecordOrigin::DeepScan, PageRef{2, 7, 0, 0}, 5});
  EXPECT_EQ(model.rowOriginText(0), u"deleted row, page 1:120, slot 3");
  EXPECT_EQ(model.rowOriginText(1), u"");
  EXPECT_EQ(model.rowOriginText(2), u"deep-scan row, page 2:7, slot 5");
  model.removeRow(0);
  EXPECT_EQ(model.rowOrigin(0).origin, RecordOrigin::Live);
  EXPECT_EQ(model.rowOrigin(1).origin, RecordOrigin::DeepScan);
  EXPECT_EQ(model.rowOrigin(1).slot, 5);
  EXPECT_EQ(model.rowOrigin(99).origin, RecordOrigin::Live);
  EXPECT_EQ(model.snapshot().rowOrigins.size(), 2u);
  model.clearRows();
  EXPECT_TRUE(model.snapshot().rowOrigins.empty());
  EXPECT_EQ(model.rowOriginText(0), u"");
}

}  // namespace
