#pragma once
// The filter over the object tree: a database of 400 tables is hard to work
// in without one. A node is shown when its label holds the text (letter case
// aside), when one of its descendants does (the way down to it), or when an
// ancestor does (a matching table keeps its structure). Columns are matched
// where the tree holds them (a table's structure, once opened).

#include <string_view>
#include <unordered_set>

#include "browse/ObjectTree.h"

// The nodes to show; every node for an empty text.
std::unordered_set<TreeNode> visibleTreeNodes(const ObjectTree& tree, std::u16string_view text);
