#include "testing/DemoDatabase.h"

#include <string>

#include "testing/BinaryXmlBuilder.h"

namespace synth {

namespace {

ColumnDescription col(std::u16string name, std::uint8_t type, std::int16_t length = 0, bool nullable = true) {
  ColumnDescription c;
  c.name = std::move(name);
  c.type = type;
  c.maxLength = length;
  c.nullable = nullable;
  return c;
}

SqlValue v(const char16_t* text) { return SqlValue::of(text); }
SqlValue n() { return SqlValue::null(); }

TableDescription customers() {
  TableDescription t;
  t.name = u"Customers";
  ColumnDescription id = col(u"CustomerID", xtype::kInt, 0, false);
  id.identity = std::make_pair(1, 1);
  t.columns = {id,
               col(u"Name", xtype::kNVarChar, 100, false),
               col(u"Email", xtype::kVarChar, 120),
               col(u"City", xtype::kNVarChar, 60),
               col(u"CountryCode", xtype::kChar, 2),
               col(u"IsActive", xtype::kBit, 0, false),
               col(u"CreatedAt", xtype::kDateTime2),
               col(u"Guid", xtype::kUniqueIdentifier)};
  t.columns[5].defaultText = u"((1))";
  t.indexes = {{u"PK_Customers", {u"CustomerID"}, true, true, true, false},
               {u"UQ_Customers_Email", {u"Email"}, false, true, false, true}};
  t.rows = {
      {v(u"1"), v(u"Anna Schmidt"), v(u"anna@example.com"), v(u"München"), v(u"DE"), v(u"1"),
       v(u"2023-05-01 09:30:00.1234567"), v(u"6F9619FF-8B86-D011-B42D-00C04FC964FF")},
      {v(u"2"), v(u"王小明"), v(u"xiaoming@example.cn"), v(u"北京"), v(u"CN"), v(u"1"), v(u"2023-06-12 14:00:00"), n()},
      {v(u"3"), v(u"Иван Петров"), v(u"ivan@example.ru"), v(u"Москва"), v(u"RU"), v(u"0"), v(u"2023-07-20 08:15:30.5"),
       n()},
      {v(u"4"), v(u"Σοφία Παπαδοπούλου"), n(), v(u"Αθήνα"), v(u"GR"), v(u"1"), n(), n()},
      {v(u"5"), v(u"محمد علي"), v(u"m.ali@example.eg"), v(u"القاهرة"), v(u"EG"), v(u"1"), v(u"2024-01-02 00:00:00"),
       n()},
      {v(u"6"), v(u"José García"), v(u"jose@example.es"), v(u"Sevilla"), v(u"ES"), v(u"0"),
       v(u"2024-02-29 23:59:59.9999999"), n()},
  };
  t.ghostRows = {3};
  return t;
}

TableDescription products() {
  TableDescription t;
  t.name = u"Products";
  ColumnDescription id = col(u"ProductID", xtype::kInt, 0, false);
  id.identity = std::make_pair(100, 10);
  ColumnDescription price = col(u"Price", xtype::kDecimal, 0, false);
  price.precision = 10;
  price.scale = 2;
  price.checkText = u"([Price]>=(0))";
  ColumnDescription weight = col(u"WeightKg", xtype::kReal);
  t.columns = {id,
               col(u"Name", xtype::kNVarChar, 80, false),
               price,
               weight,
               col(u"Ratio", xtype::kFloat),
               col(u"Picture", xtype::kVarBinary, kMaxLength),
               col(u"Notes", xtype::kText),
               col(u"Thumbnail", xtype::kImage),
               col(u"Details", xtype::kXml),
               col(u"Extra", xtype::kSqlVariant)};
  t.indexes = {{u"PK_Products", {u"ProductID"}, true, true, true, false},
               {u"IX_Products_Name", {u"Name"}, false, false, false, false}};
  BinaryXmlBuilder details;
  std::uint32_t q = details.qname(u"details");
  details.element(q).nvarchar(u"steel, 2 m").endElement();
  std::u16string longNotes;
  for (int i = 0; i < 300; ++i) longNotes += u"Sturdy garden tool, handle made of ash wood. ";
  // A 6000-byte picture: stored off-row behind an in-row root.
  std::u16string picture = u"0x";
  for (int i = 0; i < 1500; ++i) picture += u"89504E47";
  t.rows = {
      {v(u"100"), v(u"Spade"), v(u"24.90"), v(u"1.75"), v(u"0.125"), SqlValue::of(picture), SqlValue::of(longNotes),
       v(u"0x474946383961"), SqlValue::raw(details.bytes()), SqlValue::variant(xtype::kInt, u"42")},
      {v(u"110"), v(u"Rake"), v(u"19.50"), n(), v(u"-3.5e10"), v(u"0x0102"), v(u"Short note"), n(), v(u"plain text"),
       SqlValue::variant(xtype::kNVarChar, u"variant text")},
      {v(u"120"), v(u"Watering can 10 l"), v(u"12345678.99"), v(u"0.5"), n(), n(), n(), n(), n(),
       SqlValue::variant(xtype::kDecimal, u"3.14")},
  };
  return t;
}

TableDescription orders() {
  TableDescription t;
  t.name = u"Orders";
  ColumnDescription id = col(u"OrderID", xtype::kBigInt, 0, false);
  id.identity = std::make_pair(1000, 1);
  ColumnDescription total = col(u"Total", xtype::kMoney, 0, false);
  ColumnDescription qty = col(u"Quantity", xtype::kSmallInt, 0, false);
  ColumnDescription unit = col(u"UnitPrice", xtype::kSmallMoney, 0, false);
  ColumnDescription line = col(u"LineTotal", xtype::kMoney);
  line.computedText = u"([Quantity]*[UnitPrice])";
  ColumnDescription rate = col(u"Discount", xtype::kNumeric, 0);
  rate.precision = 5;
  rate.scale = 4;
  ColumnDescription when = col(u"OrderedAt", xtype::kDateTimeOffset);
  when.scale = 3;
  when.scaleSet = true;
  t.columns = {id,
               col(u"CustomerID", xtype::kInt, 0, false),
               col(u"ProductID", xtype::kInt, 0, false),
               qty,
               unit,
               line,
               total,
               rate,
               col(u"OrderDate", xtype::kDateTime, 0, false),
               col(u"ShipDate", xtype::kDate),
               col(u"ShipTime", xtype::kTime),
               col(u"Stamp", xtype::kSmallDateTime),
               col(u"Priority", xtype::kTinyInt),
               when,
               col(u"Gift", xtype::kBit),
               col(u"Express", xtype::kBit),
               col(u"Comment", xtype::kNVarChar, kMaxLength),
               col(u"Code", xtype::kBinary, 4),
               col(u"Label", xtype::kNChar, 5),
               col(u"Memo", xtype::kNText)};
  t.indexes = {{u"PK_Orders", {u"OrderID"}, true, true, true, false},
               {u"IX_Orders_CustomerID", {u"CustomerID"}, false, false, false, false}};
  t.foreignKeys = {{u"FK_Orders_Customers", {u"CustomerID"}, u"Customers", {u"CustomerID"}},
                   {u"FK_Orders_Products", {u"ProductID"}, u"Products", {u"ProductID"}}};
  t.checkText = u"([Quantity]>(0))";
  std::u16string memo;
  for (int i = 0; i < 200; ++i) memo += u"Лист ожидания. ";
  for (int i = 0; i < 400; ++i) {
    std::u16string k = std::u16string(u"") + char16_t(u'0' + (i / 100) % 10) + char16_t(u'0' + (i / 10) % 10) +
                       char16_t(u'0' + i % 10);
    t.rows.push_back({SqlValue::of(std::u16string(u"1") + k),
                      SqlValue::of(std::u16string(1, char16_t(u'1' + i % 6))),
                      v(i % 3 == 0   ? u"100"
                        : i % 3 == 1 ? u"110"
                                     : u"120"),
                      SqlValue::of(std::u16string(1, char16_t(u'1' + i % 9))),
                      v(u"19.50"),
                      n(),
                      SqlValue::of(std::u16string(u"1") + k + u".25"),
                      i % 4 ? v(u"0.0500") : n(),
                      v(u"2024-03-01 10:15:00.123"),
                      v(u"2024-03-05"),
                      v(u"13:45:10.1234567"),
                      v(u"2024-03-01 10:15:00"),
                      v(u"3"),
                      v(u"2024-03-01 10:15:00.123 +05:30"),
                      v(i % 2 ? u"1" : u"0"),
                      v(u"1"),
                      i == 7 ? SqlValue::of(memo) : v(u"Leave at the door"),
                      v(u"0xCAFE"),
                      v(u"ab"),
                      i == 9 ? SqlValue::of(memo) : n()});
  }
  t.ghostRows = {5, 77};
  return t;
}

TableDescription auditLog() {
  // A heap with a moved row behind a forwarding stub, long enough to page
  // through in the records view (1000 rows a page).
  TableDescription t;
  t.name = u"AuditLog";
  t.columns = {col(u"At", xtype::kDateTime, 0, false), col(u"Who", xtype::kVarChar, 40),
               col(u"What", xtype::kNVarChar, 400)};
  for (int i = 0; i < 2500; ++i)
    t.rows.push_back({v(u"2024-03-02 08:00:00"), v(u"admin"),
                      SqlValue::of(u"Changed price of item " + std::u16string(1, char16_t(u'A' + i % 26)))});
  t.forwardedRows = {4};
  t.ghostRows = {10};
  return t;
}

}  // namespace

DatabaseDescription demoDatabase() {
  DatabaseDescription d;
  d.name = u"VantrelDemo";
  d.version = 852;
  d.tables = {customers(), products(), orders(), auditLog()};
  d.modules = {
      {u"vCustomerOrders", ModuleKind::kView,
       u"CREATE VIEW dbo.vCustomerOrders AS\r\nSELECT c.Name, o.OrderID, o.Total\r\nFROM dbo.Customers c JOIN "
       u"dbo.Orders o ON o.CustomerID = c.CustomerID\r\n",
       u""},
      {u"usp_OrdersOfCustomer", ModuleKind::kProcedure,
       u"CREATE PROCEDURE dbo.usp_OrdersOfCustomer @CustomerID int\r\nAS\r\nSELECT * FROM dbo.Orders WHERE CustomerID "
       u"= @CustomerID\r\n",
       u""},
      {u"fn_Net", ModuleKind::kScalarFunction,
       u"CREATE FUNCTION dbo.fn_Net(@gross money) RETURNS money\r\nAS\r\nBEGIN\r\n  -- Nettobetrag ohne 19 % MwSt.\r\n "
       u" RETURN @gross / 1.19\r\nEND\r\n",
       u""},
      {u"trg_Orders_Audit", ModuleKind::kTrigger,
       u"CREATE TRIGGER dbo.trg_Orders_Audit ON dbo.Orders AFTER INSERT\r\nAS\r\nINSERT INTO dbo.AuditLog (At, Who, "
       u"What) SELECT GETDATE(), SUSER_SNAME(), N'order added'\r\n",
       u"Orders"},
  };
  d.damage = {{u"Orders", 2, PageDamage::kGarbage}};
  return d;
}

}  // namespace synth
