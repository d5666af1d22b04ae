#pragma once
// The statement texts of keys, indexes, constraints, foreign keys and
// user-defined types, shared by the script export and the live export. Every
// name is bracketed (with "]" doubled); column names are the names the
// CREATE TABLE text gave the columns, so a key never names a column the
// replayed table lacks.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/Catalog.h"

class CKelvraTarnwellProjApp;

// The name each column of a table has in its CREATE TABLE text, by column id.
using WrittenColumnNames = std::map<std::int32_t, std::u16string>;

// Written names of a table from its definition and the names
// BuildCreateTableText returned (by position).
WrittenColumnNames writtenNamesOf(const std::vector<ColumnDefinition>& columns,
                                  const std::vector<std::u16string>& namesByPosition);

// One "Create type [name] from base" statement per alias type of the
// database (types without a known base are left out).
std::vector<std::u16string> BuildUserTypeStatements(const Catalog& catalog, const std::atomic<std::uint8_t>& stop);

// The constraint and index statements of one table, in the catalog's order:
// primary key, check and default constraints and unique constraints, then the
// indexes that are not constraints. tableName is the name the table was
// created with.
std::vector<std::u16string> tableConstraintStatements(const Catalog& catalog, std::int32_t tableObjectId,
                                                      const std::u16string& tableName,
                                                      const std::vector<ColumnDefinition>& columns,
                                                      const WrittenColumnNames& names,
                                                      const std::atomic<std::uint8_t>& stop);

// The ALTER TABLE ... FOREIGN KEY statement of one foreign key. namesOf gives
// the written column names of a table by object id.
std::u16string foreignKeyStatement(const ForeignKeyInfo& key, bool legacyLayout,
                                   const std::function<const WrittenColumnNames&(std::int32_t)>& namesOf);

// The primary key of a 7.0/2000 table as a stand-alone ALTER TABLE, empty
// when the table has no key column.
std::u16string legacyPrimaryKeyStatement(const Catalog& catalog, std::int32_t tableObjectId,
                                         const std::u16string& tableName, const std::vector<ColumnDefinition>& columns,
                                         const WrittenColumnNames& names);

// Bracketed names joined with " , ".
std::u16string joinedColumnList(const std::vector<std::u16string>& names);
