#pragma once
// Row materialisation: the parsed records of one data page become rows of a
// table, one cell per column of the table's list (which every row shares)
// with the column's value text (and null flag) filled in. The one path through which the records
// view, the exports and the command line obtain values.
//
// Two variants locate the columns of a FixedVar record: the layout variant
// by leaf offsets, variable indexes and null-bit numbers; the sequential
// variant by column order, for catalogs whose row layouts are lost.
// Compressed (CD) records are read by CD slot in both. Each variant serves
// table rows (with the display placeholders) and module-text rows (always
// read in full).

#include <optional>
#include <vector>

#include "catalog/ColumnDefinition.h"
#include "engine/CRecord.h"
#include "engine/CdColumn.h"
#include "engine/DamageReport.h"
#include "engine/RecordPage.h"
#include "rows/LobReader.h"
#include "rows/MaterializedRow.h"
#include "rows/ValueDecoder.h"

class Catalog;
class CKelvraTarnwellProjApp;
class DatabaseFile;
struct ScriptExportContext;

enum class RowVariant { Layout, Sequential };
enum class RowPurpose { TableRows, ModuleText };

class RowMaterializer {
 public:
  // script: the running script export's side-file state, or null.
  RowMaterializer(const DatabaseFile& file, const CKelvraTarnwellProjApp& app, ScriptExportContext* script = nullptr);

  // The rows of a loaded page, in slot order. Records that are empty, bad,
  // index records, forwarded records (a forwarded row is taken through its
  // stub only), stubs whose target could not be read, and deleted (ghost)
  // records unless the run shows them, give no row.
  // columns: the table's column list, shared by the rows.
  std::vector<MaterializedRow> materializePage(const RecordPage& page, const SharedColumns& columns, RowVariant variant,
                                               RowPurpose purpose) const;

  // The same into rows, whose rows (and their cells' text buffers) are
  // reused: reading page after page into one vector allocates little.
  void materializePage(const RecordPage& page, const SharedColumns& columns, RowVariant variant, RowPurpose purpose,
                       std::vector<MaterializedRow>& rows) const;

  // One record's row, or nothing when the record gives no row.
  std::optional<MaterializedRow> materializeRecord(const CRecord& record, const SharedColumns& columns,
                                                   RowVariant variant, RowPurpose purpose) const;
  // The same written over row (reusing its cells); false, with row left
  // as it was, when the record gives no row.
  bool materializeRecord(const CRecord& record, const SharedColumns& columns, RowVariant variant, RowPurpose purpose,
                         MaterializedRow& row) const;

  // Where values read only in part are reported (optional). Entries that
  // do not name a page get the page and slot of the row being read.
  void setDamage(DamageSink* damage);

  // Whether a record gives a row under the run's settings.
  bool takesRecord(const CRecord& record) const;

  // The layout variant when the table's columns carry row-layout
  // information (leaf offsets or null bits from the catalog), else the
  // sequential variant.
  static RowVariant variantFor(const std::vector<ColumnDefinition>& columns);

  // The columns in CD slot order (slot = null bit - 1), for CD expansion;
  // slots no column names (a uniquifier, dropped columns) keep their bytes.
  static std::vector<CdColumn> cdColumnsOf(const std::vector<ColumnDefinition>& columns);

 private:
  // Fills in the row being read for entries reported without a place.
  class RowDamage : public DamageSink {
   public:
    void report(const DamageEntry& entry) override;
    DamageSink* target = nullptr;
    PageRef page;
    int slot = -1;
  };
  struct RowState;
  void noteValue(const DecodedValue& value) const;
  void fixedVarColumn(const CRecord& record, const ColumnDefinition& column, MaterializedColumn& out, RowState& state,
                      RowVariant variant, RowPurpose purpose) const;
  void cdColumn(const CRecord& record, const ColumnDefinition& column, MaterializedColumn& out, std::size_t position,
                RowVariant variant, RowPurpose purpose) const;
  // data: the value's bytes (none: the entry holds none); isComplex: the
  // entry's complex flag.
  void variableValue(std::optional<ByteView> data, bool isComplex, const ColumnDefinition& column,
                     MaterializedColumn& out, RowVariant variant, RowPurpose purpose) const;
  void sparseValue(const CRecord& record, const ColumnDefinition& column, MaterializedColumn& out) const;
  void applyBinaryPrefix(MaterializedColumn& out) const;
  LobReadOptions lobOptionsFor(const ColumnDefinition& column) const;
  bool displayPlaceholders(RowPurpose purpose) const;

  const DatabaseFile& file_;
  const CKelvraTarnwellProjApp& app_;
  ScriptExportContext* script_;
  ValueDecoder decoder_;
  LobReader lobs_;
  mutable RowDamage damage_;
};

// "NULL": the display text of a null value.
extern const std::u16string kNullText;
// Display placeholders of off-row values in the records view.
extern const std::u16string kBinaryDataText;
extern const std::u16string kBigBinaryDataText;
