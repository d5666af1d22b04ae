#include "testing/SystemTableLayouts.h"

namespace synth {

std::size_t SysTableLayout::fixedLength() const {
  std::size_t n = 0;
  for (const SysColumnLayout& c : columns) n += c.size;
  return n;
}

int SysTableLayout::fixedOffsetOf(std::string_view column) const {
  int offset = 0;
  for (const SysColumnLayout& c : columns) {
    if (c.name == column) return c.size == 0 ? -1 : offset;
    offset += c.size;
  }
  return -1;
}

int SysTableLayout::variableIndexOf(std::string_view column) const {
  int index = 0;
  for (const SysColumnLayout& c : columns) {
    if (c.size != 0) continue;
    if (c.name == column) return index;
    ++index;
  }
  return -1;
}

int SysTableLayout::columnIndexOf(std::string_view column) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == column) return static_cast<int>(i);
  return -1;
}

namespace {

bool atLeast(CatalogVersion v, CatalogVersion w) {
  return static_cast<std::uint16_t>(v) >= static_cast<std::uint16_t>(w);
}

SysTableLayout sysFiles1() {
  return {sysobj::kSysFiles1, "sysfiles1", {{"status", 4}, {"fileid", 2}, {"name", 256}, {"filename", 520}}};
}

// The later layout differs between versions only by trailing columns: 2008
// has dbfragid in sysallocunits and ordlock in sysrscols, which databases
// created by 2012 and later lack; 2012 adds status2 to sysschobjs and
// tinyprop3 to sysiscols, 2016 adds tinyprop4. 2005 keeps the sizes and
// layout of a rowset in tables of their own (4, 13, 15), so its sysrowsets
// ends at rcrows, and its sysallocunits has no dbfragid.
std::vector<SysTableLayout> laterLayout(CatalogVersion v) {
  bool is2005 = !atLeast(v, CatalogVersion::k2008);
  bool is2012 = atLeast(v, CatalogVersion::k2012);
  std::vector<SysTableLayout> t;

  SysTableLayout au{sysobj::kSysAllocUnits,
                    "sysallocunits",
                    {{"auid", 8},
                     {"type", 1},
                     {"ownerid", 8},
                     {"status", 4},
                     {"fgid", 2},
                     {"pgfirst", 6},
                     {"pgroot", 6},
                     {"pgfirstiam", 6},
                     {"pcused", 8},
                     {"pcdata", 8},
                     {"pcreserved", 8}}};
  if (!is2012 && !is2005) au.columns.push_back({"dbfragid", 4});
  t.push_back(au);

  SysTableLayout rowsets{sysobj::kSysRowsets,
                         "sysrowsets",
                         {{"rowsetid", 8},
                          {"ownertype", 1},
                          {"idmajor", 4},
                          {"idminor", 4},
                          {"numpart", 4},
                          {"status", 4},
                          {"fgidfs", 2},
                          {"rcrows", 8}}};
  if (!is2005)
    rowsets.columns.insert(rowsets.columns.end(), {{"cmprlevel", 1},
                                                   {"fillfact", 1},
                                                   {"maxnullbit", 2},
                                                   {"maxleaf", 4},
                                                   {"maxint", 2},
                                                   {"minleaf", 2},
                                                   {"minint", 2},
                                                   {"rsguid", 0},
                                                   {"lockres", 0},
                                                   {"dbfragid", 4}});
  t.push_back(rowsets);

  if (is2005) {
    // rowsetcolid is the rowset's column id, hobtcolid the column's place in
    // the stored row, which keys its syshobtcolumns row.
    t.push_back({sysobj::kSysRowsetColumns,
                 "sysrowsetcolumns",
                 {{"rowsetid", 8},
                  {"rowsetcolid", 4},
                  {"hobtcolid", 4},
                  {"status", 4},
                  {"rcmodified", 8},
                  {"maxinrowlen", 2}}});
    t.push_back({sysobj::kSysHobtColumns,
                 "syshobtcolumns",
                 {{"hobtid", 8},
                  {"hobtcolumnid", 4},
                  {"status", 4},
                  {"ordkey", 2},
                  {"xtype", 1},
                  {"length", 2},
                  {"prec", 1},
                  {"scale", 1},
                  {"collationid", 4},
                  {"offsetleaf", 2},
                  {"offsetint", 2},
                  {"bitposleaf", 1},
                  {"bitposint", 1},
                  {"nullbitleaf", 2},
                  {"nullbitint", 2}}});
    t.push_back({sysobj::kSysHobts,
                 "syshobts",
                 {{"hobtid", 8},
                  {"status", 4},
                  {"fillfact", 1},
                  {"maxnullbit", 2},
                  {"maxleaf", 4},
                  {"maxint", 2},
                  {"minleaf", 2},
                  {"minint", 2},
                  {"lockres", 8}}});
  } else {
    SysTableLayout rs{sysobj::kSysRsCols,
                      "sysrscols",
                      {{"rsid", 8},
                       {"rscolid", 4},
                       {"hbcolid", 4},
                       {"rcmodified", 8},
                       {"ti", 4},
                       {"cid", 4},
                       {"ordkey", 2},
                       {"maxinrowlen", 2},
                       {"status", 4},
                       {"offset", 4},
                       {"nullbit", 4},
                       {"bitpos", 2},
                       {"colguid", 0}}};
    if (!is2012) rs.columns.push_back({"ordlock", 4});
    t.push_back(rs);
  }

  SysTableLayout so{sysobj::kSysSchObjs,
                    "sysschobjs",
                    {{"id", 4},
                     {"name", 0},
                     {"nsid", 4},
                     {"nsclass", 1},
                     {"status", 4},
                     {"type", 2},
                     {"pid", 4},
                     {"pclass", 1},
                     {"intprop", 4},
                     {"created", 8},
                     {"modified", 8}}};
  if (is2012) so.columns.push_back({"status2", 4});
  t.push_back(so);

  t.push_back({sysobj::kSysColPars,
               "syscolpars",
               {{"id", 4},
                {"number", 2},
                {"colid", 4},
                {"name", 0},
                {"xtype", 1},
                {"utype", 4},
                {"length", 2},
                {"prec", 1},
                {"scale", 1},
                {"collationid", 4},
                {"status", 4},
                {"maxinrow", 2},
                {"xmlns", 4},
                {"dflt", 4},
                {"chk", 4},
                {"idtval", 0}}});

  t.push_back({sysobj::kSysScalarTypes,
               "sysscalartypes",
               {{"id", 4},
                {"schid", 4},
                {"name", 0},
                {"xtype", 1},
                {"length", 2},
                {"prec", 1},
                {"scale", 1},
                {"collationid", 4},
                {"status", 4},
                {"created", 8},
                {"modified", 8},
                {"dflt", 4},
                {"chk", 4}}});

  t.push_back({sysobj::kSysIdxStats,
               "sysidxstats",
               {{"id", 4},
                {"indid", 4},
                {"name", 0},
                {"status", 4},
                {"intprop", 4},
                {"fillfact", 1},
                {"type", 1},
                {"tinyprop", 1},
                {"dataspace", 4},
                {"lobds", 4},
                {"rowset", 8}}});

  SysTableLayout is{sysobj::kSysIsCols,
                    "sysiscols",
                    {{"idmajor", 4},
                     {"idminor", 4},
                     {"subid", 4},
                     {"status", 4},
                     {"intprop", 4},
                     {"tinyprop1", 1},
                     {"tinyprop2", 1}}};
  if (is2012) is.columns.push_back({"tinyprop3", 1});
  if (atLeast(v, CatalogVersion::k2016)) is.columns.push_back({"tinyprop4", 1});
  t.push_back(is);

  t.push_back({sysobj::kSysObjValues,
               "sysobjvalues",
               {{"valclass", 1}, {"objid", 4}, {"subobjid", 4}, {"valnum", 4}, {"value", 0}, {"imageval", 0}}});

  t.push_back({sysobj::kSysSingleObjRefs,
               "syssingleobjrefs",
               {{"class", 1}, {"depid", 4}, {"depsubid", 4}, {"indepid", 4}, {"indepsubid", 4}, {"status", 4}}});

  t.push_back(sysFiles1());
  return t;
}

// SQL Server 2000 keeps columns that are computed or unused as physical
// columns that are always NULL; they count in the column count and the null
// bitmap but take no space (trailing variable columns are not stored).
std::vector<SysTableLayout> legacyLayout() {
  std::vector<SysTableLayout> t;
  SysTableLayout ob{sysobj::kSysObjects,
                    "sysobjects",
                    // xtype takes 4 bytes of the fixed part: the type code, then
                    // two bytes that are zero in every real row (uid is at 8).
                    {{"name", 0},
                     {"id", 4},
                     {"xtype", 4},
                     {"uid", 2},
                     {"info", 2},
                     {"status", 4},
                     {"base_schema_ver", 4},
                     {"replinfo", 4},
                     {"parent_obj", 4},
                     {"crdate", 8},
                     {"ftcatid", 2}}};
  static constexpr std::string_view kObjectsNullTail[] = {
      "schema_ver", "stats_schema_ver", "type",    "userstat", "sysstat", "indexdel", "refdate",
      "version",    "deltrig",          "instrig", "updtrig",  "seltrig", "category", "cache"};
  for (std::string_view n : kObjectsNullTail) ob.columns.push_back({n, 0});
  t.push_back(ob);

  t.push_back({sysobj::kSysIndexes,
               "sysindexes",
               {{"id", 4},       {"status", 4},  {"first", 6},          {"indid", 2},       {"root", 6},
                {"minlen", 2},   {"keycnt", 2},  {"groupid", 2},        {"dpages", 4},      {"reserved", 4},
                {"used", 4},     {"rowcnt", 8},  {"rowmodctr", 4},      {"reserved3", 1},   {"reserved4", 1},
                {"xmaxlen", 2},  {"maxirow", 2}, {"OrigFillFactor", 1}, {"StatVersion", 1}, {"reserved2", 4},
                {"FirstIAM", 6}, {"impid", 2},   {"lockflags", 2},      {"pgmodctr", 4},    {"keys", 0},
                {"name", 0},     {"statblob", 0}}});

  t.push_back({sysobj::kSysColumns,
               "syscolumns",
               {{"name", 0},    {"id", 4},          {"xtype", 1},   {"typestat", 1}, {"xusertype", 2}, {"length", 2},
                {"xprec", 1},   {"xscale", 1},      {"colid", 2},   {"xoffset", 2},  {"bitpos", 1},    {"reserved", 1},
                {"colstat", 2}, {"cdefault", 4},    {"domain", 4},  {"number", 2},   {"colorder", 2},  {"autoval", 0},
                {"offset", 2},  {"collationid", 4}, {"language", 4}}});

  t.push_back({sysobj::kSysTypes,
               "systypes",
               {{"name", 0},
                {"xtype", 1},
                {"status", 1},
                {"xusertype", 2},
                {"length", 2},
                {"xprec", 1},
                {"xscale", 1},
                {"tdefault", 4},
                {"domain", 4},
                {"uid", 2},
                {"reserved", 2},
                {"collationid", 4}}});

  t.push_back(
      {sysobj::kSysComments, "syscomments", {{"id", 4}, {"number", 2}, {"colid", 2}, {"status", 2}, {"ctext", 0}}});

  t.push_back(sysFiles1());
  return t;
}

}  // namespace

const SysTableLayout* systemTableLayout(std::uint32_t objectId, CatalogVersion version) {
  static const std::vector<SysTableLayout> k2000 = legacyLayout();
  static const std::vector<SysTableLayout> k2005 = laterLayout(CatalogVersion::k2005);
  static const std::vector<SysTableLayout> k2008 = laterLayout(CatalogVersion::k2008);
  static const std::vector<SysTableLayout> k2012 = laterLayout(CatalogVersion::k2012);
  static const std::vector<SysTableLayout> k2016 = laterLayout(CatalogVersion::k2016);
  const std::vector<SysTableLayout>* set = &k2012;
  if (version == CatalogVersion::k2000)
    set = &k2000;
  else if (!atLeast(version, CatalogVersion::k2008))
    set = &k2005;
  else if (!atLeast(version, CatalogVersion::k2012))
    set = &k2008;
  else if (atLeast(version, CatalogVersion::k2016))
    set = &k2016;
  for (const SysTableLayout& s : *set)
    if (s.objectId == objectId) return &s;
  return nullptr;
}

}  // namespace synth
