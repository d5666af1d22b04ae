#include "workflow/EngineEntry.h"

#include "catalog/CatalogBuilder.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "workflow/NamedDatabase.h"

bool runEngineEntry(const std::u16string& path, EngineHolder& holder, CKelvraTarnwellProjApp& app, UiPort& ui,
                    const MapLoader& loadMaps) {
  holder.catalog.reset();
  holder.databaseFile = openNamedDatabase(path, ui, app, holder.scanMode, loadMaps);
  if (!holder.databaseFile || !holder.databaseFile->opened) return false;
  holder.catalog = buildCatalog(*holder.databaseFile, app, ui);
  return true;
}
