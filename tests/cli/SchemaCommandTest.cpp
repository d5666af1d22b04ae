// schema FILE TABLE: types as T-SQL writes them, and --json with the same
// facts as data.

#include <gtest/gtest.h>

#include <map>

#include "AllTypesTable.h"
#include "CliTestSupport.h"
#include "JsonReader.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

using namespace alltypes;
using clitest::CliResult;
using clitest::run;
using jsonread::Value;

fs::path writeDemo(const fs::path& dir) {
  synth::DatabaseBuilder builder(synth::demoDatabase());
  const fs::path file = dir / "demo.mdf";
  EXPECT_TRUE(builder.build().writeTo(file.string()));
  return file;
}

// The type column of each column line: "  id\tname\ttype\t...".
std::map<std::string, std::string> typesOf(const std::string& schemaText) {
  std::map<std::string, std::string> types;
  for (const std::string& line : split(schemaText, '\n')) {
    if (line.rfind("  ", 0) != 0) continue;
    const std::vector<std::string> f = split(line.substr(2), '\t');
    if (f.size() >= 3) types[f[1]] = f[2];
  }
  return types;
}

TEST(SchemaCommand, DemoDatabaseTypesAsPeopleWriteThem) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-schema-demo");
  const fs::path file = writeDemo(dir);
  const CliResult orders = run({"schema", file.string(), "Orders"});
  ASSERT_EQ(orders.status, 0) << orders.err;
  const std::map<std::string, std::string> types = typesOf(orders.out);
  // Stored sizes (-1, bytes of nchar, the datetimeoffset's storage) never show.
  const std::map<std::string, std::string> expected = {{"OrderID", "bigint"},
                                                       {"Quantity", "smallint"},
                                                       {"UnitPrice", "smallmoney"},
                                                       {"Discount", "numeric(5,4)"},
                                                       {"ShipTime", "time(7)"},
                                                       {"OrderedAt", "datetimeoffset(3)"},
                                                       {"Gift", "bit"},
                                                       {"Comment", "nvarchar(max)"},
                                                       {"Code", "binary(4)"},
                                                       {"Label", "nchar(5)"},
                                                       {"Memo", "ntext"},
                                                       {"Stamp", "smalldatetime"}};
  for (const auto& [column, type] : expected) EXPECT_EQ(types.count(column) ? types.at(column) : "", type) << column;
  EXPECT_NE(orders.out.find("\tOrderID\tbigint\tNOT NULL\tidentity(1000,1)\tPK\n"), std::string::npos) << orders.out;

  const CliResult products = run({"schema", file.string(), "Products"});
  ASSERT_EQ(products.status, 0) << products.err;
  const std::map<std::string, std::string> productTypes = typesOf(products.out);
  EXPECT_EQ(productTypes.at("Price"), "decimal(10,2)");
  EXPECT_EQ(productTypes.at("Name"), "nvarchar(80)");
  EXPECT_EQ(productTypes.at("Picture"), "varbinary(max)");
  const CliResult customers = run({"schema", file.string(), "Customers"});
  EXPECT_EQ(typesOf(customers.out).at("Email"), "varchar(120)");
  EXPECT_EQ(typesOf(customers.out).at("CreatedAt"), "datetime2(7)");
}

TEST(SchemaCommand, EveryTypeOfTheRoundTripTable) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-schema-all-types");
  const fs::path file = writeDatabase(dir, cases(), false, kSql2016);
  const CliResult r = run({"schema", file.string(), "AllTypes"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, std::string> types = typesOf(r.out);
  const std::map<std::string, std::string> expected = {{"c_tinyint", "tinyint"},
                                                       {"c_bigint", "bigint"},
                                                       {"c_decimal38", "decimal(38,10)"},
                                                       {"c_numeric19", "numeric(19,4)"},
                                                       {"c_money", "money"},
                                                       {"c_float", "float"},
                                                       {"c_real", "real"},
                                                       {"c_time0", "time(0)"},
                                                       {"c_datetime2_3", "datetime2(3)"},
                                                       {"c_dto", "datetimeoffset(7)"},
                                                       {"c_dto0", "datetimeoffset(0)"},
                                                       {"c_char", "char(10)"},
                                                       {"c_varchar", "varchar(40)"},
                                                       {"c_nchar", "nchar(5)"},
                                                       {"c_nvarchar", "nvarchar(40)"},
                                                       {"c_varcharmax", "varchar(max)"},
                                                       {"c_nvarcharmax", "nvarchar(max)"},
                                                       {"c_binary", "binary(4)"},
                                                       {"c_varbinary", "varbinary(20)"},
                                                       {"c_varbinarymax", "varbinary(max)"},
                                                       {"c_guid", "uniqueidentifier"},
                                                       {"c_timestamp", "timestamp"},
                                                       {"c_variant", "sql_variant"},
                                                       {"c_xml", "xml"}};
  for (const auto& [column, type] : expected) EXPECT_EQ(types.count(column) ? types.at(column) : "", type) << column;
}

TEST(SchemaCommand, JsonGivesTheSameFactsAsData) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-schema-json");
  const fs::path file = writeDemo(dir);
  const CliResult r = run({"--json", "schema", file.string(), "Orders"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
  jsonread::Reader reader(r.out);
  const Value schema = reader.document();
  ASSERT_EQ(reader.error(), "");
  EXPECT_EQ(schema["table"].text, "Orders");
  EXPECT_EQ(schema["type"].text, "U");
  EXPECT_EQ(schema["storedRows"].kind, Value::Kind::Number);

  const Value& columns = schema["columns"];
  ASSERT_EQ(columns.items.size(), 20u);
  auto column = [&](const std::string& name) -> const Value& {
    for (const Value& c : columns.items)
      if (c["name"].text == name) return c;
    ADD_FAILURE() << "no column " << name;
    static const Value none;
    return none;
  };
  const Value& id = column("OrderID");
  EXPECT_EQ(id["type"].text, "bigint");
  EXPECT_EQ(id["maxLength"].text, "8");
  EXPECT_FALSE(id["nullable"].boolean);
  EXPECT_TRUE(id["primaryKey"].boolean);
  EXPECT_EQ(id["identity"]["seed"].text, "1000");
  EXPECT_EQ(id["identity"]["increment"].text, "1");
  EXPECT_EQ(id["computed"].kind, Value::Kind::Null);

  const Value& comment = column("Comment");
  EXPECT_EQ(comment["type"].text, "nvarchar(max)");
  EXPECT_EQ(comment["maxLength"].text, "-1");
  EXPECT_TRUE(comment["nullable"].boolean);
  EXPECT_EQ(comment["identity"].kind, Value::Kind::Null);

  const Value& discount = column("Discount");
  EXPECT_EQ(discount["type"].text, "numeric(5,4)");
  EXPECT_EQ(discount["precision"].text, "5");
  EXPECT_EQ(discount["scale"].text, "4");
  EXPECT_EQ(column("OrderedAt")["scale"].text, "3");
  EXPECT_EQ(column("Label")["maxLength"].text, "10");  // bytes: nchar(5)
  EXPECT_EQ(column("LineTotal")["computed"].text, "([Quantity]*[UnitPrice])");
  EXPECT_EQ(column("CustomerID")["references"]["table"].text, "Customers");
  EXPECT_EQ(column("CustomerID")["references"]["column"].text, "CustomerID");
  EXPECT_EQ(column("Total")["references"].kind, Value::Kind::Null);

  ASSERT_EQ(schema["indexes"].items.size(), 2u);
  const Value& pk = schema["indexes"].items[0];
  EXPECT_EQ(pk["name"].text, "PK_Orders");
  EXPECT_EQ(pk["kind"].text, "PRIMARY KEY");
  EXPECT_TRUE(pk["clustered"].boolean);
  ASSERT_EQ(pk["columns"].items.size(), 1u);
  EXPECT_EQ(pk["columns"].items[0]["name"].text, "OrderID");
  ASSERT_EQ(schema["foreignKeys"].items.size(), 2u);
  EXPECT_EQ(schema["foreignKeys"].items[0]["referencedTable"].text, "Customers");
  EXPECT_EQ(schema["foreignKeys"].items[0]["onDelete"].text, "NO ACTION");
  ASSERT_EQ(schema["constraints"].items.size(), 1u);
  EXPECT_EQ(schema["constraints"].items[0]["kind"].text, "CHECK");
  EXPECT_EQ(schema["constraints"].items[0]["definition"].text, "([Quantity]>(0))");
}

}  // namespace
