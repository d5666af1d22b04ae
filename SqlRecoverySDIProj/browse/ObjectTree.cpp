#include "browse/ObjectTree.h"

#include <algorithm>

namespace {

char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Case-insensitive for ASCII letters, code-unit order otherwise; labels equal
// but for case fall back to plain order so the result does not depend on the
// sort's stability alone.
bool labelLess(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = foldAscii(a[i]);
    const char16_t y = foldAscii(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

const ObjectTree::Node* ObjectTree::find(TreeNode node) const {
  auto it = nodes_.find(node);
  return it == nodes_.end() ? nullptr : &it->second;
}

ObjectTree::Node* ObjectTree::find(TreeNode node) {
  auto it = nodes_.find(node);
  return it == nodes_.end() ? nullptr : &it->second;
}

void ObjectTree::notify(TreeNode node) const {
  if (onChange) onChange(node);
}

TreeNode ObjectTree::insertFirstChild(TreeNode parent, const std::u16string& label, std::int32_t itemData) {
  TreeNode handle = kNoNode;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (parent != kNoNode && !find(parent)) return kNoNode;
    handle = nextHandle_++;
    Node n;
    n.label = label;
    n.itemData = itemData;
    n.parent = parent;
    nodes_.emplace(handle, std::move(n));
    if (parent == kNoNode) {
      topLevel_.insert(topLevel_.begin(), handle);
    } else {
      Node* p = find(parent);
      p->children.insert(p->children.begin(), handle);
      // A new node is unchecked: it adds to the descendant counts only.
      for (TreeNode a = parent; a != kNoNode;) {
        Node* an = find(a);
        ++an->descendants;
        a = an->parent;
      }
    }
  }
  notify(parent);
  return handle;
}

void ObjectTree::clear() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.clear();
    topLevel_.clear();
    selected_ = kNoNode;
  }
  notify(kNoNode);
}

bool ObjectTree::contains(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return find(node) != nullptr;
}

std::size_t ObjectTree::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return nodes_.size();
}

std::u16string ObjectTree::label(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  return n ? n->label : std::u16string();
}

std::int32_t ObjectTree::itemData(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  return n ? n->itemData : 0;
}

void ObjectTree::setItemData(TreeNode node, std::int32_t value) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Node* n = find(node);
    if (!n) return;
    n->itemData = value;
  }
  notify(node);
}

bool ObjectTree::bold(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  return n && n->bold;
}

std::u16string ObjectTree::toolTip(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  return n ? n->toolTip : std::u16string();
}

void ObjectTree::setToolTip(TreeNode node, const std::u16string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Node* n = find(node);
    if (!n) return;
    n->toolTip = text;
  }
  notify(node);
}

void ObjectTree::setBold(TreeNode node, bool value) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Node* n = find(node);
    if (!n) return;
    n->bold = value;
  }
  notify(node);
}

TreeNode ObjectTree::parent(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  return n ? n->parent : kNoNode;
}

std::vector<TreeNode> ObjectTree::children(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (node == kNoNode) return topLevel_;
  const Node* n = find(node);
  return n ? n->children : std::vector<TreeNode>();
}

TreeNode ObjectTree::firstChild(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<TreeNode>* list = &topLevel_;
  if (node != kNoNode) {
    const Node* n = find(node);
    if (!n) return kNoNode;
    list = &n->children;
  }
  return list->empty() ? kNoNode : list->front();
}

void ObjectTree::sortChildren(TreeNode node) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TreeNode>* list = &topLevel_;
    if (node != kNoNode) {
      Node* n = find(node);
      if (!n) return;
      list = &n->children;
    }
    std::stable_sort(list->begin(), list->end(),
                     [this](TreeNode a, TreeNode b) { return labelLess(find(a)->label, find(b)->label); });
  }
  notify(node);
}

int ObjectTree::markSubtree(TreeNode node, bool checked) {
  Node* n = find(node);
  int changed = 0;
  if (n->mark != checked) {
    n->mark = checked;
    ++changed;
  }
  n->checkedDescendants = checked ? n->descendants : 0;
  // Copy: the recursion does not change the list, but keeps no reference
  // into the map across calls either.
  const std::vector<TreeNode> kids = n->children;
  for (TreeNode c : kids) changed += markSubtree(c, checked);
  return changed;
}

void ObjectTree::setChecked(TreeNode node, bool checked) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Node* n = find(node);
    if (!n) return;
    const int changed = markSubtree(node, checked);
    for (TreeNode a = n->parent; a != kNoNode;) {
      Node* an = find(a);
      an->checkedDescendants += checked ? changed : -changed;
      a = an->parent;
    }
  }
  notify(node);
}

void ObjectTree::toggleCheck(TreeNode node) {
  bool mark = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = find(node);
    if (!n) return;
    mark = n->mark;
  }
  setChecked(node, !mark);
  select(node);
}

bool ObjectTree::isCheckedLocked(const Node& n) const {
  if (n.descendants == 0) return n.mark;
  return n.checkedDescendants == n.descendants;
}

bool ObjectTree::isChecked(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  return n && isCheckedLocked(*n);
}

CheckBoxState ObjectTree::checkBoxState(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  if (!n) return CheckBoxState::Unchecked;
  if (n->descendants == 0) return n->mark ? CheckBoxState::Checked : CheckBoxState::Unchecked;
  if (n->checkedDescendants == 0) return CheckBoxState::Unchecked;
  if (n->checkedDescendants == n->descendants) return CheckBoxState::Checked;
  return CheckBoxState::PartlyChecked;
}

bool ObjectTree::ownMark(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  return n && n->mark;
}

int ObjectTree::descendantCount(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  return n ? n->descendants : 0;
}

int ObjectTree::checkedDescendantCount(TreeNode node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* n = find(node);
  return n ? n->checkedDescendants : 0;
}

int ObjectTree::countChecked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Every node once; the order of a depth-first walk does not change a count.
  int count = 0;
  for (const auto& [handle, n] : nodes_)
    if (isCheckedLocked(n)) ++count;
  return count;
}

void ObjectTree::select(TreeNode node) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (node != kNoNode && !find(node)) return;
    selected_ = node;
  }
  notify(node);
}

TreeNode ObjectTree::selected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return selected_;
}
