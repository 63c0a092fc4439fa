/*
 * Keeps typed rows twice: in an in-memory SQLite database and as EntityRow objects that reads are
 * answered from. The constructor checks the schema, creates the SQL tables and records ids and
 * names beside them. A write runs its SQL statement first and changes the row objects only once
 * that has succeeded, so the two copies agree. Save serializes the SQLite side to bytes. Load
 * builds a second connection and a second set of rows from such bytes, checks them in a fixed
 * order of phases, and swaps them in at the end.
 */
#include "pp/storage/entity_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace pp::storage {
namespace {

// Written into the database header by the constructor and demanded again by CheckImage, so
// changing it makes images saved earlier unreadable.
constexpr int kApplicationId = 0x50504442;  // "PPDB"
// Highest layout CheckImage accepts, and the one new databases are stamped with; the range
// accepted is 1 up to this value.
constexpr int kLayoutVersion = 1;
// Holds one row per table and per field, keyed by id. The constructor refuses an entity table of
// the same name, since both would live in one SQL namespace.
constexpr const char* kSchemaTable = "_entity_schema";

void SetError(std::string* error, std::string what) {
  if (error) *error = std::move(what);
}

// Doubles inner quotes, as SQL asks, so the name a"b becomes "a""b". Names read from an image also
// pass through here before they are joined into SQL text.
std::string Quote(std::string_view identifier) {
  std::string out = "\"";
  for (char c : identifier) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// These words are stored in the fieldKind column of the schema table, so they are part of the
// saved data and not just labels for messages.
const char* KindName(FieldKind k) {
  switch (k) {
    case FieldKind::Name: return "name";
    case FieldKind::String: return "string";
    case FieldKind::Long: return "long";
    case FieldKind::Float: return "float";
    case FieldKind::Relation: return "relation";
    case FieldKind::Nested: return "nested";
  }
  return "?";
}

// A Relation is stored as the integer _id of the row it names. The type words used here must also
// be in the allowed set of CheckTableDefinition, or images written by this code would be refused
// on loading.
const char* SqlType(FieldKind k) {
  switch (k) {
    case FieldKind::Name:
    case FieldKind::String: return "TEXT";
    case FieldKind::Long:
    case FieldKind::Relation: return "INTEGER";
    case FieldKind::Float: return "REAL";
    case FieldKind::Nested: return "";
  }
  return "";
}

// Nested fields live as rows of another table, so they take no column. Code that walks fields and
// columns together has to skip them with this test, or the positions drift apart.
bool HasColumn(FieldKind k) { return k != FieldKind::Nested; }

/// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values
/// beyond U+10FFFF. Text that is not would break every consumer that expects text (JSON).
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    // The lead byte gives the length and the first payload bits. C0 and C1 could only start
    // overlong two-byte forms, so leaving them out here means the range check below need not look
    // at length 2. Continuation bytes and F5 upwards fall through to the refusal.
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. For E2 82 AC, cp starts as 0x2, becomes 0x82 and
      // ends as 0x20AC, the euro sign.
      cp = (cp << 6) | (d & 0x3F);
    }
    // Tests the decoded value, which the lead byte alone cannot settle: E0 80 80 decodes to 0 and
    // is overlong for three bytes, while F4 90 80 80 decodes to 0x110000 and lies past the last
    // code point.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

// The type gate for values from callers. An unset value fits any kind, even Nested, where Insert
// then skips it. A relation is tested for being an integer, not for naming an existing row.
bool ValueFits(FieldKind k, const EntityValue& v) {
  if (std::holds_alternative<std::monostate>(v)) return true;
  switch (k) {
    case FieldKind::Name:
    case FieldKind::String: return std::holds_alternative<std::string>(v) && ValidUtf8(std::get<std::string>(v));
    case FieldKind::Long:
    case FieldKind::Relation: return std::holds_alternative<int64_t>(v);
    case FieldKind::Float: return std::holds_alternative<double>(v);
    case FieldKind::Nested: return false;
  }
  return false;
}

/// Owns one connection. Hardened because a loaded image is outside input: no triggers, no
/// views, no functions from the schema, no writes to the schema through SQL.
struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Moving leaves the source null, so one handle is closed once. Move assignment swaps instead,
  // which leaves the old handle to the destructor of the other object.
  Connection(Connection&& o) noexcept : db(std::exchange(o.db, nullptr)) {}
  Connection& operator=(Connection&& o) noexcept {
    std::swap(db, o.db);
    return *this;
  }
  ~Connection() {
    if (db) sqlite3_close_v2(db);
  }
  // The NOMUTEX flag gives a connection without its own lock, so callers must not use one database
  // from two threads at the same time.
  bool Open(std::string* error) {
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails. The message is read from it
      // here and the destructor closes it; a null handle means there was no memory for one.
      SetError(error, std::string("cannot open an in-memory database: ") + (db ? sqlite3_errmsg(db) : "no memory"));
      return false;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    return true;
  }
  bool Exec(const std::string& sql, std::string* error) {
    char* msg = nullptr;
    // The message text is allocated by SQLite and must go back through sqlite3_free, after
    // SetError has copied it. Only the first 80 characters of the SQL are quoted, to keep errors
    // short.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
      SetError(error, std::string(msg ? msg : sqlite3_errmsg(db)) + " (in: " + sql.substr(0, 80) + ")");
      sqlite3_free(msg);
      return false;
    }
    return true;
  }
};

// Owns one prepared statement, with the same move rules as Connection.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& o) noexcept : stmt(std::exchange(o.stmt, nullptr)) {}
  Statement& operator=(Statement&& o) noexcept {
    std::swap(stmt, o.stmt);
    return *this;
  }
  ~Statement() {
    if (stmt) sqlite3_finalize(stmt);
  }
  // Call it on an empty Statement: the handle is overwritten without finalizing an earlier one.
  bool Prepare(sqlite3* db, const std::string& sql, std::string* error) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
      SetError(error, std::string(sqlite3_errmsg(db)) + " (in: " + sql.substr(0, 80) + ")");
      return false;
    }
    return true;
  }
};

bool Bind(sqlite3_stmt* s, int index, const EntityValue& v) {
  int rc = SQLITE_OK;
  if (const auto* i = std::get_if<int64_t>(&v)) {
    rc = sqlite3_bind_int64(s, index, *i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    rc = sqlite3_bind_double(s, index, *d);
  } else if (const auto* t = std::get_if<std::string>(&v)) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so callers may move or drop the value
    // afterwards, as Insert and Set do. Passing the length keeps text with embedded zero bytes
    // whole.
    rc = sqlite3_bind_text64(s, index, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    rc = sqlite3_bind_null(s, index);
  }
  return rc == SQLITE_OK;
}

/// Reads column `col` as a value of kind `k`; false when the stored type does not fit.
bool ReadValue(sqlite3_stmt* s, int col, FieldKind k, EntityValue& out) {
  const int type = sqlite3_column_type(s, col);
  if (type == SQLITE_NULL) {
    out = std::monostate{};
    return true;
  }
  switch (k) {
    case FieldKind::Name:
    case FieldKind::String:
      if (type != SQLITE_TEXT) return false;
      // The length comes from SQLite and not from a terminating zero, so a stored zero byte does
      // not cut the text short.
      out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                        static_cast<size_t>(sqlite3_column_bytes(s, col)));
      return ValidUtf8(std::get<std::string>(out));
    case FieldKind::Long:
    case FieldKind::Relation:
      if (type != SQLITE_INTEGER) return false;
      out = static_cast<int64_t>(sqlite3_column_int64(s, col));
      return true;
    case FieldKind::Float:
      // A number stored as an integer is accepted for a float field and converted, so a stored 3
      // is read as 3.0. The other kinds need their exact storage type.
      if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
      out = sqlite3_column_double(s, col);
      return true;
    case FieldKind::Nested: return false;
  }
  return false;
}

// The ordering Query sorts by: negative, zero or positive, as with string compare. Text is
// compared by bytes, without regard to language or letter case.
int CompareValues(const EntityValue& a, const EntityValue& b) {
  if (a.index() != b.index()) {
    // Unset first, numbers before text; longs and floats compare by value.
    const bool an = std::holds_alternative<int64_t>(a) || std::holds_alternative<double>(a);
    const bool bn = std::holds_alternative<int64_t>(b) || std::holds_alternative<double>(b);
    // A long and a float held in the same field are compared as doubles, so the long 2 sorts
    // before 2.5 and equals 2.0. Without this the variant index would place one type wholly before
    // the other.
    if (an && bn) {
      const double x = std::holds_alternative<int64_t>(a) ? static_cast<double>(std::get<int64_t>(a)) : std::get<double>(a);
      const double y = std::holds_alternative<int64_t>(b) ? static_cast<double>(std::get<int64_t>(b)) : std::get<double>(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.index() < b.index() ? -1 : 1;
  }
  if (const auto* i = std::get_if<int64_t>(&a)) {
    const int64_t j = std::get<int64_t>(b);
    return *i < j ? -1 : (*i > j ? 1 : 0);
  }
  if (const auto* d = std::get_if<double>(&a)) {
    const double e = std::get<double>(b);
    return *d < e ? -1 : (*d > e ? 1 : 0);
  }
  if (const auto* t = std::get_if<std::string>(&a)) return t->compare(std::get<std::string>(b));
  return 0;
}

}  // namespace

// Fills both halves from their lowest hex digit backwards, hi in characters 0 to 15 and lo in 16
// to 31. With lo = 0x2a, out[31] becomes 'a' and out[30] becomes '2'. The fixed width and lower
// case let the result serve as a key in the schema table and in the sets and maps below.
std::string EntityId::ToHex() const {
  static const char* digits = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    out[static_cast<size_t>(15 - i)] = digits[(hi >> (4 * i)) & 0xf];
    out[static_cast<size_t>(31 - i)] = digits[(lo >> (4 * i)) & 0xf];
  }
  return out;
}

// The reverse of ToHex, except that upper-case digits are accepted too. Any other length or
// character gives nullopt instead of a partial id.
std::optional<EntityId> EntityId::FromHex(std::string_view hex) {
  if (hex.size() != 32) return std::nullopt;
  EntityId id;
  for (size_t i = 0; i < 32; ++i) {
    const char c = hex[i];
    uint64_t v = 0;
    if (c >= '0' && c <= '9') v = static_cast<uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v = static_cast<uint64_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = static_cast<uint64_t>(c - 'A' + 10);
    else return std::nullopt;
    uint64_t& part = i < 16 ? id.hi : id.lo;
    // Shifting by four bits before adding makes the first character of a half its highest digit:
    // "2" then "a" gives 0x2, then 0x2a.
    part = (part << 4) | v;
  }
  return id;
}

// An unset field and a field of another type both read as 0, so a caller that must tell unset from
// zero cannot use this getter. The index is not checked.
int64_t EntityRow::GetLong(size_t field) const {
  const auto* v = std::get_if<int64_t>(&values_[field]);
  return v ? *v : 0;
}

double EntityRow::GetFloat(size_t field) const {
  const auto* v = std::get_if<double>(&values_[field]);
  return v ? *v : 0.0;
}

// Returns a reference into the row, which a later Set of the field changes. For an unset field it
// refers to a shared empty string that outlives any row.
const std::string& EntityRow::GetString(size_t field) const {
  static const std::string empty;
  const auto* v = std::get_if<std::string>(&values_[field]);
  return v ? *v : empty;
}

// Hands out rows from fixed-size blocks. The arrays never grow or move, only the list of blocks
// does, so a pointer to a row stays good while its store lives. Calls on one store must pass the
// same field count, because the place of a row's values is computed from it.
EntityRow& RowStore::New(EntityTable* table, size_t fields) {
  if (blocks_.empty() || blocks_.back().used == kBlockRows) {
    Block b;
    b.rows = std::make_unique<EntityRow[]>(kBlockRows);
    b.values = std::make_unique<EntityValue[]>(kBlockRows * std::max<size_t>(fields, 1));
    blocks_.push_back(std::move(b));
  }
  Block& b = blocks_.back();
  EntityRow& row = b.rows[b.used];
  row.table_ = table;
  // Each row gets a slice of the block's value array: with 3 fields, the row at position 2 starts
  // at value 6. A table without fields counts as one field, so the slices remain distinct.
  row.values_ = &b.values[b.used * std::max<size_t>(fields, 1)];
  ++b.used;
  return row;
}

// Finds the child list by field index and adds an empty one on first use, so merely asking for a
// list changes the row.
std::vector<EntityRow*>& EntityRow::NestedList(size_t field) {
  for (auto& [f, rows] : nested_)
    if (f == field) return rows;
  return nested_.emplace_back(field, std::vector<EntityRow*>{}).second;
}

// The result is also the position of the field in a row's values and in TableSql::column. The
// search is linear and runs over the schema order.
std::optional<size_t> EntityTable::FieldIndex(EntityId id) const {
  for (size_t i = 0; i < schema_.fields.size(); ++i)
    if (schema_.fields[i].id == id) return i;
  return std::nullopt;
}

std::optional<size_t> EntityTable::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < schema_.fields.size(); ++i)
    if (schema_.fields[i].name == name) return i;
  return std::nullopt;
}

// --- SQL side ----------------------------------------------------------------------------

struct EntityDatabase::Impl {
  // The SQL face of one entity table. Entries stand at the same index as in tables_, which is how
  // index_ finds them. The names may differ from the schema's after Load, because an image keeps
  // the names it was written with.
  struct TableSql {
    std::string table;                // quoted SQL table name
    std::vector<std::string> column;  // quoted column per field ("" for nested fields)
    Statement insert;
    std::vector<Statement> update;  // per field, prepared on first use
  };
  // Declared before the statements so that it is destroyed after them: members go in reverse
  // order, and statements should be finalized before their connection closes.
  Connection conn;
  std::vector<TableSql> sql;

  /// Prepares the insert statements for the current names.
  bool PrepareInserts(const std::vector<std::unique_ptr<EntityTable>>& tables, std::string* error) {
    for (size_t t = 0; t < tables.size(); ++t) {
      TableSql& ts = sql[t];
      std::string cols, marks;
      for (const auto& c : ts.column) {
        if (c.empty()) continue;
        cols += (cols.empty() ? "" : ",") + c;
        // One mark per real column, in field order. Insert counts its parameters the same way, so
        // the two loops must skip the same fields.
        marks += marks.empty() ? "?" : ",?";
      }
      // A table whose fields are all nested, or that has none, has no column to list, and SQL does
      // not allow empty lists here. DEFAULT VALUES still creates a row with a fresh _id.
      const std::string text = cols.empty() ? "INSERT INTO " + ts.table + " DEFAULT VALUES"
                                            : "INSERT INTO " + ts.table + "(" + cols + ") VALUES(" + marks + ")";
      if (!ts.insert.Prepare(conn.db, text, error)) return false;
      // Leaves an empty slot per field, nested ones included, so Set can index by field number and
      // prepare an UPDATE when one is first needed.
      ts.update.clear();
      ts.update.resize(ts.column.size());
    }
    return true;
  }
};

namespace {

// An INTEGER PRIMARY KEY is SQLite's own row id, so _id is assigned on insert and can be read back
// with sqlite3_last_insert_rowid. A table a with one text field b gives CREATE TABLE "a"(_id
// INTEGER PRIMARY KEY, "b" TEXT).
std::string CreateTableSql(const TableSchema& t) {
  std::string s = "CREATE TABLE " + Quote(t.name) + "(_id INTEGER PRIMARY KEY";
  for (const auto& f : t.fields)
    if (HasColumn(f.kind)) s += ", " + Quote(f.name) + " " + SqlType(f.kind);
  return s + ")";
}

bool InsertSchemaRow(sqlite3* db, const std::string& id, const char* kind, const std::string& name,
                     const std::string& owner, const char* fieldKind, const std::string& target,
                     const std::string& inverse, std::string* error) {
  Statement st;
  if (!st.Prepare(db,
                  std::string("INSERT INTO ") + kSchemaTable +
                      "(id, kind, name, owner, fieldKind, target, inverse) VALUES(?,?,?,?,?,?,?)",
                  error)) {
    return false;
  }
  const std::string values[] = {id, kind, name, owner, fieldKind, target, inverse};
  for (int i = 0; i < 7; ++i) {
    const auto& v = values[i];
    // Empty strings are stored as NULL, meaning the entry does not apply, such as the owner of a
    // table. ReadSchemaEntries turns NULL back into an empty string.
    if (v.empty()) sqlite3_bind_null(st.stmt, i + 1);
    else sqlite3_bind_text(st.stmt, i + 1, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  if (sqlite3_step(st.stmt) != SQLITE_DONE) {
    SetError(error, std::string("cannot record the schema: ") + sqlite3_errmsg(db));
    return false;
  }
  return true;
}

// Writes the table's own entry, then one per field with the table's id as owner. MapImageSchema
// uses that owner to confirm that a field belongs to the table it is looked up for.
bool InsertTableSchema(sqlite3* db, const TableSchema& t, std::string* error) {
  if (!InsertSchemaRow(db, t.id.ToHex(), "table", t.name, "", t.nested ? "nested" : "", "", "", error)) return false;
  for (const auto& f : t.fields) {
    if (!InsertSchemaRow(db, f.id.ToHex(), "field", f.name, t.id.ToHex(), KindName(f.kind),
                         f.kind == FieldKind::Relation || f.kind == FieldKind::Nested ? f.target.ToHex() : "",
                         f.kind == FieldKind::Nested ? f.inverse.ToHex() : "", error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

EntityDatabase::EntityDatabase(std::vector<TableSchema> schema) : impl_(std::make_unique<Impl>()) {
  // Check the schema: unique ids and names, relations to known tables, nested fields whose
  // inverse is a relation back to this table, and every nested table owned exactly once.
  std::unordered_set<std::string> ids;
  std::unordered_set<std::string> names;
  for (const auto& t : schema) {
    if (t.name.empty() || t.name == kSchemaTable || !names.insert(t.name).second) {
      throw std::invalid_argument("entity schema: bad or repeated table name '" + t.name + "'");
    }
    // Tables and fields share one set of ids, because they also share one key column in the schema
    // table.
    if (!ids.insert(t.id.ToHex()).second) throw std::invalid_argument("entity schema: repeated id in " + t.name);
    // Starting with _id keeps a field from taking the name of the key column that CreateTableSql
    // adds.
    std::unordered_set<std::string> fieldNames{"_id"};
    for (const auto& f : t.fields) {
      if (f.name.empty() || !fieldNames.insert(f.name).second) {
        throw std::invalid_argument("entity schema: bad or repeated field name '" + f.name + "' in " + t.name);
      }
      if (!ids.insert(f.id.ToHex()).second) throw std::invalid_argument("entity schema: repeated id " + f.name);
    }
  }
  auto tableById = [&](EntityId id) -> const TableSchema* {
    for (const auto& t : schema)
      if (t.id == id) return &t;
    return nullptr;
  };
  std::map<std::string, int> owners;  // nested table id -> number of nested fields naming it
  for (const auto& t : schema) {
    for (const auto& f : t.fields) {
      if (f.kind != FieldKind::Relation && f.kind != FieldKind::Nested) continue;
      const TableSchema* target = tableById(f.target);
      if (!target) throw std::invalid_argument("entity schema: " + t.name + "." + f.name + " names no table");
      if (f.kind != FieldKind::Nested) continue;
      const FieldSchema* inv = nullptr;
      for (const auto& g : target->fields)
        if (g.id == f.inverse) inv = &g;
      // The inverse has to be a relation field of the nested table that points back to this very
      // table, because CreateNestedRow stores the owner's _id in it and LinkImageRows finds the
      // owner through it.
      if (!target->nested || !inv || inv->kind != FieldKind::Relation || !(inv->target == t.id)) {
        throw std::invalid_argument("entity schema: nested field " + t.name + "." + f.name +
                                    " needs a nested table with a relation back");
      }
      ++owners[target->id.ToHex()];
    }
  }
  for (const auto& t : schema) {
    // A nested table that no field names gets a zero entry from the lookup and is refused like one
    // named twice. With a single owning field, one ownerField_ per table is enough.
    if (t.nested && owners[t.id.ToHex()] != 1) {
      throw std::invalid_argument("entity schema: nested table " + t.name + " must be owned by one nested field");
    }
  }

  std::string error;
  if (!impl_->conn.Open(&error)) throw std::runtime_error(error);
  sqlite3* db = impl_->conn.db;
  bool ok = impl_->conn.Exec("PRAGMA application_id=" + std::to_string(kApplicationId) +
                                 "; PRAGMA user_version=" + std::to_string(kLayoutVersion) + "; CREATE TABLE " +
                                 kSchemaTable +
                                 "(id TEXT PRIMARY KEY, kind TEXT NOT NULL, name TEXT NOT NULL, owner TEXT, "
                                 "fieldKind TEXT, target TEXT, inverse TEXT)",
                             &error);
  // Stops at the first failure and keeps its message. The constructor then throws, so no
  // half-built database reaches a caller.
  for (size_t i = 0; ok && i < schema.size(); ++i) {
    ok = impl_->conn.Exec(CreateTableSql(schema[i]), &error) && InsertTableSchema(db, schema[i], &error);
  }
  if (!ok) throw std::runtime_error("entity database: " + error);

  for (size_t i = 0; i < schema.size(); ++i) {
    auto table = std::make_unique<EntityTable>();
    // The schema is moved out here, so the SQL above, which reads it, has to come first. From this
    // point the tables hold the only usable copy.
    table->schema_ = std::move(schema[i]);
    table->index_ = i;
    Impl::TableSql ts;
    ts.table = Quote(table->schema_.name);
    for (const auto& f : table->schema_.fields) ts.column.push_back(HasColumn(f.kind) ? Quote(f.name) : "");
    impl_->sql.push_back(std::move(ts));
    tables_.push_back(std::move(table));
  }
  // Owner fields of nested tables.
  for (const auto& t : tables_) {
    for (const auto& f : t->schema_.fields) {
      if (f.kind != FieldKind::Nested) continue;
      // The checks at the top proved that the target exists, so the pointer is not tested. This
      // needs a second pass, because the child may stand later in the list than its parent.
      EntityTable* child = FindTable(f.target);
      child->ownerField_ = child->FieldIndex(f.inverse);
    }
  }
  if (!impl_->PrepareInserts(tables_, &error)) throw std::runtime_error("entity database: " + error);
}

EntityDatabase::~EntityDatabase() = default;

EntityTable* EntityDatabase::FindTable(std::string_view name) const {
  for (const auto& t : tables_)
    if (t->name() == name) return t.get();
  return nullptr;
}

EntityTable* EntityDatabase::FindTable(EntityId id) const {
  for (const auto& t : tables_)
    if (t->schema_.id == id) return t.get();
  return nullptr;
}

// Shared end of CreateRow and CreateNestedRow. It expects one value per field, already checked for
// type, and creates the row object after SQLite has accepted the row, so a failed insert leaves
// nothing in memory.
EntityRow* EntityDatabase::Insert(EntityTable& table, std::vector<EntityValue> values, EntityRow* owner,
                                  std::string* error) {
  sqlite3* db = impl_->conn.db;
  sqlite3_stmt* insert = impl_->sql[table.index_].insert.stmt;
  sqlite3_reset(insert);
  // A reset keeps the old bindings; clearing them makes sure no value of the row inserted before
  // can carry over.
  sqlite3_clear_bindings(insert);
  int param = 1;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!HasColumn(table.schema_.fields[i].kind)) continue;
    // The parameter number advances only for fields with a column. With fields of kind Name,
    // Nested and Long, values 0 and 2 go to parameters 1 and 2.
    if (!Bind(insert, param++, values[i])) {
      SetError(error, std::string("cannot bind a value: ") + sqlite3_errmsg(db));
      return nullptr;
    }
  }
  if (sqlite3_step(insert) != SQLITE_DONE) {
    SetError(error, std::string("cannot insert into ") + table.name() + ": " + sqlite3_errmsg(db));
    sqlite3_reset(insert);
    return nullptr;
  }
  sqlite3_reset(insert);
  EntityRow& row = table.storage_.New(&table, values.size());
  // Has to be read before another insert on this connection, which would replace it.
  row.id_ = sqlite3_last_insert_rowid(db);
  for (size_t i = 0; i < values.size(); ++i) row.values_[i] = std::move(values[i]);
  row.owner_ = owner;
  table.rows_.push_back(&row);
  return &row;
}

EntityRow* EntityDatabase::CreateRow(EntityTable& table, std::span<const FieldValue> values, std::string* error) {
  if (table.schema_.nested) {
    SetError(error, "rows of nested table " + table.name() + " need an owner");
    return nullptr;
  }
  // Fields the caller does not mention stay unset and are stored as NULL. If a field is given
  // twice, the later value wins.
  std::vector<EntityValue> row(table.schema_.fields.size());
  for (const auto& fv : values) {
    if (fv.field >= row.size() || !ValueFits(table.schema_.fields[fv.field].kind, fv.value)) {
      SetError(error, "value does not fit a field of " + table.name());
      return nullptr;
    }
    row[fv.field] = fv.value;
  }
  return Insert(table, std::move(row), nullptr, error);
}

EntityRow* EntityDatabase::CreateNestedRow(EntityRow& owner, size_t nestedField, std::span<const FieldValue> values,
                                           std::string* error) {
  EntityTable& parent = *owner.table_;
  if (nestedField >= parent.schema_.fields.size() || parent.schema_.fields[nestedField].kind != FieldKind::Nested) {
    SetError(error, "not a nested field of " + parent.name());
    return nullptr;
  }
  EntityTable& child = *FindTable(parent.schema_.fields[nestedField].target);
  std::vector<EntityValue> row(child.schema_.fields.size());
  for (const auto& fv : values) {
    // The caller may not supply the owner relation; it is filled in below from the owner itself,
    // so the stored id and the owner_ pointer cannot disagree.
    if (fv.field >= row.size() || fv.field == child.ownerField_ ||
        !ValueFits(child.schema_.fields[fv.field].kind, fv.value)) {
      SetError(error, "value does not fit a field of " + child.name());
      return nullptr;
    }
    row[fv.field] = fv.value;
  }
  row[*child.ownerField_] = owner.id_;
  EntityRow* created = Insert(child, std::move(row), &owner, error);
  // The child joins its owner's list after the insert has worked. New rows go to the end, which
  // matches the _id order that LinkImageRows rebuilds as long as ids grow.
  if (created) owner.NestedList(nestedField).push_back(created);
  return created;
}

bool EntityDatabase::Set(EntityRow& row, size_t field, EntityValue value, std::string* error) {
  EntityTable& table = *row.table_;
  if (field >= table.schema_.fields.size()) {
    SetError(error, "no such field in " + table.name());
    return false;
  }
  const FieldKind kind = table.schema_.fields[field].kind;
  // Relations cannot be changed here. For a nested row one of them names its owner, and a new
  // value would leave owner_ and the owner's child list pointing at the old one.
  if (kind == FieldKind::Relation || kind == FieldKind::Nested || !ValueFits(kind, value)) {
    SetError(error, "value does not fit " + table.name() + "." + table.schema_.fields[field].name);
    return false;
  }
  Impl::TableSql& ts = impl_->sql[table.index_];
  Statement& st = ts.update[field];
  // The statement is prepared once per field and reused. The value and the _id are bound as
  // parameters, so the text never depends on the row.
  if (!st.stmt && !st.Prepare(impl_->conn.db, "UPDATE " + ts.table + " SET " + ts.column[field] + "=? WHERE _id=?",
                              error)) {
    return false;
  }
  sqlite3_reset(st.stmt);
  bool ok = Bind(st.stmt, 1, value) && sqlite3_bind_int64(st.stmt, 2, row.id_) == SQLITE_OK &&
            sqlite3_step(st.stmt) == SQLITE_DONE;
  if (!ok) SetError(error, std::string("cannot update ") + table.name() + ": " + sqlite3_errmsg(impl_->conn.db));
  sqlite3_reset(st.stmt);
  // The value is moved only now: it had to stay intact for binding, and the row must keep its old
  // value if the update failed.
  if (ok) row.values_[field] = std::move(value);
  return ok;
}

bool EntityDatabase::DeleteRow(EntityRow& row, std::string* error) {
  EntityTable& table = *row.table_;
  // Nested rows first (their owner relation names this row).
  for (auto& [field, children] : row.nested_) {
    (void)field;
    // Walks a copy of the list, because deleting a child erases it from the original, which would
    // invalidate the loop.
    for (EntityRow* child : std::vector<EntityRow*>(children)) {
      if (!DeleteRow(*child, error)) return false;
    }
  }
  Statement st;
  if (!st.Prepare(impl_->conn.db, "DELETE FROM " + impl_->sql[table.index_].table + " WHERE _id=?", error)) return false;
  sqlite3_bind_int64(st.stmt, 1, row.id_);
  // A DELETE that matches nothing still succeeds in SQL, so the change count is tested too.
  // Anything but one deleted row means the row object and the database disagree.
  if (sqlite3_step(st.stmt) != SQLITE_DONE || sqlite3_changes(impl_->conn.db) != 1) {
    SetError(error, std::string("cannot delete from ") + table.name() + ": " + sqlite3_errmsg(impl_->conn.db));
    return false;
  }
  // The row leaves the table's list, but its object stays in the block storage, which does not
  // reuse slots. A pointer to it still refers to memory, though no longer to a row of the table.
  std::erase(table.rows_, &row);
  if (row.owner_) {
    for (auto& [field, siblings] : row.owner_->nested_) {
      (void)field;
      std::erase(siblings, &row);
    }
  }
  row.nested_.clear();
  return true;
}

// Works on the row objects alone, without SQL. An empty filter keeps all rows, and a sort field
// out of range is ignored. The returned pointers refer to live rows, not to copies.
std::vector<EntityRow*> EntityDatabase::Query(const EntityTable& table,
                                              const std::function<bool(const EntityRow&)>& filter,
                                              std::optional<size_t> sortField) const {
  std::vector<EntityRow*> out;
  if (filter) {
    for (EntityRow* r : table.rows_)
      if (filter(*r)) out.push_back(r);
  } else {
    out = table.rows_;
  }
  if (sortField && *sortField < table.schema_.fields.size()) {
    const size_t f = *sortField;
    // A stable sort, so rows with equal values keep the table's order. Unset values come first.
    std::stable_sort(out.begin(), out.end(),
                     [f](const EntityRow* a, const EntityRow* b) { return CompareValues(a->values_[f], b->values_[f]) < 0; });
  }
  return out;
}

// The bytes are a complete SQLite image that includes the schema table, the application id and the
// layout version, which are what Load looks for.
std::optional<std::vector<uint8_t>> EntityDatabase::Save(std::string* error) const {
  sqlite3_int64 size = 0;
  unsigned char* data = sqlite3_serialize(impl_->conn.db, "main", &size, 0);
  if (!data) {
    SetError(error, std::string("cannot serialize the database: ") + sqlite3_errmsg(impl_->conn.db));
    return std::nullopt;
  }
  std::vector<uint8_t> out(data, data + size);
  // The buffer belongs to SQLite's allocator, so it is copied into the vector and given back here.
  sqlite3_free(data);
  return out;
}

namespace {

/// Reads a single-text-row pragma or query.
std::optional<std::string> QueryText(sqlite3* db, const std::string& sql) {
  // Looks at the first row only. No row or a failed statement gives nullopt, while a NULL column
  // gives an empty string, so callers can tell the two apart.
  Statement st;
  if (!st.Prepare(db, sql, nullptr) || sqlite3_step(st.stmt) != SQLITE_ROW) return std::nullopt;
  const unsigned char* t = sqlite3_column_text(st.stmt, 0);
  return std::string(t ? reinterpret_cast<const char*>(t) : "");
}

}  // namespace

namespace {

}  // namespace

/// Phase 1: the blob as a database of its own connection (never the live one).
bool EntityDatabase::OpenImage(Impl& impl, std::span<const uint8_t> blob, std::string* error) {
  static const char kMagic[] = "SQLite format 3";  // 16 bytes with the terminating zero
  // 512 bytes is the smallest page size SQLite has, so a shorter blob cannot hold even one page.
  // The size test comes first and keeps the comparison from reading past the end of a short blob.
  if (blob.size() < 512 || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0) {
    SetError(error, "not a database image (" + std::to_string(blob.size()) + " bytes)");
    return false;
  }
  if (!impl.conn.Open(error)) return false;
  sqlite3* db = impl.conn.db;
  // The copy must come from SQLite's allocator, because FREEONCLOSE lets SQLite free it and
  // RESIZEABLE lets it reallocate as rows and columns are added.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(blob.size()));
  if (!copy) {
    SetError(error, "out of memory");
    return false;
  }
  std::memcpy(copy, blob.data(), blob.size());
  const auto size = static_cast<sqlite3_int64>(blob.size());
  // With FREEONCLOSE SQLite frees the buffer even when this call fails, so the error path must not
  // free it again.
  if (sqlite3_deserialize(db, "main", copy, size, size, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
      SQLITE_OK) {
    SetError(error, std::string("cannot read the image: ") + sqlite3_errmsg(db));
    return false;
  }
  return true;
}

namespace {

/// Phase 2: integrity, application id and layout version.
bool CheckImage(sqlite3* db, std::string* error) {
  // Runs before anything else is read from the image. A sound database answers with the single
  // word ok; otherwise the first problem found goes into the message.
  const auto check = QueryText(db, "PRAGMA quick_check");
  if (!check || *check != "ok") {
    SetError(error, "damaged database image" + (check ? ": " + *check : ": " + std::string(sqlite3_errmsg(db))));
    return false;
  }
  // Accepts text that is a number to its very end, so "12x" and "" both give nullopt and not 12 or
  // 0.
  auto number = [](const std::optional<std::string>& t) -> std::optional<long long> {
    if (!t) return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(t->c_str(), &end, 10);
    if (end == t->c_str() || *end) return std::nullopt;
    return v;
  };
  const auto appId = QueryText(db, "PRAGMA application_id");
  const auto version = QueryText(db, "PRAGMA user_version");
  // An empty optional differs from any number, so an id that could not be read is refused by the
  // same comparison.
  if (number(appId) != kApplicationId) {
    SetError(error, "not an entity database (application id " + appId.value_or("?") + ")");
    return false;
  }
  const auto v = number(version);
  if (!v || *v < 1 || *v > kLayoutVersion) {
    SetError(error, "unsupported layout version " + version.value_or("?"));
    return false;
  }
  return true;
}

/// The words of a table definition outside quoted names and literals, upper-cased.
std::vector<std::string> DefinitionWords(std::string_view sql) {
  // For CREATE TABLE "a"(_id INTEGER PRIMARY KEY, "b" TEXT) the result is CREATE, TABLE, ", _ID,
  // INTEGER, PRIMARY, KEY, ", TEXT. Punctuation only separates words and is dropped.
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(std::exchange(word, {}));
  };
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '"' || c == '\'' || c == '`' || c == '[') {
      flush();
      const char close = c == '[' ? ']' : c;
      for (++i; i < sql.size(); ++i) {
        if (sql[i] != close) continue;
        // A doubled quote is part of the name, so "a""b" is one name. Square brackets have no such
        // escape and end at the first closing bracket.
        if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
          ++i;  // doubled quote inside the name
          continue;
        }
        break;
      }
      // Only a marker is kept, not the name, so a column that happens to be called "CHECK" is not
      // taken for the keyword.
      words.emplace_back("\"");  // a quoted name
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
      flush();
    }
  }
  flush();
  return words;
}

/// Phase 3: only plain tables and their automatic indexes: a trigger or view would run SQL
/// of the file's choosing when we write.
bool CheckSchemaObjects(sqlite3* db, std::string* error) {
  Statement st;
  if (!st.Prepare(db, "SELECT type, name FROM sqlite_schema", error)) return false;
  while (sqlite3_step(st.stmt) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 1));
    // The schema table has a text primary key, for which SQLite makes an index of its own, named
    // with this prefix. Indexes with other names are refused along with triggers and views.
    if (type != "table" && !(type == "index" && name.rfind("sqlite_autoindex_", 0) == 0)) {
      SetError(error, "unexpected " + type + " '" + name + "' in the image");
      return false;
    }
  }
  return true;
}

/// One of our tables as the file defines it: no constraints (CHECK, NOT NULL, UNIQUE,
/// DEFAULT, WITHOUT ROWID, STRICT...) that could make a later write fail or change what it
/// stores. Our own tables are made of a primary key, quoted column names and three types.
bool CheckTableDefinition(sqlite3* db, const std::string& table, std::string* error) {
  Statement st;
  if (!st.Prepare(db, "SELECT sql FROM sqlite_schema WHERE type='table' AND name=?", error)) return false;
  sqlite3_bind_text(st.stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.stmt) != SQLITE_ROW || sqlite3_column_type(st.stmt, 0) != SQLITE_TEXT) {
    SetError(error, "table " + table + " is missing");
    return false;
  }
  // Must cover the words that CreateTableSql and SqlType produce, and those of the ADD COLUMN
  // statement in MapImageSchema, which SQLite merges into the stored definition. A new word there
  // has to be added here too, or saved images no longer load.
  static const std::unordered_set<std::string> allowed = {"CREATE", "TABLE", "_ID", "INTEGER", "PRIMARY",
                                                          "KEY",    "TEXT",  "REAL", "\""};
  const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
  for (const std::string& w : DefinitionWords(sql)) {
    if (!allowed.count(w)) {
      SetError(error, "table " + table + " is defined with " + w + ", which this program never writes");
      return false;
    }
  }
  return true;
}

// One row of the image's schema table. The owner is the hex id of the field's table and is empty
// for a table.
struct SchemaEntry {
  std::string kind, name, owner;
};

/// Phase 4: the file's map of ids to names.
bool ReadSchemaEntries(sqlite3* db, std::unordered_map<std::string, SchemaEntry>& entries, std::string* error) {
  Statement st;
  if (!st.Prepare(db, std::string("SELECT id, kind, name, owner FROM ") + kSchemaTable, error)) return false;
  int rc;
  while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
    auto text = [&](int c) {
      const unsigned char* t = sqlite3_column_text(st.stmt, c);
      return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    entries[text(0)] = SchemaEntry{text(1), text(2), text(3)};
  }
  // The loop ends on an error as well as after the last row. The kept code tells them apart, so a
  // read that broke off is not taken for a complete map.
  if (rc != SQLITE_DONE) {
    SetError(error, std::string("cannot read the schema: ") + sqlite3_errmsg(db));
    return false;
  }
  return true;
}

// Passing the table name as a bound parameter avoids quoting it. A table that does not exist
// simply has no columns, which the caller notices by the missing _id.
std::unordered_set<std::string> ColumnsOf(sqlite3* db, const std::string& table) {
  std::unordered_set<std::string> cols;
  Statement st;
  if (st.Prepare(db, "SELECT name FROM pragma_table_info(?)", nullptr)) {
    sqlite3_bind_text(st.stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st.stmt) == SQLITE_ROW)
      cols.insert(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)));
  }
  return cols;
}

}  // namespace

// Rows of one table while Load is still checking. They are kept apart from the live table, so a
// refused image can be dropped without a trace.
struct EntityDatabase::LoadedTable {
  RowStore storage;
  std::vector<EntityRow*> rows;  // ascending _id
};

// Matches by id, not by name: if a field is now called title but the image's entry for its id says
// name, the SQL goes on using "name". Only the new Impl is written to; the live tables serve as
// the schema to compare with.
bool EntityDatabase::MapImageSchema(Impl& impl, std::string* error) const {
  sqlite3* db = impl.conn.db;
  std::unordered_map<std::string, SchemaEntry> entries;  // by id hex
  if (!ReadSchemaEntries(db, entries, error)) return false;
  // Map our ids to the file's names; tables or fields the file lacks (an older layout) are
  // added empty.
  impl.sql.resize(tables_.size());
  for (size_t t = 0; t < tables_.size(); ++t) {
    const TableSchema& ts = tables_[t]->schema_;
    auto it = entries.find(ts.id.ToHex());
    std::string tableName;
    if (it == entries.end()) {
      if (!impl.conn.Exec(CreateTableSql(ts), error) || !InsertTableSchema(db, ts, error)) return false;
      tableName = ts.name;
    } else {
      if (it->second.kind != "table") {
        SetError(error, "schema id of table " + ts.name + " names a " + it->second.kind);
        return false;
      }
      tableName = it->second.name;
      // Has to pass before any write to this table, since the definition decides how later inserts
      // and updates behave.
      if (!CheckTableDefinition(db, tableName, error)) return false;
    }
    auto cols = ColumnsOf(db, tableName);
    if (!cols.count("_id")) {
      SetError(error, "table " + tableName + " is missing or has no _id");
      return false;
    }
    impl.sql[t].table = Quote(tableName);
    for (const auto& f : ts.fields) {
      if (!HasColumn(f.kind)) {
        // An empty entry keeps column positions equal to field positions, as the constructor does.
        impl.sql[t].column.emplace_back();
        continue;
      }
      auto fe = entries.find(f.id.ToHex());
      std::string col;
      if (fe == entries.end()) {
        // Rows already in the table have NULL in the new column, so they read back as unset. The
        // schema entry added next lets the field be found by id once this database is saved and
        // loaded again.
        if (!impl.conn.Exec("ALTER TABLE " + Quote(tableName) + " ADD COLUMN " + Quote(f.name) + " " + SqlType(f.kind),
                            error) ||
            !InsertSchemaRow(db, f.id.ToHex(), "field", f.name, ts.id.ToHex(), KindName(f.kind),
                             f.kind == FieldKind::Relation ? f.target.ToHex() : "", "", error)) {
          return false;
        }
        col = f.name;
      } else {
        // The entry must describe a field, belong to this table and name a column that exists.
        // Otherwise an id could lead to another table's column or to SQL that cannot be prepared.
        if (fe->second.kind != "field" || fe->second.owner != ts.id.ToHex() || !cols.count(fe->second.name)) {
          SetError(error, "field " + ts.name + "." + f.name + " does not match the image");
          return false;
        }
        col = fe->second.name;
      }
      impl.sql[t].column.push_back(Quote(col));
    }
  }
  return true;
}

bool EntityDatabase::ReadImageRows(Impl& impl, std::vector<LoadedTable>& caches, std::string* error) const {
  sqlite3* db = impl.conn.db;
  caches = std::vector<LoadedTable>(tables_.size());
  for (size_t t = 0; t < tables_.size(); ++t) {
    // The new rows point to the live table object although their storage is still separate. When
    // Load takes them over, those pointers are already right.
    EntityTable& table = *tables_[t];
    const auto& fields = table.schema_.fields;
    std::string cols;
    for (const auto& c : impl.sql[t].column)
      if (!c.empty()) cols += "," + c;
    Statement st;
    // The order by _id is required, not cosmetic: LinkImageRows does a binary search over these
    // rows.
    if (!st.Prepare(db, "SELECT _id" + cols + " FROM " + impl.sql[t].table + " ORDER BY _id", error)) return false;
    LoadedTable& cache = caches[t];
    // The count only sizes the list in advance; if it cannot be had, the list grows as rows
    // arrive.
    if (const auto n = QueryText(db, "SELECT count(*) FROM " + impl.sql[t].table)) {
      cache.rows.reserve(static_cast<size_t>(std::max(0L, std::atol(n->c_str()))));
    }
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
      if (sqlite3_column_type(st.stmt, 0) != SQLITE_INTEGER) {
        SetError(error, "row without id in " + table.name());
        return false;
      }
      EntityRow& row = cache.storage.New(&table, fields.size());
      row.id_ = sqlite3_column_int64(st.stmt, 0);
      int col = 1;
      for (size_t f = 0; f < fields.size(); ++f) {
        if (!HasColumn(fields[f].kind)) continue;
        // The result column starts at 1, after _id, and advances for fields with a column,
        // matching the list built above. A value of the wrong type fails the whole load, so the
        // getters can rely on the kinds.
        if (!ReadValue(st.stmt, col++, fields[f].kind, row.values_[f])) {
          SetError(error, "row " + std::to_string(row.id_) + " of " + table.name() + ": field " + fields[f].name +
                              " holds a value of the wrong type or text that is not UTF-8");
          return false;
        }
      }
      cache.rows.push_back(&row);
    }
    if (rc != SQLITE_DONE) {
      SetError(error, "cannot read " + table.name() + ": " + sqlite3_errmsg(db));
      return false;
    }
  }
  return true;
}

bool EntityDatabase::LinkImageRows(std::vector<LoadedTable>& caches, std::string* error) const {
  // Both tables are in _id order, the nested rows keep theirs (creation order) within each
  // owner.
  for (size_t t = 0; t < tables_.size(); ++t) {
    EntityTable& parent = *tables_[t];
    const auto& owners = caches[t].rows;
    for (size_t f = 0; f < parent.schema_.fields.size(); ++f) {
      const FieldSchema& fs = parent.schema_.fields[f];
      if (fs.kind != FieldKind::Nested) continue;
      EntityTable& child = *FindTable(fs.target);
      const size_t ownerField = *child.ownerField_;
      const auto& children = caches[child.index_].rows;
      // Owners are found and counted first and the lists filled afterwards, so each list is
      // reserved once at its final size.
      std::vector<EntityRow*> ownerOf(children.size());
      std::vector<uint32_t> counts(owners.size(), 0);
      for (size_t c = 0; c < children.size(); ++c) {
        const auto* ownerId = std::get_if<int64_t>(&children[c]->values_[ownerField]);
        // With owner ids 1, 4 and 7, a child naming 4 finds position 1. A child naming 5 lands on
        // the row with id 7, and the comparison below refuses it. An unset owner goes straight to
        // the end, which is tested before the id is read.
        auto it = ownerId ? std::lower_bound(owners.begin(), owners.end(), *ownerId,
                                             [](const EntityRow* r, int64_t id) { return r->id_ < id; })
                          : owners.end();
        if (it == owners.end() || (*it)->id_ != *ownerId) {
          SetError(error, "row " + std::to_string(children[c]->id_) + " of " + child.name() + " belongs to no " +
                              parent.name());
          return false;
        }
        ownerOf[c] = *it;
        ++counts[static_cast<size_t>(it - owners.begin())];
      }
      for (size_t o = 0; o < owners.size(); ++o)
        if (counts[o] > 0) owners[o]->NestedList(f).reserve(counts[o]);
      // Children are visited in _id order, so each owner's list comes out in that order too.
      for (size_t c = 0; c < children.size(); ++c) {
        children[c]->owner_ = ownerOf[c];
        ownerOf[c]->NestedList(f).push_back(children[c]);
      }
    }
  }
  return true;
}

// Runs the check held in rowCheck_, if one is set; it answers with a reason to refuse a row or
// with nothing. It comes after linking, so owners and nested rows are already in place when it
// looks.
bool EntityDatabase::CheckImageRows(const std::vector<LoadedTable>& caches, std::string* error) const {
  if (!rowCheck_) return true;
  for (size_t t = 0; t < tables_.size(); ++t) {
    for (const EntityRow* row : caches[t].rows) {
      if (auto why = rowCheck_(*tables_[t], *row)) {
        SetError(error, "row " + std::to_string(row->id_) + " of " + tables_[t]->name() + ": " + *why);
        return false;
      }
    }
  }
  return true;
}

// Each phase relies on the ones before it: definitions are checked before rows are read, and rows
// are typed before they are linked. The work happens on a new Impl and on caches, so a false
// return leaves the live data and its connection as they were.
bool EntityDatabase::Load(std::span<const uint8_t> blob, std::string* error) {
  auto impl = std::make_unique<Impl>();
  if (!OpenImage(*impl, blob, error) || !CheckImage(impl->conn.db, error) ||
      !CheckSchemaObjects(impl->conn.db, error) || !MapImageSchema(*impl, error)) {
    return false;
  }
  std::vector<LoadedTable> caches;
  // Inserts are prepared before the swap because preparing can fail, and after the swap there is
  // no way back.
  if (!ReadImageRows(*impl, caches, error) || !LinkImageRows(caches, error) || !CheckImageRows(caches, error) ||
      !impl->PrepareInserts(tables_, error)) {
    return false;
  }
  // Everything checked: take it.
  for (size_t t = 0; t < tables_.size(); ++t) {
    // Moving a store moves the ownership of its blocks, not the rows, so the pointers in rows_ and
    // in the child lists still hold. Row pointers handed out before the load do not, because their
    // storage is replaced.
    tables_[t]->storage_ = std::move(caches[t].storage);
    tables_[t]->rows_ = std::move(caches[t].rows);
  }
  // The previous connection and its statements are released here. From now on inserts and updates
  // go to the loaded image under the names it uses.
  impl_ = std::move(impl);
  // Changes with each successful load, so a holder of row pointers can compare it to learn that
  // they are out of date.
  ++generation_;
  return true;
}

}  // namespace pp::storage
