// vantrelsql-cli tables FILE: every object of the catalog; with --tree, the
// object tree as the desktop program shows it.

#include <sstream>

#include "browse/DatabaseObjectTree.h"
#include "cli/CatalogCliSession.h"
#include "cli/CliCommands.h"
#include "cli/CliUiPort.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"

namespace {

// One node per line, indented two spaces per level, in display order; a
// bold node (a table holding rows) ends with " *".
void printTree(const ObjectTree& tree, TreeNode node, int depth, std::ostream& out) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << wide::toUtf8(tree.label(node))
      << (tree.bold(node) ? " *" : "") << "\n";
  for (TreeNode child : tree.children(node)) printTree(tree, child, depth + 1, out);
}

int printObjectTree(CliContext& ctx, const std::string& path, Catalog& catalog) {
  std::ostringstream quiet;
  CliUiPort ui(quiet, quiet, false);
  ui.quietLines = true;
  DatabaseObjectTree tree;
  tree.addTreeRoots(wide::fromUtf8(path));
  if (!tree.buildObjectTree(catalog, ctx.app, ui)) {
    ctx.err << "vantrelsql-cli: no named object could be put in the tree\n";
    return 1;
  }
  tree.sortUserTables();
  for (TreeNode top : tree.model.children(kNoNode)) printTree(tree.model, top, 0, ctx.out);
  return 0;
}

}  // namespace

int runTablesCommand(CliContext& ctx) {
  std::vector<std::string> words;
  bool asTree = false;
  for (const auto& a : ctx.options.args) {
    if (a == "--tree")
      asTree = true;
    else
      words.push_back(a);
  }
  if (words.size() != 1) {
    ctx.err << "vantrelsql-cli: usage: tables FILE [--tree]\n";
    return 2;
  }
  CatalogCliSession session;
  if (!session.open(words[0], ctx.app, ctx.err, ctx.options.snapshot)) return 1;
  if (asTree) return printObjectTree(ctx, words[0], *session.catalog);
  const auto& objects = session.catalog->objects;
  if (ctx.options.json) {
    ctx.out << "[";
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const auto& o = objects[i];
      ctx.out << (i ? ",\n " : "\n ") << "{\"type\":\"" << jsonEscaped(wide::toUtf8(o.typeCode))
              << "\",\"objectId\":" << o.objectId << ",\"parentId\":" << o.parentObjectId << ",\"name\":\""
              << jsonEscaped(wide::toUtf8(o.name)) << "\"}";
    }
    ctx.out << "\n]\n";
    return 0;
  }
  for (const auto& o : objects)
    ctx.out << wide::toUtf8(o.typeCode) << "\t" << o.objectId << "\t" << o.parentObjectId << "\t"
            << wide::toUtf8(o.name) << "\n";
  return 0;
}
