#include "rows/LobReader.h"

#include <system_error>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/OutputSet.h"
#include "common/PathText.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "rows/BinaryXmlDecoder.h"
#include "rows/CharacterData.h"
#include "rows/NumberText.h"
#include "rows/ScriptExportContext.h"
#include "rows/SqlVariantText.h"

LobReader::LobReader(const DatabaseFile& file, const CKelvraTarnwellProjApp& app, DamageSink* damage)
    : app_(app), damage_(damage), tree_(file, &app.stopRequested, damage) {}

std::u16string LobReader::textOf(const LobValue& value, const LobReadOptions& options) const {
  const ByteView bytes(value.bytes);
  if (options.collect) {
    if (value.bytes.empty()) return std::u16string();
    BinaryXmlResult xml = BinaryXmlDecoder::decode(bytes);
    // A value whose pieces were all read but whose xml stops short is
    // damaged inside; one whose pieces are missing was reported as such.
    if (!xml.complete && value.complete && damage_ != nullptr) {
      DamageEntry e;
      e.kind = DamageKind::XmlValueIncomplete;
      e.detail = "xml value decoded only in part";
      damage_->report(e);
    }
    return xml.text.empty() ? std::u16string(u" ") : std::move(xml.text);
  }
  if (options.isVariant) return sqlVariantText(app_, bytes).value_or(std::u16string());
  if (options.asHex) return numtext::hexText(bytes, false);
  // Wide values are UTF-16LE whatever share of their bytes is zero; binary
  // values are bytes. Neither is narrowed to every other byte.
  if (options.isWide) return chardata::utf16Text(bytes);
  return chardata::narrowToWide(bytes, options.codePage);
}

std::u16string LobReader::textPointerText(ByteView pointer, const LobReadOptions& options,
                                          ScriptExportContext* script) const {
  LobValue value = readTextPointer(pointer);
  if (script != nullptr && script->running && !script->inlineLargeValues && script->allVariableAsMax && options.asHex &&
      !options.collect && value.hadLargeRoot && !value.bytes.empty()) {
    if (auto named = writeBlobSideFile(*script, ByteView(value.bytes))) return *named;
  }
  // An empty value stays empty: a blank in its place would be exported as
  // data the row never held.
  return textOf(value, options);
}

std::u16string LobReader::complexRootText(ByteView root, const LobReadOptions& options,
                                          ScriptExportContext* script) const {
  LobValue value = readComplexRoot(root);
  // Only binary values go to side files: a text value written as the bytes
  // of its hexadecimal digits would no longer be the text.
  if (script != nullptr && script->running && !script->inlineLargeValues && options.asHex && !options.collect) {
    if (auto named = writeBlobSideFile(*script, ByteView(value.bytes))) return *named;
  }
  return textOf(value, options);
}

std::optional<std::u16string> writeBlobSideFile(ScriptExportContext& script, ByteView bytes) {
  const std::filesystem::path folder = pathOf(script.sideFileFolder);
  ++script.sideFileCounter;
  const std::u16string name = wide::number(script.sideFileCounter) + u"_blob";
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (script.output != nullptr) {
    if (!script.output->ensureFolder(folder) || !script.output->create(folder / pathOf(name), data))
      return std::nullopt;
  } else {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    OutputFile out;
    if (!out.open(folder / pathOf(name)) || !out.write(data) || !out.commit()) return std::nullopt;
  }
  const std::u16string& f = script.sideFileFolder;
  const std::size_t cut = f.find_last_of(u"\\/");
  std::u16string last = cut == std::u16string::npos ? u"\\" + f : u"\\" + f.substr(cut + 1);
  return last + u"\\" + name;
}
