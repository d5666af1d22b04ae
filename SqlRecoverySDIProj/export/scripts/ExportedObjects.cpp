#include "export/scripts/ExportedObjects.h"

#include "catalog/ObjectTypes.h"
#include "export/scripts/CreateTableText.h"

bool isExportedModuleType(const std::u16string& typeCode) {
  for (const std::u16string& accepted :
       {objtype::kProcedure, objtype::kScalarFunction, objtype::kInlineFunction, objtype::kTrigger, objtype::kView,
        objtype::kDefault, objtype::kUniqueConstraint, objtype::kTableType, objtype::kTableFunction})
    if (typeCode == accepted) return true;
  return false;
}

const WrittenColumnNames& writtenNamesOfTable(Catalog& catalog, WrittenNamesByTable& known, std::int32_t objectId) {
  auto it = known.find(objectId);
  if (it != known.end()) return it->second;
  WrittenColumnNames names;
  if (const ObjectEntry* object = catalog.objectById(objectId)) {
    std::vector<ColumnDefinition> columns = catalog.buildTableDefinition(*object);
    names = writtenNamesOf(columns, columnNamesAsWritten(columns));
  }
  return known.emplace(objectId, std::move(names)).first->second;
}
