#pragma once
// Builds the catalog of an open data file from its system base tables.

#include <memory>

#include "catalog/Catalog.h"

class CKelvraTarnwellProjApp;
class DatabaseFile;
class UiPort;

// Reads the boot page, the database files (and sweeps the secondary files),
// then the other system tables in their order (each after filing again the
// pages of it whose header ids are damaged, see SystemPageReclaim.h; what
// that finds goes to the file's findings), detecting the 7.0/2000 layout
// (sets app.LegacyLayout), and joins keys, foreign keys, constraints and user
// types. Never fails: lost tables give empty lists. app.stopRequested ends
// the reading early.
std::unique_ptr<Catalog> buildCatalog(DatabaseFile& file, CKelvraTarnwellProjApp& app, UiPort& ui);
