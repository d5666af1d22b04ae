#include "browse/TreeFilter.h"

#include <string>

#include "browse/RowFilter.h"

namespace {

// Adds node's subtree when it or an ancestor matched; returns whether
// anything at or below node is shown.
bool collect(const ObjectTree& tree, TreeNode node, const std::u16string& needle, bool ancestorMatched,
             std::unordered_set<TreeNode>& shown) {
  const bool matched = ancestorMatched || containsFolded(tree.label(node), needle);
  bool below = false;
  for (TreeNode child : tree.children(node)) below |= collect(tree, child, needle, matched, shown);
  if (matched || below) shown.insert(node);
  return matched || below;
}

}  // namespace

std::unordered_set<TreeNode> visibleTreeNodes(const ObjectTree& tree, std::u16string_view text) {
  std::unordered_set<TreeNode> shown;
  const std::u16string needle = foldedText(text);
  for (TreeNode top : tree.children(kNoNode)) {
    // The database's own node stays: the groups hang below it.
    if (needle.empty()) {
      collect(tree, top, needle, true, shown);
      continue;
    }
    for (TreeNode child : tree.children(top)) collect(tree, child, needle, false, shown);
    shown.insert(top);
  }
  return shown;
}
