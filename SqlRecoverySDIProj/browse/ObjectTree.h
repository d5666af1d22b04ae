#pragma once
// A checkable tree: labels, item data, bold marks, children in display order
// and the check record of every node (own mark, descendant count, checked
// descendant count). It is the model the desktop tree draws and the
// selection list every export reads, so all its rules live here, without a
// display.
//
// A worker fills and changes the tree while the UI thread mirrors it: every
// operation takes the tree's lock, and the observer is called after the lock
// is released, so it may read the tree back.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// A node handle; handles are never reused, so a stale one simply names no node.
using TreeNode = std::uint32_t;
constexpr TreeNode kNoNode = 0;

// The three images of a check box.
enum class CheckBoxState { Unchecked, Checked, PartlyChecked };

class ObjectTree {
 public:
  ObjectTree() = default;
  ObjectTree(const ObjectTree&) = delete;
  ObjectTree& operator=(const ObjectTree&) = delete;

  // Inserts a node as the first child of parent (kNoNode: the top level), so
  // that children display in the reverse of their insertion order. Nothing
  // (kNoNode) when parent names no node.
  TreeNode insertFirstChild(TreeNode parent, const std::u16string& label, std::int32_t itemData = 0);
  // Removes every node.
  void clear();

  bool contains(TreeNode node) const;
  std::size_t size() const;
  std::u16string label(TreeNode node) const;
  std::int32_t itemData(TreeNode node) const;
  void setItemData(TreeNode node, std::int32_t value);
  bool bold(TreeNode node) const;
  void setBold(TreeNode node, bool value);
  // A second text shown on hovering (empty: the label).
  std::u16string toolTip(TreeNode node) const;
  void setToolTip(TreeNode node, const std::u16string& text);
  // kNoNode for a top-level node or an unknown one.
  TreeNode parent(TreeNode node) const;
  // Children in display order (kNoNode: the top-level nodes).
  std::vector<TreeNode> children(TreeNode node) const;
  TreeNode firstChild(TreeNode node) const;
  // Sorts the direct children of node by label, ascending and ignoring the
  // case of ASCII letters; one level only.
  void sortChildren(TreeNode node);

  // --- check marks ---
  // A click on the node's check box: toggles its own mark (and with it the
  // whole subtree), then selects the node.
  void toggleCheck(TreeNode node);
  // Marks the node and all its descendants checked or unchecked.
  void setChecked(TreeNode node, bool checked);
  // A leaf reports its own mark; a node with descendants reports checked
  // exactly when all of them are checked.
  bool isChecked(TreeNode node) const;
  CheckBoxState checkBoxState(TreeNode node) const;
  bool ownMark(TreeNode node) const;
  int descendantCount(TreeNode node) const;
  int checkedDescendantCount(TreeNode node) const;
  // Nodes for which isChecked holds, over the whole tree.
  int countChecked() const;

  // --- selection ---
  void select(TreeNode node);
  TreeNode selected() const;

  // Called after every change with the node that changed (kNoNode: the
  // whole tree). Set it before workers start.
  std::function<void(TreeNode)> onChange;

 private:
  struct Node {
    std::u16string label;
    std::u16string toolTip;
    std::int32_t itemData = 0;
    bool bold = false;
    TreeNode parent = kNoNode;
    std::vector<TreeNode> children;
    bool mark = false;
    int descendants = 0;
    int checkedDescendants = 0;
  };
  const Node* find(TreeNode node) const;
  Node* find(TreeNode node);
  // Sets the marks of a subtree; returns how many marks changed.
  int markSubtree(TreeNode node, bool checked);
  bool isCheckedLocked(const Node& n) const;
  void notify(TreeNode node) const;

  mutable std::mutex mutex_;
  std::unordered_map<TreeNode, Node> nodes_;
  std::vector<TreeNode> topLevel_;
  TreeNode nextHandle_ = 1;
  TreeNode selected_ = kNoNode;
};
