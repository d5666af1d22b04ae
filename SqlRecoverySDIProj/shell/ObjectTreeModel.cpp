#include "shell/ObjectTreeModel.h"

#include <algorithm>
#include <unordered_set>

#include "shell/QtText.h"
#include "shell/ShellImages.h"

namespace {

Qt::CheckState qtCheck(CheckBoxState state) {
  switch (state) {
    case CheckBoxState::Checked:
      return Qt::Checked;
    case CheckBoxState::PartlyChecked:
      return Qt::PartiallyChecked;
    case CheckBoxState::Unchecked:
      break;
  }
  return Qt::Unchecked;
}

}  // namespace

ObjectTreeModel::ObjectTreeModel(DatabaseObjectTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
  entries_[kNoNode] = Entry{};
  sync(kNoNode);
}

TreeNode ObjectTreeModel::nodeAt(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TreeNode>(index.internalId()) : kNoNode;
}

QModelIndex ObjectTreeModel::indexOf(TreeNode node) const {
  if (node == kNoNode) return {};
  auto it = entries_.find(node);
  if (it == entries_.end()) return {};
  return createIndex(it->second.row, 0, static_cast<quintptr>(node));
}

QModelIndex ObjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  auto it = entries_.find(nodeAt(parent));
  if (it == entries_.end() || row >= static_cast<int>(it->second.children.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(it->second.children[static_cast<std::size_t>(row)]));
}

QModelIndex ObjectTreeModel::parent(const QModelIndex& index) const {
  auto it = entries_.find(nodeAt(index));
  if (!index.isValid() || it == entries_.end()) return {};
  return indexOf(it->second.parent);
}

int ObjectTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  auto it = entries_.find(nodeAt(parent));
  return it == entries_.end() ? 0 : static_cast<int>(it->second.children.size());
}

int ObjectTreeModel::columnCount(const QModelIndex&) const { return 1; }

int ObjectTreeModel::depth(TreeNode node) const {
  int d = -1;
  for (auto it = entries_.find(node); node != kNoNode && it != entries_.end(); it = entries_.find(node)) {
    ++d;
    node = it->second.parent;
  }
  return d;
}

// The node kinds are read from the mirror (its depth, item data and the
// group it sits in), never from the core's group handles, which a worker
// sets while the view paints.
bool ObjectTreeModel::opensWhenFilled(TreeNode node) const {
  auto it = entries_.find(node);
  if (it == entries_.end()) return false;
  return it->second.itemData == 0 && depth(node) <= 2 && it->second.label != QStringLiteral("System Tables");
}

QString ObjectTreeModel::iconName(TreeNode node) const {
  auto it = entries_.find(node);
  if (it == entries_.end()) return QStringLiteral("node-item");
  const int d = depth(node);
  if (d == 0) return QStringLiteral("node-database");
  if (it->second.itemData == 0 && d <= 2) return QStringLiteral("node-folder");
  auto parent = entries_.find(it->second.parent);
  const QString group = parent == entries_.end() ? QString() : parent->second.label;
  if (it->second.itemData == 1 && d == 3 &&
      (group == QStringLiteral("User Tables") || group == QStringLiteral("System Tables")))
    return QStringLiteral("node-table");
  if (it->second.itemData == 1 && group == QStringLiteral("Views")) return QStringLiteral("node-view");
  if (it->second.itemData == 1 && group == QStringLiteral("Store Procedure")) return QStringLiteral("node-procedure");
  if (it->second.itemData == 1 && group == QStringLiteral("Function")) return QStringLiteral("node-function");
  if (it->second.itemData == 1 && group == QStringLiteral("Triggers")) return QStringLiteral("node-trigger");
  if (it->second.itemData == 1 && group == QStringLiteral("Default")) return QStringLiteral("node-default");
  return QStringLiteral("node-item");
}

QVariant ObjectTreeModel::data(const QModelIndex& index, int role) const {
  auto it = entries_.find(nodeAt(index));
  if (!index.isValid() || it == entries_.end()) return {};
  const Entry& e = it->second;
  switch (role) {
    case Qt::DisplayRole:
      return e.label;
    case Qt::ToolTipRole:
      return e.toolTip.isEmpty() ? e.label : e.toolTip;
    case Qt::CheckStateRole:
      return static_cast<int>(e.check);
    case Qt::FontRole:
      if (e.bold) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::DecorationRole:
      return shellIcon(iconName(it->first));
    default:
      return {};
  }
}

bool ObjectTreeModel::setData(const QModelIndex& index, const QVariant&, int role) {
  if (role != Qt::CheckStateRole || !index.isValid()) return false;
  // The core decides what a click on the box does to the node, its subtree
  // and its ancestors; its report brings the view up to date.
  tree_.model.toggleCheck(nodeAt(index));
  return true;
}

Qt::ItemFlags ObjectTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void ObjectTreeModel::sync(TreeNode node) {
  structureChanged_ = false;
  if (node == kNoNode) {
    syncChildren(kNoNode);
  } else if (entries_.count(node)) {
    syncChildren(node);
  }
  // An insertion only changes the counts of the ancestors; any other change
  // (a check mark, bold, a sort) may touch the whole subtree.
  if (node == kNoNode) {
    if (!structureChanged_) refreshSubtree(kNoNode);
  } else {
    if (structureChanged_)
      refresh(node);
    else
      refreshSubtree(node);
    for (TreeNode a = entries_.count(node) ? entries_[node].parent : kNoNode; a != kNoNode; a = entries_[a].parent)
      refresh(a);
  }
  const TreeNode selected = tree_.model.selected();
  if (selected != selected_) {
    selected_ = selected;
    Q_EMIT selectionChanged(indexOf(selected));
  }
}

void ObjectTreeModel::renumber(TreeNode node) {
  const std::vector<TreeNode>& children = entries_[node].children;
  for (std::size_t i = 0; i < children.size(); ++i) entries_[children[i]].row = static_cast<int>(i);
}

void ObjectTreeModel::forget(TreeNode node) {
  auto it = entries_.find(node);
  if (it == entries_.end()) return;
  const std::vector<TreeNode> children = it->second.children;
  for (TreeNode c : children) forget(c);
  entries_.erase(node);
}

void ObjectTreeModel::syncChildren(TreeNode node) {
  const std::vector<TreeNode> now = tree_.model.children(node);
  const QModelIndex parentIndex = indexOf(node);
  {
    // 1. Rows gone from the core.
    const std::unordered_set<TreeNode> keep(now.begin(), now.end());
    std::vector<TreeNode>& old = entries_[node].children;
    for (int i = static_cast<int>(old.size()) - 1; i >= 0; --i) {
      if (keep.count(old[static_cast<std::size_t>(i)])) continue;
      beginRemoveRows(parentIndex, i, i);
      const TreeNode gone = old[static_cast<std::size_t>(i)];
      entries_[node].children.erase(entries_[node].children.begin() + i);
      forget(gone);
      renumber(node);
      endRemoveRows();
      structureChanged_ = true;
    }
  }
  {
    // 2. The remaining rows in the core's order (a sort).
    const std::vector<TreeNode>& old = entries_[node].children;
    const std::unordered_set<TreeNode> had(old.begin(), old.end());
    std::vector<TreeNode> kept;
    for (TreeNode c : now)
      if (had.count(c)) kept.push_back(c);
    if (kept != old) {
      Q_EMIT layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)});
      const QModelIndexList persistent = persistentIndexList();
      entries_[node].children = kept;
      renumber(node);
      for (const QModelIndex& p : persistent) {
        const TreeNode n = nodeAt(p);
        auto it = entries_.find(n);
        if (it != entries_.end() && it->second.parent == node)
          changePersistentIndex(p, createIndex(it->second.row, 0, static_cast<quintptr>(n)));
      }
      Q_EMIT layoutChanged({QPersistentModelIndex(parentIndex)});
      structureChanged_ = true;
    }
  }
  // 3. New rows, each with its own subtree.
  for (std::size_t i = 0; i < now.size(); ++i) {
    std::vector<TreeNode>& old = entries_[node].children;
    if (i < old.size() && old[i] == now[i]) continue;
    const int row = static_cast<int>(i);
    beginInsertRows(parentIndex, row, row);
    old.insert(old.begin() + row, now[i]);
    Entry e;
    e.parent = node;
    e.label = qt(tree_.model.label(now[i]));
    e.toolTip = qt(tree_.model.toolTip(now[i]));
    e.itemData = tree_.model.itemData(now[i]);
    e.bold = tree_.model.bold(now[i]);
    e.check = qtCheck(tree_.model.checkBoxState(now[i]));
    entries_[now[i]] = std::move(e);
    renumber(node);
    endInsertRows();
    structureChanged_ = true;
    syncChildren(now[i]);
  }
}

void ObjectTreeModel::refresh(TreeNode node) {
  auto it = entries_.find(node);
  if (node == kNoNode || it == entries_.end()) return;
  Entry& e = it->second;
  const QString label = qt(tree_.model.label(node));
  const QString toolTip = qt(tree_.model.toolTip(node));
  const std::int32_t itemData = tree_.model.itemData(node);
  const bool bold = tree_.model.bold(node);
  const Qt::CheckState check = qtCheck(tree_.model.checkBoxState(node));
  if (label == e.label && toolTip == e.toolTip && itemData == e.itemData && bold == e.bold && check == e.check) return;
  e.itemData = itemData;
  e.label = label;
  e.toolTip = toolTip;
  e.bold = bold;
  e.check = check;
  const QModelIndex i = indexOf(node);
  Q_EMIT dataChanged(i, i);
}

void ObjectTreeModel::refreshSubtree(TreeNode node) {
  refresh(node);
  auto it = entries_.find(node);
  if (it == entries_.end()) return;
  const std::vector<TreeNode> children = it->second.children;
  for (TreeNode c : children) refreshSubtree(c);
}
