#pragma once
// The Qt face of the core's object tree. It keeps a mirror of the tree's
// shape on the UI thread and brings it up to date when the core reports a
// change (sync), so the view always sees rows that were announced to it
// even while a worker changes the core tree. Labels, bold marks, check
// states and the selection all come from the core; a click on a check box
// is forwarded to it.

#include <QAbstractItemModel>
#include <QFont>
#include <unordered_map>
#include <vector>

#include "browse/DatabaseObjectTree.h"

class ObjectTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit ObjectTreeModel(DatabaseObjectTree& tree, QObject* parent = nullptr);

  // On the UI thread, after the core reported a change of node (kNoNode:
  // the whole tree).
  void sync(TreeNode node);

  TreeNode nodeAt(const QModelIndex& index) const;
  QModelIndex indexOf(TreeNode node) const;
  // The core tree this model mirrors (its calls take the tree's lock).
  const ObjectTree& coreTree() const { return tree_.model; }
  // The tree's selected node as last synchronised.
  TreeNode coreSelection() const { return selected_; }
  // The root and the fixed groups but "System Tables": shown open once filled.
  bool opensWhenFilled(TreeNode node) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 Q_SIGNALS:
  // The core's selected node changed (invalid index: none).
  void selectionChanged(const QModelIndex& index);

 private:
  struct Entry {
    TreeNode parent = kNoNode;
    int row = 0;
    std::vector<TreeNode> children;
    QString label;
    QString toolTip;
    std::int32_t itemData = 0;
    bool bold = false;
    Qt::CheckState check = Qt::Unchecked;
  };
  void syncChildren(TreeNode node);
  void forget(TreeNode node);
  void renumber(TreeNode node);
  // Reads label, bold and check state again; tells the view when they changed.
  void refresh(TreeNode node);
  void refreshSubtree(TreeNode node);
  QString iconName(TreeNode node) const;
  int depth(TreeNode node) const;

  DatabaseObjectTree& tree_;
  std::unordered_map<TreeNode, Entry> entries_;
  TreeNode selected_ = kNoNode;
  bool structureChanged_ = false;
};
