// vantrelsql-cli module FILE NAME: the stored text of a view, procedure,
// function, trigger, default or check constraint.

#include "catalog/ObjectTypes.h"
#include "cli/CatalogCliSession.h"
#include "cli/CliCommands.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"

int runModuleCommand(CliContext& ctx) {
  if (ctx.options.args.size() != 2) {
    ctx.err << "vantrelsql-cli: usage: module FILE NAME\n";
    return 2;
  }
  CatalogCliSession session;
  if (!session.open(ctx.options.args[0], ctx.app, ctx.err, ctx.options.snapshot)) return 1;
  // Any object that is not a table matches by its name alone.
  ObjectEntry object = session.catalog->findObject(wide::fromUtf8(ctx.options.args[1]), objtype::kProcedure);
  if (object.objectId == -1 || object.typeCode == objtype::kUserTable || object.typeCode == objtype::kSystemTable) {
    ctx.err << "vantrelsql-cli: no module named " << ctx.options.args[1] << "\n";
    return 1;
  }
  std::u16string text = session.catalog->moduleTextOf(object.objectId);
  if (text.empty()) {
    ctx.err << "vantrelsql-cli: the text of " << ctx.options.args[1] << " is lost\n";
    return 1;
  }
  ctx.out << wide::toUtf8(text);
  if (text.back() != u'\n') ctx.out << "\n";
  return 0;
}
