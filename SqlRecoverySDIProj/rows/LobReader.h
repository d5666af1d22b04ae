#pragma once
// The text of large values stored outside the row: the bytes come from the
// large-value tree reader, and are turned into text by the column's options
// (and, during a script export, binary values go to side files). Damage
// yields what the readable parts gave.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/ByteView.h"
#include "engine/LobTreeReader.h"
#include "engine/PageRef.h"
#include "rows/LobReadOptions.h"

class CKelvraTarnwellProjApp;
class DamageSink;
class DatabaseFile;
struct ScriptExportContext;

class LobReader {
 public:
  LobReader(const DatabaseFile& file, const CKelvraTarnwellProjApp& app, DamageSink* damage = nullptr);

  // The bytes behind a text pointer or a complex root (see LobTreeReader).
  LobValue readTextPointer(ByteView pointer) const { return tree_.readTextPointer(pointer); }
  LobValue readComplexRoot(ByteView root) const { return tree_.readComplexRoot(root); }
  void setDamage(DamageSink* damage) {
    damage_ = damage;
    tree_.setDamage(damage);
  }

  // The text of assembled bytes: xml (collect) through the binary-XML
  // decoder, sql_variant by its base type, binary as upper-case hexadecimal
  // without "0x", wide text as UTF-16LE, other text in the code page up to
  // its first zero byte.
  std::u16string textOf(const LobValue& value, const LobReadOptions& options) const;

  // The text of a value behind a text pointer (empty when nothing could be
  // read or the value is empty). With
  // a running script export that saves all variable types as max, a binary
  // value under a LargeRootYukon root goes to a side file (unless the export
  // writes large values inline).
  std::u16string textPointerText(ByteView pointer, const LobReadOptions& options,
                                 ScriptExportContext* script = nullptr) const;
  // The text of a value behind a complex root. With a running script export
  // a binary value goes to a side file and the text names that file (unless
  // the export writes large values inline).
  std::u16string complexRootText(ByteView root, const LobReadOptions& options,
                                 ScriptExportContext* script = nullptr) const;

 private:
  const CKelvraTarnwellProjApp& app_;
  DamageSink* damage_;
  LobTreeReader tree_;
};

// Writes bytes to the next side file of the script export: the folder is
// created when missing, the counter advanced, and the file folder + "/" +
// counter + "_blob" written. Returns the value text that names it (the
// folder's last part from its separator on, then "\" + counter + "_blob"),
// or nothing when the file cannot be written.
std::optional<std::u16string> writeBlobSideFile(ScriptExportContext& script, ByteView bytes);
