#pragma once
// The "MS SQL Database Objects" pane: the object tree inside a one-pixel
// border. A click on a node's label (not on its box, image or expand button,
// nor on the empty part of the row) is reported as labelClicked; a click on
// the check box is the core tree's toggle.

#include <QTreeView>
#include <QWidget>

#include "browse/ObjectTree.h"

class ObjectTreeModel;
class QLineEdit;

class ObjectTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit ObjectTreeView(QWidget* parent = nullptr);
  // Where the label of index is drawn (viewport coordinates).
  QRect labelRect(const QModelIndex& index) const;
  QRect checkBoxRect(const QModelIndex& index) const;

 Q_SIGNALS:
  void labelClicked(const QModelIndex& index);
  void pressedElsewhere();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QStyleOptionViewItem optionFor(const QModelIndex& index) const;
};

class CFileView : public QWidget {
  Q_OBJECT

 public:
  CFileView(ObjectTreeModel& model, QWidget* parent = nullptr);
  ObjectTreeView* tree() const { return tree_; }
  // The filter over the tree's names (tables, views, procedures, columns).
  QLineEdit* filterBox() const { return filter_; }

 Q_SIGNALS:
  void labelClicked(TreeNode node);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void showCoreSelection(const QModelIndex& index);
  // Hides the rows the filter's text leaves out, opening the way to the
  // rest.
  void applyFilter();

  ObjectTreeModel& model_;
  ObjectTreeView* tree_;
  QLineEdit* filter_;
};
