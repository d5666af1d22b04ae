// The kinds of error the export tells apart, by SQLSTATE.

#include <gtest/gtest.h>

#include "export/database/DbError.h"

namespace {

TEST(DbError, SqlStatesMapToTheKindsTheExportTellsApart) {
  const struct {
    const char16_t* state;
    DbErrorCode code;
  } cases[] = {
      {u"42000", DbErrorCode::CommandText},
      {u"42S01", DbErrorCode::CommandText},
      {u"42S02", DbErrorCode::CommandText},
      {u"37000", DbErrorCode::CommandText},
      {u"IM002", DbErrorCode::ProviderNotFound},
      {u"IM003", DbErrorCode::ProviderNotFound},
      {u"23000", DbErrorCode::IntegrityViolation},
      {u"23505", DbErrorCode::IntegrityViolation},
      {u"08001", DbErrorCode::Other},
      {u"HYT00", DbErrorCode::Other},
      {u"28000", DbErrorCode::Other},
      {u"HY000", DbErrorCode::Other},
      {u"", DbErrorCode::Other},
      {u"4200", DbErrorCode::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(errorCodeOfSqlState(c.state), c.code) << std::u16string(c.state).size();
}

}  // namespace
