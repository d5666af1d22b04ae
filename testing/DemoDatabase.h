#pragma once
// The demo database: a small shop with everyday tables (customers in several
// scripts, products with large values, xml and sql_variant, orders, an audit
// log heap), modules, a few deleted rows and one damaged page of Orders.
// The same description gives the same bytes on every run, so tests and the
// README's demo see one database.

#include "testing/TableDescription.h"

namespace synth {

DatabaseDescription demoDatabase();

}  // namespace synth
